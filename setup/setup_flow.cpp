// The order of setup's questions and what each answer becomes in the door's
// executable. The colour fields only ever receive the digits of a menu
// choice: an entry left with Up and no choice of the menu writes nothing,
// and the field keeps the colour it had.
#include "setup/setup_flow.h"

#include <cstdint>
#include <string>

#include "common/config_layout.h"
#include "setup/banner_text.h"
#include "setup/colour_menu_table.h"
#include "setup/console.h"
#include "setup/door_executable.h"
#include "setup/line_editor.h"

namespace Setup {

namespace {

constexpr std::string_view kNotFound = "Kivra.Exe not found, setup halted.";
constexpr std::string_view kNotTheDoor =
    "Kivra.Exe has no configuration block, nothing written, setup halted.";
// A file that is not the door is refused with a status a script can tell
// from success; a missing door has always ended with 0.
constexpr int kNotTheDoorStatus = 1;

// The path is typed on the row under its prompt, across the whole screen.
constexpr int kPathColumn = 1;
constexpr int kPathRow = 2;
constexpr int kPathWidth = static_cast<int>(ConfigLayout::kPathWritten);

}  // namespace

void ShowBanner() {
    ConsoleClearScreen();
    for (int i = 0; i < kBannerLineCount; ++i) {
        ConsoleWrite(BannerLineBytes(kBannerLines[i]));
        ConsoleWrite(kLineEnd);
    }
    // Keys typed meanwhile stay queued for the first question.
    ConsoleSleep(kBannerMs);
}

void ColourMenu(int field) {
    const ColourQuestion& question = kColourQuestions[field - 1];
    ConsoleClearScreen();
    ConsoleWrite(question.heading);
    ConsoleWrite(kLineEnd);
    for (const ColourMenuLine& line : kColourMenuLines) {
        std::string text;
        for (std::string_view piece :
             {kMenuPlain, line.leftNumber, line.leftSequence, line.leftName, kMenuPlain,
              line.rightNumber, line.rightSequence, line.rightName, kLineEnd})
            text += piece;
        ConsoleWrite(text);
    }
    ConsoleWrite(kLineEnd);
    ConsoleWrite(kColourQuestion);

    std::int32_t choice = kFirstChoice;
    if (!EditNumber(kChoiceColumn, kChoiceRow, kChoiceWidth, choice, kFirstChoice, kLastChoice))
        return;
    char bold = '0', colour = '0';
    ChoiceDigits(choice, bold, colour);
    WriteDoorBytes(ConfigLayout::BoldDigitOffset(question.field), std::string_view(&bold, 1));
    WriteDoorBytes(ConfigLayout::ColourDigitOffset(question.field), std::string_view(&colour, 1));
}

void PathPrompt(int question) {
    const PathQuestion& path = kPathQuestions[question];
    ConsoleClearScreen();
    ConsoleWrite(path.prompt);
    // The door's current path is not offered: every run asks afresh.
    std::string text;
    EditLine(kPathColumn, kPathRow, kPathWidth, text, EditCharRange(32, 126));
    text.resize(ConfigLayout::kPathWritten, ' ');
    WriteDoorBytes(path.firstOffset, text);
}

int RunSetup() {
    Editor.EndedWithUp = false;
    ShowBanner();
    std::string why;
    if (!OpenDoorExecutable(why)) {
        // The message stays on the terminal's own screen after the end.
        ConsoleLeaveScreen();
        ConsoleWrite(std::string(kNotFound) + ": " + why);
        ConsoleWrite(kLineEnd);
        return 0;
    }
    if (!DoorExecutableHasBlock()) {
        CloseDoorExecutable();
        ConsoleLeaveScreen();
        ConsoleWrite(kNotTheDoor);
        ConsoleWrite(kLineEnd);
        return kNotTheDoorStatus;
    }
    for (const ColourQuestion& question : kColourQuestions) ColourMenu(question.field);
    for (int i = 0; i < 2; ++i) PathPrompt(i);
    CloseDoorExecutable();
    // Hand the terminal back in its own colours: its own screen as it was,
    // or, without one, on a line of its own.
    ConsoleWrite("\x1b[0m");
    if (!ConsoleLeaveScreen()) ConsoleWrite(kLineEnd);
    return 0;
}

}  // namespace Setup
