// Where the door's files are: Config.Ra in the folder RA names, and the
// block's path fields as file names. Start-up, the fatal messages and the
// extras all need them, so they live below every subsystem.
#pragma once

#include <string>

// The path of Config.Ra built from RA, also named by fatal error 5.
std::string ConfigRaPath();

// The path of Users.Bbs as Config.Ra gives it: SystemPath with the name
// appended directly, before any search for a variant of its letter case.
std::string UsersBbsPath();

// Users.Bbs: SystemPath with "Users.Bbs" appended, found whatever the case
// of its letters on disk. The name found is kept while it works: each search
// costs look-ups, and on a share each look-up is a round trip to the server.
std::string UserFilePath();
// The kept name failed to open: the next UserFilePath searches again.
void ForgetUserFilePath();

// A path field as a file name: the first 79 characters, trailing blanks
// removed; empty when the field names no file.
std::string ConfigPathToFileName(const std::string& field);
