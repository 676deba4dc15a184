// A file the door cannot open for writing, also when the tests run as root
// (which ignores permission bits): the file is made immutable then.
#pragma once

#include <string>

namespace Fixtures {

// False when this machine cannot make such a file (the test then skips).
bool MakeUnwritable(const std::string& path);
// Undoes it, so the temporary folder can be removed.
void MakeWritable(const std::string& path);

}  // namespace Fixtures
