// Process ends and the messages that go with them. Every end of the program
// passes through ExitProgram so that the local terminal is restored and all
// output still buffered reaches both sides.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// Called once at every end, before exit; the console registers its restore.
using CleanupHook = void (*)();
void AddCleanupHook(CleanupHook hook);

[[noreturn]] void ExitProgram(int code);

// Told once of an end with a code other than 0, with the report line that
// came before it (empty when none did), before the cleanup hooks run.
using EndNote = void (*)(int code, const std::string& report);
void SetEndNote(EndNote note);

// A fatal or run-time report: one line on the local screen at the cursor
// (standard output; standard error when the caller owns standard I/O).
void ReportLocal(std::string_view line);
void SetReportToStandardError(bool toStderr);
// The line of the last report, kept for the tests that run the door's code
// in process and catch its end before the line is written.
const std::string& LastReport();
// The message of an end that shows none (the end note is told it).
void SetEndReport(std::string_view line);
void ClearLastReport();

}  // namespace Platform
