// Process ends and the messages that go with them. Every end of the program
// passes through ExitProgram so that the local terminal is restored and all
// output still buffered reaches both sides.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Platform {

// Called once at every end, before exit; the console registers its restore.
using CleanupHook = void (*)();
void AddCleanupHook(CleanupHook hook);

// Ends the program: the cleanup hooks, then the end note, then the exit.
// From the note on no signal can end the run, so the note's word is the
// run's last; a signal that comes before it ends the run by its own rule.
[[noreturn]] void ExitProgram(int code);

// Told once of every end through ExitProgram, whatever its code, with the
// report line that came before it, or the message of SetEndReport (empty
// when there was neither).
using EndNote = void (*)(int code, const std::string& report);
void SetEndNote(EndNote note);

// A fatal or run-time report: one line on the local screen at the cursor
// (standard output; standard error when the caller owns standard I/O).
// Never written to the file the caller's line is open on, under any
// descriptor: standard output that is the caller's gives way to standard
// error, and where that is the caller's too (inetd gives the socket as all
// three) the line is not written; the journal's end note still has it.
void ReportLocal(std::string_view line);
void SetReportToStandardError(bool toStderr);
// The caller's line as the reports keep off it: its descriptors, -1 for
// none. Told by the line (platform/line.h).
void SetReportCallersLine(int inputFd, int outputFd);
// A word for the sysop after the end note, on standard error: plain text and
// a line end, no terminal sequence. Not said where standard error is the
// file a caller's line descriptor is open on (any of lineFds that is not
// -1): the caller would read it.
void ReportOnStandardError(std::string_view line, std::initializer_list<int> lineFds);
// Whether the local screen's cursor stands after text on its line (the
// console says so as it writes): a report on that screen then starts on a
// line of its own, not straight after an echoed key.
void SetReportMidLine(bool midLine);
// The line of the last report, kept for the tests that run the door's code
// in process and catch its end before the line is written.
const std::string& LastReport();
// The message of an end that shows none (the end note is told it).
void SetEndReport(std::string_view line);
void ClearLastReport();

}  // namespace Platform
