// Text as it stands in a slot of the form: cut or filled with blanks to the
// slot's width, and typed text with its trailing blanks taken off.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string PaddedTo(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

inline void TrimTrailingBlanks(std::string& text) {
    std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}
