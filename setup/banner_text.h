// The banner setup shows before its questions: the REMOTE ACCESS logo in
// double-line box characters, the program's title, version and a notice.
#pragma once

#include <string>
#include <string_view>

namespace Setup {

struct BannerLine {
    int indent;             // blanks in front of the text
    std::string_view text;  // UTF-8 here; the logo's characters are box drawings
};

extern const BannerLine kBannerLines[];
extern const int kBannerLineCount;

// How long the banner stands before the first question.
inline constexpr int kBannerMs = 5000;

// The banner line as the console takes it: blanks, then the text in code
// page 437.
std::string BannerLineBytes(const BannerLine& line);

}  // namespace Setup
