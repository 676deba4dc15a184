// Writing to a terminal, a pipe or a socket without ever waiting, on a
// descriptor the rest of the door writes to in the ordinary way: for the
// stall notice's thread, which must never be held by a full line or a
// stopped console. Where the descriptor itself may block, a second open of
// the same terminal or pipe, non-blocking, is written instead, so the flags
// the door and its parent share stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

struct NowWriter {
    int fd = -1;  // -1: nothing can be written without waiting
    bool socket = false;
    bool owned = false;  // a second open of the file, closed by NowWriterClose
};

NowWriter NowWriterFor(int fd);
void NowWriterClose(NowWriter& writer);

// One write that never waits. Gives false when nothing of bytes went out
// (the line is full, or gone). What a short write left over goes to the
// front of queued, the side's output not yet written, so that it is the
// next thing written and no sequence is left cut.
bool WriteNowAhead(const NowWriter& writer, std::string_view bytes, std::string& queued);

}  // namespace Platform
