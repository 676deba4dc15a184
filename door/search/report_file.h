// The report file as a buffered stream: text is gathered in memory and goes
// to the file in large writes, never one write per field. The report is
// written as a new file beside the old one and takes its name only when it
// is complete, so a link named Report.txt can never turn the report against
// another file, and a report that fails leaves the previous one whole.
// Every file operation is checked: a file that cannot be created or written
// ends the program with the run-time I/O error report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ReportFile {
    int fd = -1;
    std::string path;     // the name it is to have
    std::string newPath;  // where it is written until then
    std::vector<char> buffer;
    std::size_t used = 0;  // of buffer
};

// Starts the report that is to replace any file of that name in the
// current directory (the name's letter case aside). A report that holds
// passwords is the owner's alone from its first byte, whatever the file it
// replaces allowed; any other takes that file's permissions.
ReportFile CreateReportFile(const std::string& name, bool holdsPasswords);
void PutReportText(ReportFile& file, std::string_view text);
// Room for at most most bytes (no more than 64 KiB) at the end of what is
// buffered, for text put together in place; ReportTook says how much of it
// was used.
char* ReportRoom(ReportFile& file, std::size_t most);
void ReportTook(ReportFile& file, std::size_t used);
// Writes what is buffered, closes the file and puts it in place.
void CloseReportFile(ReportFile& file);
