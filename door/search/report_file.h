// The report file as a buffered stream: text is gathered in memory and goes
// to the file in large writes, never one write per field. Every file
// operation is checked: a file that cannot be created or written ends the
// program with the run-time I/O error report.
#pragma once

#include <string>
#include <string_view>

struct ReportFile {
    int fd = -1;
    std::string path;
    std::string buffer;
};

// Creates the file in the current directory, replacing any file of that
// name (the name's letter case aside).
ReportFile CreateReportFile(const std::string& name);
void PutReportText(ReportFile& file, std::string_view text);
// Writes what is buffered and closes the file.
void CloseReportFile(ReportFile& file);
