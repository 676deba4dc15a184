// The lines of a DOS text file, read the simple way for the fuzz targets'
// oracles: the file is cut at its first Ctrl-Z; CR, CR LF and a lone LF
// end a line; a last line without a line end is a line; only the first
// 255 characters of a line count.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzDosText {

inline std::vector<std::string> Lines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = bytes.size();
        lines.emplace_back(bytes.substr(i, std::min<std::size_t>(end - i, 255)));
        i = end;
        if (i == bytes.size()) break;
        const bool cr = bytes[i] == '\r';
        ++i;
        if (cr && i < bytes.size() && bytes[i] == '\n') ++i;
    }
    return lines;
}

}  // namespace FuzzDosText
