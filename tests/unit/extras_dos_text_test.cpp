// The DOS text reader under the macro and info files: line ends, Ctrl-Z,
// the 255-character cut, blocks, and the file always given back.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "door/extras/dos_text.h"
#include "tests/support/fixtures.h"

namespace {

using namespace std::string_literals;

std::vector<std::string> ReadAll(const std::string& path) {
    DosTextFile file;
    std::vector<std::string> lines;
    EXPECT_TRUE(DosTextOpen(file, path));
    std::string line;
    while (DosTextReadLine(file, line)) lines.push_back(line);
    EXPECT_FALSE(DosTextReadLine(file, line)) << "the end stays the end";
    DosTextClose(file);
    return lines;
}

std::vector<std::string> ReadBytes(const std::string& bytes) {
    Fixtures::TempFolder folder;
    Fixtures::WriteFileBytes(folder.Path("text"), bytes);
    return ReadAll(folder.Path("text"));
}

int OpenDescriptors() {
    int n = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir)) ++n;
    closedir(dir);
    return n;
}

using Lines = std::vector<std::string>;

TEST(DosText, LineEnds) {
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"CR alone", "one\rtwo\r", {"one", "two"}},
        {"LF alone, as a Unix editor writes", "one\ntwo\n", {"one", "two"}},
        {"mixed ends", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"CR CR LF is an empty line between", "a\r\r\nb", {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines are lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"the last line without a line end", "a\r\nlast", {"a", "last"}},
        {"an empty file has no line", "", {}},
        {"Ctrl-Z ends the file", "a\r\nb\r\n\x1a" "c\r\n", {"a", "b"}},
        {"Ctrl-Z inside a line ends it and the file", "ab\x1a" "cd\r\nef", {"ab"}},
        {"Ctrl-Z first", "\x1a" "a\r\n", {}},
        {"other control characters are text", "a\tb\x1b[1mc\r\n", {"a\tb\x1b[1mc"}},
        {"bytes above 127 are text", "\xfe\xb0\r\n", {"\xfe\xb0"}},
        {"a NUL is text", "a\0b\r\n"s, {"a\0b"s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadBytes(c.bytes), c.lines);
    }
}

// The rest of a longer line is skipped up to its line end; the line after it
// is read whole.
TEST(DosText, OnlyTheFirst255CharactersOfALineAreKept) {
    std::string first(255, 'a');
    std::string tail = "NEXT" + std::string(41, 'b');
    EXPECT_EQ(ReadBytes(first + tail + "\r\nafter\r\n"), (Lines{first, "after"}));
    EXPECT_EQ(ReadBytes(std::string(254, 'c') + "\r\n"), (Lines{std::string(254, 'c')}));
    EXPECT_EQ(ReadBytes(std::string(5000, 'd') + "\rz"), (Lines{std::string(255, 'd'), "z"}));
    // A Ctrl-Z in the skipped part still ends the file.
    EXPECT_EQ(ReadBytes(first + "xx\x1ayy\r\nlost\r\n"), (Lines{first}));
}

// The file is read in blocks; a CR LF split between two blocks is one line
// end, and long files read through.
TEST(DosText, LineEndsAcrossBlocks) {
    for (std::size_t size : {4095u, 4096u, 4097u, 8191u}) {
        SCOPED_TRACE(size);
        std::string bytes;
        Lines expected;
        while (bytes.size() + 12 < size) {
            std::string line = "line " + std::to_string(expected.size());
            line.resize(10, '.');
            bytes += line + "\r\n";
            expected.push_back(line);
        }
        std::string last(size - bytes.size() - 1, 'z');
        bytes += last + "\r\nend";
        expected.push_back(last);
        expected.push_back("end");
        EXPECT_EQ(ReadBytes(bytes), expected);
    }
}

TEST(DosText, FilesThatDoNotOpen) {
    Fixtures::TempFolder folder;
    DosTextFile file;
    std::string line;
    EXPECT_FALSE(DosTextOpen(file, ""));
    EXPECT_FALSE(DosTextOpen(file, folder.Path("missing")));
    EXPECT_FALSE(DosTextOpen(file, folder.dir)) << "a folder is no text file";
    EXPECT_FALSE(DosTextReadLine(file, line));
    DosTextClose(file);
}

// A scan stopped halfway gives the file back as well, and a second close
// does nothing.
TEST(DosText, EveryOpenIsClosed) {
    Fixtures::TempFolder folder;
    Fixtures::WriteFileBytes(folder.Path("text"), "a\r\nb\r\nc\r\n");
    int before = OpenDescriptors();
    for (int i = 0; i < 3000; ++i) {
        DosTextFile file;
        ASSERT_TRUE(DosTextOpen(file, folder.Path("text")));
        std::string line;
        ASSERT_TRUE(DosTextReadLine(file, line));
        DosTextClose(file);
        DosTextClose(file);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
