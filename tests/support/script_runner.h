// End-to-end cases as compact scripts: one step a line, run against a program
// on pseudo-terminals (tests/support/pty_process.h) whose two sides are drawn
// by libvterm (tests/support/screen_vterm.h). A test builds its BBS with the
// fixtures, starts the door and hands RunScript a raw string literal:
//
//   Fixtures::BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH"})},
//                            .exitInfo = Fixtures::ExitInfoFields{.firstWord = 1}});
//   E2e::Session s;
//   ASSERT_TRUE(E2e::StartDoor(s, bbs, {.args = {"1"}, .callerLine = true}));
//   E2e::RunScript(s, R"(
//       wait line "Command?"
//       line "q"
//       expect exit 0
//       expect record 0 Name "JOHN SMITH"
//   )");
//
// Script reference. SIDE is local (the console) or line (the caller's
// terminal). COL and ROW count from 1. BYTES is one or more pieces written
// side by side and joined: "text" with the escapes \e (ESC), \xHH, \r, \n,
// \t, \0, \\ and \", or N*"text" for N copies (42*" " is 42 blanks).
// $NAME stands for the bytes given that name by a let step or by the test
// (Session::names), and joins with the pieces beside it.
// TEXT is written the same way and compared as UTF-8 with what the screen
// shows; the caller's screen reads its bytes as code page 437 (as UTF-8
// when DoorOptions::callerCharset says so), the console
// as UTF-8 in a UTF-8 locale and as code page 437 otherwise.
//
//   # a comment; blank lines are ignored
//   local BYTES                    type on the console
//   line BYTES                     send from the caller's terminal
//   expect SIDE BYTES              the bytes arrive on SIDE after its mark
//                                  (waits); the mark moves past them, so
//                                  successive expects check order
//   wait SIDE BYTES                the same, read as "until this shows"
//   expect SIDE next BYTES         the bytes right after the mark are these
//                                  (waits for as many); the mark moves past
//   expect SIDE no BYTES           the bytes do not arrive after the mark
//                                  within a short settle time
//   expect SIDE quiet              nothing at all arrives after the mark
//   mark SIDE                      the mark moves to the end of what arrived
//   expect screen SIDE COL ROW TEXT   the screen shows TEXT from COL,ROW (waits)
//   wait screen SIDE COL ROW TEXT     the same
//   expect row SIDE ROW TEXT       the row, trailing blanks cut, is TEXT (waits)
//   expect blank SIDE              the whole screen is blank (waits)
//   expect colour SIDE COL ROW N [bold|normal]
//                                  the cell's foreground is palette index N
//                                  (0-15) or "default"; optionally its boldness
//   expect cursor SIDE COL ROW     the cursor stands there (waits)
//   expect exit N                  the program ends with code N (waits);
//                                  128+n after signal n
//   expect running                 the program is still running after a
//                                  short settle time
//   expect record N FIELD TEXT     record N of Users.Bbs has FIELD as TEXT
//                                  (field names: Fixtures::UserFieldNames)
//   expect records N               Users.Bbs holds N whole records
//   expect users unchanged         Users.Bbs is byte for byte as at the start
//   expect settings restored       the console's terminal settings are as
//                                  before the run (after the end)
//   expect settings raw            the console is in raw mode now (no
//                                  line editing, no echo)
//   expect line settings untouched the caller's line still has the settings
//                                  it had before the run (never set up)
//   expect line settings restored  the caller's line has the settings it had
//                                  before the run again (after the end)
//   expect line settings raw       the caller's line is in raw mode now
//   line stops reading             the caller's terminal reads nothing from
//                                  now on: the line fills
//   line reads again               it reads what waits and all that comes
//   hangup                         the caller's terminal drops the line
//   signal HUP|TERM|INT|KILL       sends the signal to the program
//   sleep MS                       lets MS milliseconds pass, collecting output
//   timeout MS                     later waits give up after MS (default 5000)
//   let NAME BYTES                 names the bytes: $NAME in later steps
//
// The first failing step ends the script with a gtest failure that names the
// script line and dumps both screens and the unmatched bytes of the side.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/pty_process.h"
#include "tests/support/screen_vterm.h"

namespace E2e {

struct Session {
    PtyProcess process;
    Screen local;
    Screen line;
    std::string usersPath;          // for the record steps; empty without one
    std::string usersAtStart;
    std::size_t localMark = 0;
    std::size_t lineMark = 0;
    int timeoutMs = 5000;
    std::map<std::string, std::string> names;   // what $NAME stands for
};

// Starts any program under the harness. usersPath names the Users.Bbs that
// the record steps read (empty: none).
bool StartProgram(Session& session, const SpawnOptions& options,
                  const std::string& usersPath = "");

// The door as a BBS starts it: working directory and RA the BBS folder.
struct DoorOptions {
    std::vector<std::string> args{};
    bool callerLine = false;
    bool utf8 = true;
    LocalInput localInput = LocalInput::Terminal;
    std::vector<std::pair<std::string, std::string>> env{};   // after RA, KIVRA_PORT
    std::string program{};                                     // empty: the built door
    // The caller's terminal: an ANSI-BBS terminal of code page 437 that
    // takes its cursor home on a clear, or a terminal of today that reads
    // UTF-8 and leaves its cursor where it stood.
    Charset callerCharset = Charset::Cp437;
    bool callerAnswers = false;                                // answers ESC [6n
    unsigned long fileSizeLimit = 0;                           // SpawnOptions::fileSizeLimit
    int umask = -1;                                            // SpawnOptions::umask
    int columns = 80;                                          // the console's size
    int rows = 25;
    std::vector<int> inheritFds{};                             // SpawnOptions::inheritFds
};
bool StartDoor(Session& session, const Fixtures::BbsFolder& bbs, const DoorOptions& options);

// Runs the steps; gives false after the first failing one (already reported
// to gtest at the caller's place).
bool RunScript(Session& session, std::string_view script,
               const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The pieces RunScript is made of, for a test that needs a step in C++.
void SessionPump(Session& session, int timeoutMs);
Screen& SessionScreen(Session& session, Side side);
std::string SessionDump(Session& session);

}  // namespace E2e
