// The configuration block inside Kivra.exe: where the build put it, and that
// bytes patched into a copy of the file are what that copy uses at start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "common/config_layout.h"
#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace {

using Fixtures::MakeUser;

std::string BuildDir() {
    std::string exe = KIVRA_EXE;
    return exe.substr(0, exe.find_last_of('/'));
}

TEST(ConfigBlock, TheBuiltDoorHoldsTheShippedBlockAtItsOffset) {
    std::string exe = Fixtures::ReadFileBytes(KIVRA_EXE);
    ASSERT_GE(exe.size(), ConfigLayout::kFileOffset + ConfigLayout::kSize);
    EXPECT_EQ(exe.substr(ConfigLayout::kFileOffset, ConfigLayout::kSize),
              std::string(ConfigLayout::kShippedBlock, ConfigLayout::kSize));
    const std::size_t lengthBytes[] = {10176, 10186, 10196, 10206, 10216, 10308};
    const int lengths[] = {9, 9, 9, 9, 91, 91};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<unsigned char>(exe[lengthBytes[i]]), lengths[i]);
}

TEST(ConfigBlock, TheBuildCheckRefusesAMovedOrChangedBlock) {
    std::string check = BuildDir() + "/kivra_blockcheck";
    Fixtures::TempFolder dir;
    std::string exe = Fixtures::ReadFileBytes(KIVRA_EXE);
    Fixtures::WriteFileBytes(dir.Path("same"), exe);
    EXPECT_EQ(std::system((check + " " + dir.Path("same") + " 2>/dev/null").c_str()), 0);

    std::string changed = exe;
    changed[ConfigLayout::BoldDigitOffset(1)] = '1';
    Fixtures::WriteFileBytes(dir.Path("changed"), changed);
    EXPECT_NE(std::system((check + " " + dir.Path("changed") + " 2>/dev/null").c_str()), 0);

    std::string moved = exe;
    moved.insert(0, 16, '\0');
    Fixtures::WriteFileBytes(dir.Path("moved"), moved);
    EXPECT_NE(std::system((check + " " + dir.Path("moved") + " 2>/dev/null").c_str()), 0);
}

// A copy of the door with the given bytes patched, as setup would write them.
std::string PatchedDoor(const Fixtures::TempFolder& dir,
                        std::initializer_list<std::pair<std::size_t, char>> bytes) {
    std::string exe = Fixtures::ReadFileBytes(KIVRA_EXE);
    for (auto [offset, value] : bytes) exe[offset] = value;
    std::string path = dir.Path("Kivra.exe");
    Fixtures::WriteFileBytes(path, exe);
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ConfigBlock, APatchedCopyUsesItsOwnColoursAtTheNextStart) {
    Fixtures::TempFolder doorDir;
    std::string door = PatchedDoor(doorDir, {
        {ConfigLayout::BoldDigitOffset(1), '1'},      // border: bold
        {ConfigLayout::ColourDigitOffset(1), '4'},    // ... blue
        {ConfigLayout::ColourDigitOffset(2), '5'},    // text: magenta
        {ConfigLayout::BoldDigitOffset(3), '0'},      // value: normal yellow
    });
    Fixtures::BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH"})}});
    E2e::Session s;
    ASSERT_TRUE(E2e::StartDoor(s, bbs, {.utf8 = false, .program = door}));
    // The frame comes first in the border colour, the first label's text in
    // the text colour, the name in the value colour; the prompt is cleared
    // in the text colour.
    E2e::RunScript(s, R"(
        expect local "\e[0;1;34m" "\xda"
        expect local "\e[0;1;35m" ")Next "
        expect local "\e[0;0;33m" "JOHN SMITH"
        expect local "\e[20;37H" "\e[0;1;35m" 42*" "
        local "q"
        expect exit 0
    )");
}

}  // namespace
