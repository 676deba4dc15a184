// What the fault tests share: a small BBS with a macro and an info file,
// the door brought to a known state (one edit written back by a move, one
// edit held on the form only), waiting until the door has gone quiet at the
// wait a case wants, and Users.Bbs as it must be after the last write-back.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/door_session.h"
#include "tests/e2e/extras_door.h"

namespace FaultsE2e {

using Fixtures::MakeUser;

inline std::vector<UserRecord> Users() {
    return {MakeUser({.name = "ANN", .location = "OSLO", .security = 10, .textFill = 0x5A}),
            MakeUser({.name = "BOB", .location = "BERGEN", .security = 20, .textFill = 0xA5}),
            MakeUser({.name = "CARL", .location = "TROMSO", .security = 30})};
}

inline const char kMacros[] = "MACRONAME Raise\r\nSECURITY 60\r\n";
inline const char kInfo[] = "*UNSAVED\r\nnotes about him\r\n*ANN\r\nplain notes\r\n";

// One copy of the door for all cases, naming a macro and an info file kept
// beside it: a fresh copy of a large (sanitizer) build for every case would
// cost more than the case.
inline const std::string& SharedDoor() {
    static Fixtures::TempFolder folder;
    static std::string door;
    if (door.empty()) {
        Fixtures::WriteFileBytes(folder.Path("macros.txt"), kMacros);
        Fixtures::WriteFileBytes(folder.Path("info.txt"), kInfo);
        Fixtures::BbsFolder holder({.writeUsers = false, .writeConfig = false});
        const std::string copy = ExtrasE2e::PatchedDoor(holder, folder.Path("info.txt"),
                                                        folder.Path("macros.txt"));
        door = folder.Path("Kivra.exe");
        Fixtures::WriteFileBytes(door, Fixtures::ReadFileBytes(copy));
        chmod(door.c_str(), 0755);
    }
    return door;
}

// A BBS with a remote caller (or none), and the shared door.
struct Bbs {
    Fixtures::BbsFolder folder;
    std::string door;
    explicit Bbs(bool remote = true)
        : folder({.users = Users(),
                  .exitInfo = remote ? std::optional(DoorE2e::RemoteCaller(100)) : std::nullopt}),
          door(SharedDoor()) {}
};

inline bool Start(E2e::Session& s, const Bbs& bbs, bool remote = true) {
    return remote ? DoorE2e::StartRemote(s, bbs.folder, {.args = {"1"}, .program = bbs.door})
                  : DoorE2e::StartLocal(s, bbs.folder, {.program = bbs.door});
}

// Record 0 renamed and written back by ">", record 1 renamed on the form
// only. side is "line" or "local".
inline bool EditWriteBackEdit(E2e::Session& s, const std::string& side) {
    const std::string prompt = side == "line" ? "$prompt" : "$localprompt";
    return E2e::RunScript(s, "expect " + side + " " + prompt + "\n" +
                                 side + " \"nEDITED1\\r\"\nexpect " + side + " " + prompt + "\n" +
                                 side + " \">\"\nexpect " + side + " " + prompt + "\n" +
                                 side + " \"nUNSAVED\\r\"\nexpect " + side + " " + prompt + "\n");
}

// Users.Bbs after the write-back of ">"; with heldEditWritten, also after
// a write-back of the record on the form.
inline std::string UsersAfterWriteBack(bool heldEditWritten) {
    std::vector<UserRecord> users = Users();
    users[0].Name.AssignPadded("EDITED1");
    if (heldEditWritten) users[1].Name.AssignPadded("UNSAVED");
    std::string bytes;
    for (const UserRecord& u : users) bytes += Fixtures::RecordBytes(u);
    return bytes;
}

// Waits until neither side has received anything for quietMs: the door
// sits in a wait for input.
inline void WaitQuiet(E2e::Session& s, int quietMs = 150, int limitMs = 5000) {
    using Clock = std::chrono::steady_clock;
    const auto limit = Clock::now() + std::chrono::milliseconds(limitMs);
    std::size_t local = s.process.localBytes.size(), line = s.process.lineBytes.size();
    auto quietSince = Clock::now();
    while (Clock::now() < limit && !s.process.exited) {
        E2e::SessionPump(s, 10);
        if (s.process.localBytes.size() != local || s.process.lineBytes.size() != line) {
            local = s.process.localBytes.size();
            line = s.process.lineBytes.size();
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
            return;
        }
    }
}

// The bytes as the script form writes them, for steps built in C++.
inline std::string Quoted(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

}  // namespace FaultsE2e
