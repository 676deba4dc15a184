// Start-up of the door, in the order that decides which fatal condition a
// sysop sees first: port argument and line, then Config.Ra, then Users.Bbs.
#include <cstdint>
#include <string>

#include "door/console/caller_charset.h"
#include "door/console/convert.h"
#include "door/console/remote.h"
#include "door/console/share_stall.h"
#include "door/control/commands.h"
#include "door/control/config_block.h"
#include "door/control/host_files.h"
#include "door/control/idle_setting.h"
#include "door/control/view_only.h"
#include "door/control/write_back_report.h"
#include "door/form/form.h"
#include "door/state/door_state.h"
#include "door/state/fatal.h"
#include "door/state/host_paths.h"
#include "door/state/journal.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/wait.h"

namespace {

constexpr int kSmallConsolePauseMs = 2000;

void DecideMode(int argc, char** argv) {
    ExitInfoRecord info;
    bool found = ReadExitInfo(info);
    Door.LocalMode = !found || info.FirstWord == 0;
    if (Door.LocalMode) {
        Door.PortNumber = 1;
        Door.CallerSecurity = 65000;
        JournalSetSecurity(Door.CallerSecurity);
        JournalSetPort("local");
        return;
    }
    // The journal names the caller from here on, and the port once it is
    // known: a bad port argument is journalled with the port as "?".
    JournalSetSecurity(info.CallerSecurity);
    Platform::LineKeepReportsOff();
    bool refused = true;
    std::uint16_t value = TextToInt(argc > 1 ? argv[1] : "", &refused);
    if (refused) FatalError(kBadPortNumber);
    Door.PortNumber = static_cast<std::uint8_t>(value & 0xFF);
    JournalSetPort(std::to_string(Door.PortNumber));
    if (!FossilInit()) FatalError(kFossilInitFailure);
    ChooseCallerCharset();
    Door.CallerSecurity = info.CallerSecurity;
    Door.IdleTimeoutSeconds = IdleTimeoutFromText(Platform::GetEnvironment("KIVRA_IDLE_TIMEOUT"));
}

// The first record the caller may see. One full pass at most: a file with
// no permitted record ends the run instead of looping for ever. The pass is
// a scan, so a file whose first permitted record is far down costs one read
// per block instead of three opens per record.
void FindStartRecord() {
    BeginUserScan();
    Door.CurrentRecordNumber = 0;
    std::int32_t tested = 0;
    for (;;) {
        if (!ReadUser(Door.CurrentUser, Door.CurrentRecordNumber)) FatalError(kUsersBbsNotFound);
        CountUsers();
        if (TooManyUsersSeen()) FatalError(kTooManyUsers);
        if (IsPermitted(Door.CurrentUser)) break;
        if (++tested >= UserFileRecords())
            FatalError(kUsersBbsNotFound, UsersBbsPath() + " has no record at or below security " +
                                              std::to_string(Door.CallerSecurity));
        ++Door.CurrentRecordNumber;
    }
    EndUserScan();
}

// Which console the door has is known once the line is: none when the
// caller's line is standard I/O or the same file as it (fd:0 from inetd); a
// local logon through a BBS that bridges doors to standard I/O has the
// BBS's bridge as its console.
void StartLocalConsole() {
    if (Platform::LineIsStdio() && Door.LocalMode)
        Platform::LocalConsoleInitBridged();
    else
        Platform::LocalConsoleInit(!Platform::LineSharesConsole());
}

// On a console smaller than the form the form is cut or scrolled; the
// sysop is told why before it is drawn, with a moment to read it that a
// key at the console cuts short (the key is kept for the form).
void WarnOfSmallConsole() {
    int columns = 80, rows = 25;
    Platform::LocalScreenSize(columns, rows);
    if (columns >= 80 && rows >= 25) return;
    LocalLine("This console is " + std::to_string(columns) + " by " + std::to_string(rows) +
              "; the form needs 80 by 25 and will not show whole.");
    long long end = Platform::MonotonicMs() + kSmallConsolePauseMs;
    for (long long now = Platform::MonotonicMs(); now < end && !Platform::LocalKeyWaiting();
         now = Platform::MonotonicMs())
        Platform::WaitForInput(static_cast<int>(end - now), false);
}

}  // namespace

int DoorMain(int argc, char** argv) {
    // When the caller owns standard I/O, no message may reach it.
    if (Platform::LineIsStdio()) Platform::SetReportToStandardError(true);
    JournalStart();
    Door.ViewOnly = ViewOnlyWanted();
    LoadConfigBlock();
    DecideMode(argc, argv);
    StartLocalConsole();
    StartShareStallNotice();
    if (!ReadConfig(Door.SystemPath)) FatalError(kConfigRaNotFound);
    Door.PrivateMode = true;
    FindStartRecord();
    SayLockWaitsOnMessageLine();
    WarnOfSmallConsole();
    DrawForm();
    ShowUserValues();
    if (Door.ViewOnly) ShowViewOnlyNotice();
    RunCommandLoop();
    return 0;
}
