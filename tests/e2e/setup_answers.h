// setup's questions answered as a sysop answers them on a first run: bold
// white borders, green text, bold magenta values and a blue command line,
// up to the info file's question; then /srv/ra/info.txt as the info file,
// up to the macro file's question, which each case answers itself. The
// block they leave starts "\x09\x1b[0;1;37m".
#pragma once

#include <string>

namespace SetupE2e {

inline constexpr char kColourAnswers[] = R"script(
        timeout 12000
        expect row local 1 "Border Color."
        local "14"
        expect row local 1 "Text Color."
        local "2\r"
        expect row local 1 "Value Color."
        local "12"
        expect row local 1 "Command color."
        local "4\r"
        expect row local 1 "What is the file with additional infomation? (ENTER for none)"
)script";

inline std::string AnswersUpToTheMacroFile() {
    return std::string(kColourAnswers) + R"script(
        local "/srv/ra/info.txt\r"
        expect row local 1 "What is the file with macro's? (ENTER for none)"
)script";
}

}  // namespace SetupE2e
