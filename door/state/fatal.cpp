// Fatal ends of the door. Nothing is written back to Users.Bbs: changes to
// the record on the form since its last write-back are lost, as a sysop of
// such doors expects.
#include "door/state/fatal.h"

#include <string>

#include "door/state/door_state.h"
#include "door/state/host_paths.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/process.h"

namespace {

std::string FatalMessage(std::uint8_t code) {
    switch (code) {
        case kCarrierLost: return "Carrier lost";
        case kBadPortNumber: return "Missing or bad Portnumber";
        case kFossilInitFailure: return "Fossil init failure";
        case kUsersBbsNotFound: return "Users.Bbs Not found in path pointed to by Config.Ra";
        case kConfigRaNotFound: return ConfigRaPath() + " not found.";
        // Record numbers are 16-bit: past 65,536 the moves, "G" and "Of n"
        // could no longer name every record, so such a file is not opened.
        case kTooManyUsers: return "Users.Bbs holds more than 65536 users: too many for this door";
        case kIdleEditNotWritten: return "Idle caller ended: the edit of this user was not written";
        default: return "Fatal error " + std::to_string(code);
    }
}

// What failed, for the sysop who reads the message; empty where the message
// says it all. The file's open was the last the door tried before the end.
std::string FailureDetail(std::uint8_t code) {
    switch (code) {
        case kFossilInitFailure: return Platform::LineOpenFailure();
        case kUsersBbsNotFound: {
            const std::string& why = Platform::LastOpenFailure();
            return UsersBbsPath() + (why.empty() ? "" : ": " + why);
        }
        case kConfigRaNotFound: return Platform::LastOpenFailure();
        default: return "";
    }
}

}  // namespace

void FatalError(std::uint8_t code) { FatalError(code, FailureDetail(code)); }

// The message stays as a sysop's scripts know it, and the detail follows on
// the same line; the caller is never told either.
void FatalError(std::uint8_t code, const std::string& detail) {
    std::string line = FatalMessage(code);
    if (!detail.empty()) line += ": " + detail;
    Platform::ReportLocal(line);
    Platform::ExitProgram(code);
}
