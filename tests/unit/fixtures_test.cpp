// The fixtures put each value at the byte the host programs expect. These
// checks read raw offsets, not the door's UserRecord, so a wrong offset in
// either would show here rather than pass silently through both.
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"

namespace {

using namespace Fixtures;

// The cast keeps a byte of 0x80 or more positive: where char is signed, 0xEE would otherwise widen
// to a negative number. at() throws when the offset is past the end, so a record that is too short
// fails the test instead of reading stray memory.
unsigned Byte(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes.at(at));
}
// Low byte first: 0xEF followed by 0xBE gives 0xBEEF.
unsigned Word(const std::string& bytes, std::size_t at) {
    return Byte(bytes, at) | Byte(bytes, at + 1) << 8;
}

TEST(Fixtures, UserFieldsLandAtTheirOffsets) {
    std::string b = RecordBytes(MakeUser({
        .name = "JOHN SMITH", .location = "PARIS", .password = "SECRET",
        .businessPhone = "555-1234", .homePhone = "555-9876", .lastTime = "12:34",
        .lastDate = "02-29-92", .attribute = 0x81, .flags = {1, 2, 3, 128},
        .credit = 0xBEEF, .pending = 7, .reserved1 = {9, 8, 7, 6}, .security = 0x1234,
        .timesCalled = 11, .uploads = 12, .downloads = 13, .uploadsK = 14,
        .downloadsK = 15, .todayK = -1, .elapsed = -2, .screenLength = 24,
        .lastPwdChange = 200, .attribute2 = 0xFE, .reserved2 = {1, 2, 3, 4, 5, 6},
        .textFill = 0xEE}));
    ASSERT_EQ(b.size(), 158u);
    struct Text { std::size_t at; std::size_t capacity; const char* text; };
    // A text takes one length byte plus its capacity, so the offsets chain: Name at 0 holds 35 and
    // Location starts at 36, then 36 + 1 + 25 puts Password at 62.
    const Text texts[] = {{0, 35, "JOHN SMITH"}, {36, 25, "PARIS"}, {62, 15, "SECRET"},
                          {78, 12, "555-1234"}, {91, 12, "555-9876"}, {104, 5, "12:34"},
                          {110, 8, "02-29-92"}};
    for (const Text& t : texts) {
        std::string text = t.text;
        EXPECT_EQ(Byte(b, t.at), text.size()) << t.text;
        EXPECT_EQ(b.substr(t.at + 1, text.size()), text);
        // The places past the text must still hold the fill byte. For PARIS these are bytes 42 to
        // 61.
        for (std::size_t i = text.size(); i < t.capacity; ++i)
            EXPECT_EQ(Byte(b, t.at + 1 + i), 0xEEu) << t.text << " beyond its length";
    }
    struct Number { std::size_t at; unsigned value; };
    // The signed fields are read back as unsigned words here, so -1 is expected as 0xFFFF and -2
    // as 0xFFFE.
    const Number words[] = {{124, 0xBEEF}, {126, 7}, {132, 0x1234}, {134, 11}, {136, 12},
                            {138, 13}, {140, 14}, {142, 15}, {144, 0xFFFF}, {146, 0xFFFE},
                            {148, 24}};
    for (const Number& w : words) EXPECT_EQ(Word(b, w.at), w.value) << "offset " << w.at;
    // The reserved arrays are checked at both ends: 128 to 131 for the first, 152 to 157 for the
    // second, which closes the 158 bytes.
    const Number bytes[] = {{119, 0x81}, {120, 1}, {121, 2}, {122, 3}, {123, 128},
                            {128, 9}, {131, 6}, {150, 200}, {151, 0xFE}, {152, 1}, {157, 6}};
    for (const Number& x : bytes) EXPECT_EQ(Byte(b, x.at), x.value) << "offset " << x.at;
}

TEST(Fixtures, FieldTextReadsBackWhatWasBuilt) {
    UserRecord r = MakeUser({.name = "BOB", .flags = {1, 0, 0, 128}, .credit = 65535,
                             .todayK = -1});
    EXPECT_EQ(UserFieldText(r, "Name"), "BOB");
    // Bit 0 is the leftmost place and bit 7 the rightmost, so 1 marks the first and 128 the last.
    EXPECT_EQ(UserFieldText(r, "FlagsA"), "X-------");
    EXPECT_EQ(UserFieldText(r, "FlagsD"), "-------X");
    EXPECT_EQ(UserFieldText(r, "TodayK"), "-1");
    EXPECT_EQ(UserFieldText(r, "Credit"), "65535");
    EXPECT_EQ(UserFieldText(r, "Flags"), "01 00 00 80");
    // An unknown name gives no value at all, which keeps it apart from a field that is empty.
    EXPECT_EQ(UserFieldText(r, "NoSuchField"), std::nullopt);
}

TEST(Fixtures, HostFilesHaveTheirSizesAndFields) {
    std::string config = ConfigRaBytes({.systemPath = "/bbs/", .filler = 0xAA});
    ASSERT_EQ(config.size(), 2572u);
    EXPECT_EQ(Byte(config, 995), 5u);
    EXPECT_EQ(config.substr(996, 5), "/bbs/");
    // The path fills 996 to 1000; the filler just before its length byte and just after its last
    // character shows that nothing spilled over.
    EXPECT_EQ(Byte(config, 994), 0xAAu);
    EXPECT_EQ(Byte(config, 1001), 0xAAu);

    std::string exitInfo = ExitInfoBytes({.firstWord = 0x0102, .callerSecurity = 0x3456});
    ASSERT_EQ(exitInfo.size(), 476u);
    EXPECT_EQ(Word(exitInfo, 0), 0x0102u);
    EXPECT_EQ(Word(exitInfo, 373), 0x3456u);
    EXPECT_EQ(ExitInfoBytes({.size = 300}).size(), 300u);
}

TEST(Fixtures, BbsFolderWritesUsersWithAPartialTail) {
    std::string dir;
    {
        BbsFolder bbs({.users = {MakeUser({.name = "A"}), MakeUser({.name = "B"})},
                       .usersPartialBytes = 100,
                       .exitInfo = ExitInfoFields{.firstWord = 0}});
        // Copied out because the folder's path is still needed after bbs is gone.
        dir = bbs.Dir();
        EXPECT_EQ(bbs.UsersBytes().size(), 2 * 158u + 100);
        std::vector<UserRecord> users = bbs.Users();
        // The 100 bytes after the two whole records are in the file but do not count as a user.
        ASSERT_EQ(users.size(), 2u);
        EXPECT_EQ(users[1].Name.Str(), "B");
        std::string config = ReadFileBytes(bbs.Path("Config.Ra"));
        EXPECT_EQ(config.substr(996, Byte(config, 995)), dir + "/");
        EXPECT_TRUE(FileExists(bbs.Path("ExitInfo.Bbs")));
    }
    EXPECT_FALSE(FileExists(dir)) << "the folder is removed with its value";
}

}  // namespace
