// The door as the end-to-end tests start it: a BBS folder from the fixtures,
// the door's working directory and RA in it, and the byte strings every
// command-key case meets, named for the scripts.
#pragma once

#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace DoorE2e {

// The shipped TextColour, sent before the blanks of the answer area.
inline const std::string kTextColour = "\x1b[0;1;36m";

// $prompt: the answer area after "Command?" blanked on the caller's line;
// $localprompt: the same on the console, which places its cursor with H.
inline void NameDoorBytes(E2e::Session& s) {
    std::string blanks = kTextColour + std::string(42, ' ');
    s.names["prompt"] = "\x1b[20;37f" + blanks + "\x1b[20;37f";
    s.names["localprompt"] = "\x1b[20;37H" + blanks + "\x1b[20;37H";
}

// A remote caller on the pseudo-terminal line, port argument 1.
inline bool StartRemote(E2e::Session& s, const Fixtures::BbsFolder& bbs,
                        E2e::DoorOptions options = {.args = {"1"}}) {
    options.callerLine = true;
    NameDoorBytes(s);
    return E2e::StartDoor(s, bbs, options);
}

// The sysop at the console. KIVRA_PORT names a line that cannot be opened,
// so a door that touched the line in local mode would end with error 3.
inline bool StartLocal(E2e::Session& s, const Fixtures::BbsFolder& bbs,
                       E2e::DoorOptions options = {}) {
    options.env.push_back({"KIVRA_PORT", bbs.Path("no-such-line")});
    NameDoorBytes(s);
    return E2e::StartDoor(s, bbs, options);
}

inline Fixtures::ExitInfoFields RemoteCaller(std::uint16_t security = 65535) {
    return {.firstWord = 1, .callerSecurity = security};
}

}  // namespace DoorE2e
