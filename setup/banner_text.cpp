// The banner's lines as data. The logo is drawn here as it looks; the
// console takes code page 437, so its box characters are turned into their
// PC codes by the small key below, which is also the whole set the logo may
// be drawn from.
#include "setup/banner_text.h"

namespace Setup {

const BannerLine kBannerLines[] = {
    {0, ""},
    {14, "╔═════╗   ╔═════╡   ╔═╗ ╔═╗   ╔═════╗   ╞══╦══╡   ╔═════╡"},
    {14, "║     ║   ║         ║ ╚╦╝ ║   ║     ║      ║      ║"},
    {14, "╠═╦═══╝   ╠═══╡     ║  ╨  ║   ║     ║      ║      ╠═══╡"},
    {14, "║ ╚═══╗   ║         ║     ║   ║     ║      ║      ║"},
    {14, "╨     ╨   ╚═════╡   ╨     ╨   ╚═════╝      ╨      ╚═════╡"},
    {15, "╔═════╗   ╔═════╡   ╔═════╡   ╔═════╡   ╔═════╡   ╔═════╡"},
    {15, "║     ║   ║         ║         ║         ║         ║"},
    {15, "╠═════╣   ║         ║         ╠═══╡     ╚═════╗   ╚═════╗"},
    {15, "║     ║   ║         ║         ║               ║         ║"},
    {15, "╨     ╨   ╚═════╡   ╚═════╡   ╚═════╡   ╞═════╝   ╞═════╝"},
    {0, ""},
    {29, "Kivra"},
    {31, "Setup  program"},
    {0, ""},
    {32, "version 1.10"},
    {0, ""},
    {29, "Configures the colours and files of the door."},
};
const int kBannerLineCount = sizeof(kBannerLines) / sizeof(kBannerLines[0]);

namespace {

struct BoxChar {
    std::string_view utf8;
    unsigned char cp437;
};

const BoxChar kBoxChars[] = {
    {"╡", 181}, {"╣", 185}, {"║", 186}, {"╗", 187}, {"╝", 188}, {"╞", 198}, {"╚", 200},
    {"╔", 201}, {"╩", 202}, {"╦", 203}, {"╠", 204}, {"═", 205}, {"╨", 208}, {"╥", 210},
};

}  // namespace

std::string BannerLineBytes(const BannerLine& line) {
    std::string bytes(static_cast<std::size_t>(line.indent), ' ');
    std::string_view rest = line.text;
    while (!rest.empty()) {
        bool matched = false;
        for (const BoxChar& box : kBoxChars) {
            if (rest.substr(0, box.utf8.size()) == box.utf8) {
                bytes += static_cast<char>(box.cp437);
                rest.remove_prefix(box.utf8.size());
                matched = true;
                break;
            }
        }
        if (!matched) {
            bytes += rest.front();
            rest.remove_prefix(1);
        }
    }
    return bytes;
}

}  // namespace Setup
