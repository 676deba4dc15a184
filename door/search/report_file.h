// The report file as a buffered stream: text is gathered in memory and goes
// to the file in large writes, never one write per field. The report is
// written as a new file beside the old one and takes its name only when it
// is complete, so a link named Report.txt can never turn the report against
// another file, and a report that fails leaves the previous one whole.
// Every file operation is checked: a file that cannot be created or written
// ends the program with the run-time I/O error report.
#pragma once

#include <string>
#include <string_view>

struct ReportFile {
    int fd = -1;
    std::string path;     // the name it is to have
    std::string newPath;  // where it is written until then
    std::string buffer;
};

// Starts the report that is to replace any file of that name in the
// current directory (the name's letter case aside). A report that holds
// passwords is the owner's alone from its first byte, whatever the file it
// replaces allowed; any other takes that file's permissions.
ReportFile CreateReportFile(const std::string& name, bool holdsPasswords);
void PutReportText(ReportFile& file, std::string_view text);
// Writes what is buffered, closes the file and puts it in place.
void CloseReportFile(ReportFile& file);
