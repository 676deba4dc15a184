// One line appended whole to a file that several programs share, and the
// line a fatal signal leaves there. Everything here is async-signal-safe:
// the same code writes a line from the door's loop and from a signal
// handler, so nothing allocates, formats through the C library or takes a
// lock of the process.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace Platform {

enum class AppendOutcome {
    Written,
    Unopenable,  // a folder, a link, no permission, no such folder
    NoReader,    // a FIFO that nobody reads
    Busy,        // another program held the end of the file for the whole wait
    NoRoom,      // a full disk or pipe, a file-size limit: nothing of the line stays
};

// Appends size bytes (one line with its line end) to the file at path,
// created 0644 less the umask when missing. The open never blocks and never
// follows a link. In a regular file the line is one write under a write
// lock on the end of the file, taken within waitMs; a write that comes up
// short is cut back to where the line began, so the next line starts on a
// line of its own. A FIFO with a reader takes the line whole or not at all
// (a line longer than the pipe's atomic size is not tried). The ending
// signals are held while the line is written, so a line is never cut by
// one and a signal's end line never lands inside another.
AppendOutcome AppendLine(const char* path, const char* line, std::size_t size, int waitMs);

// The time as 2026-12-24T08:20:31Z (20 characters and a NUL), in UTC, by
// arithmetic alone.
inline constexpr std::size_t kUtcStampSize = 21;
void FormatUtcStamp(std::time_t when, char (&text)[kUtcStampSize]);

// The signals that end the door, each with its exit status.
struct EndSignal {
    int signal;
    int code;
    const char* name;
};
extern const EndSignal kEndSignals[3];

// The journal an end by SIGTERM, SIGINT or SIGQUIT is written to, and the
// text of its line after the time stamp, one for each signal; set in the
// door's own context whenever it changes. Until a path is set a signal
// writes nothing.
void SetSignalEndJournal(const std::string& path, int waitMs);
void SetSignalEndText(int signal, const std::string& text);
// From the handler: the end line of that signal; only the first call of a
// run writes one.
void WriteSignalEndLine(int signal);

}  // namespace Platform
