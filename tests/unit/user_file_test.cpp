// Users.Bbs: byte-exact records, wrap-around, appends, damaged records.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "door/state/door_state.h"
#include "door/state/host_paths.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_file.h"
#include "door/userfile/user_scan.h"
#include "door/userfile/write_back.h"
#include "tests/support/fixture_unwritable.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// A write-back that found the file (whatever it had to write).
bool WriteBack(const UserRecord& r, std::int32_t n) {
    // ViewOnly counts as true here as well, so a test that cares about the exact result looks at
    // the outcome itself. n is a copy, and the caller does not see a number changed by the write.
    return WriteUser(r, n).outcome != WriteBackOutcome::NotFound;
}

class UserFile : public ::testing::Test {
protected:
    // The whole door state is replaced, so settings such as ViewOnly must be made after this call.
    // The path ends in a slash, as the door expects of SystemPath.
    void Use(const BbsFolder& bbs) {
        Door = DoorState{};
        Door.SystemPath = bbs.Dir() + "/";
    }
};

// A record with everything the door does not interpret set: reserved bytes,
// the upper bits of Attribute2, and garbage beyond every text's length.
UserRecord Busy(const std::string& name, std::uint16_t security) {
    // Credit 65535, TodayK -1 and Elapsed -32768 sit at the edges of 16 bits, where a slip in sign
    // or width would change the bytes.
    return MakeUser({.name = name, .location = "HERE", .password = "PW",
                     .lastTime = "12:34", .lastDate = "05-06-91", .attribute = 0xA5,
                     .flags = {1, 0, 0, 128}, .credit = 65535,
                     .reserved1 = {0xDE, 0xAD, 0xBE, 0xEF}, .security = security,
                     .todayK = -1, .elapsed = -32768, .attribute2 = 0xFE,
                     .reserved2 = {1, 2, 3, 4, 5, 6}, .textFill = 0x7F});
}

TEST_F(UserFile, ReadAndWriteBackIsByteExact) {
    BbsFolder bbs({.users = {Busy("ONE", 10), Busy("TWO", 20), Busy("THREE", 30)}});
    Use(bbs);
    std::string before = bbs.UsersBytes();
    for (std::int32_t n = 0; n < 3; ++n) {
        UserRecord r;
        // ReadUser can change the number it is given, so it gets a copy and the loop counter stays
        // intact.
        std::int32_t k = n;
        ASSERT_TRUE(ReadUser(r, k));
        EXPECT_EQ(k, n);
        ASSERT_TRUE(WriteBack(r, k));
    }
    EXPECT_EQ(bbs.UsersBytes(), before);
}

TEST_F(UserFile, NumbersWrapAtBothEnds) {
    BbsFolder bbs({.users = {Busy("ONE", 1), Busy("TWO", 2), Busy("THREE", 3)}});
    Use(bbs);
    // Numbers outside the file go to the opposite end and are not taken modulo the count: with
    // three records 100 reads record 0, where 100 % 3 would be 1, and any negative number reads
    // the last record.
    struct { std::int32_t asked, read; const char* name; } cases[] = {
        {3, 0, "ONE"}, {100, 0, "ONE"}, {-1, 2, "THREE"}, {-7, 2, "THREE"}, {1, 1, "TWO"},
    };
    for (auto c : cases) {
        UserRecord r;
        std::int32_t n = c.asked;
        ASSERT_TRUE(ReadUser(r, n));
        EXPECT_EQ(n, c.read) << c.asked;
        EXPECT_EQ(r.Name.View(), c.name) << c.asked;
    }
}

TEST_F(UserFile, WritingAtTheEndAppendsOneRecord) {
    BbsFolder bbs({.users = {Busy("ONE", 1)}});
    Use(bbs);
    // The new record is registered as kept under number 1, the same number the write below uses.
    KeepNewUser(NewUserTemplate(), 1);
    // Records count from 0, so number 1 in a file of one record is the place just past the end.
    // Reading there would wrap to 0; writing there appends.
    std::int32_t n = 1;
    ASSERT_EQ(WriteUser(NewUserTemplate(), n).outcome, WriteBackOutcome::Appended);
    EXPECT_EQ(n, 1);
    auto users = bbs.Users();
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(Fixtures::RecordBytes(users[1]), Fixtures::RecordBytes(NewUserTemplate()));
    CountUsers();
    // LastUserNumber is the highest valid number, not the count: two records give 1.
    EXPECT_EQ(Door.LastUserNumber, 1);
}

TEST_F(UserFile, APartialTailIsNoRecord) {
    // A record is 158 bytes, so the file holds 2 * 158 + 100 = 416 bytes, and dividing by 158
    // leaves two whole records. Number 2 must then wrap to 0 instead of reading the 100 loose
    // bytes.
    BbsFolder bbs({.users = {Busy("ONE", 1), Busy("TWO", 2)}, .usersPartialBytes = 100});
    Use(bbs);
    EXPECT_EQ(UserFileRecords(), 2);
    UserRecord r;
    std::int32_t n = 2;
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(n, 0);
}

TEST_F(UserFile, DamagedLengthBytesStayInsideTheField) {
    UserRecord damaged = Busy("X", 1);
    // Name has room for 35 characters and LastDate for 8, so both length bytes point far beyond
    // their fields. View cuts the length to the field but leaves the stored byte alone, which is
    // why the write-back below still gives the same file.
    damaged.Name.length = 200;
    damaged.LastDate.length = 255;
    BbsFolder bbs({.users = {damaged}});
    Use(bbs);
    std::string before = bbs.UsersBytes();
    UserRecord r;
    std::int32_t n = 0;
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(r.Name.View().size(), 35u);
    EXPECT_EQ(r.LastDate.View().size(), 8u);
    ASSERT_TRUE(WriteBack(r, n));
    EXPECT_EQ(bbs.UsersBytes(), before);
}

TEST_F(UserFile, FoundWhateverTheLetterCase) {
    // The folder starts without a user file so that the test can choose the spelling. Later both
    // spellings exist side by side, which needs a file system that tells upper and lower case
    // apart.
    BbsFolder bbs({.writeUsers = false});
    Fixtures::WriteUsersBbs(bbs.Path("USERS.BBS"), {Busy("UPPER", 1)});
    Use(bbs);
    UserRecord r;
    std::int32_t n = 0;
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(r.Name.View(), "UPPER");
    // The name found is kept while it opens: a search per open would cost a
    // round trip per look-up on a share.
    Fixtures::WriteUsersBbs(bbs.Path("Users.Bbs"), {Busy("EXACT", 1)});
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(r.Name.View(), "UPPER");
    // Searched again, the exact spelling wins when both exist.
    ForgetUserFilePath();
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(r.Name.View(), "EXACT");
    // A kept name that no longer opens is searched for again at once.
    ASSERT_EQ(unlink(bbs.Path("Users.Bbs").c_str()), 0);
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(r.Name.View(), "UPPER");
}

TEST_F(UserFile, AFileThatCannotBeOpenedForWritingIsNotFound) {
    BbsFolder bbs({.users = {Busy("ONE", 1)}});
    Use(bbs);
    UserRecord r;
    std::int32_t n = 0;
    // Permission bits do not stop every process, root for one, so this half runs just where the
    // file really became unwritable. Outside view-only mode even ReadUser then fails.
    if (Fixtures::MakeUnwritable(bbs.UsersPath())) {
        EXPECT_FALSE(ReadUser(r, n));
        EXPECT_FALSE(WriteBack(r, n));
        Fixtures::MakeWritable(bbs.UsersPath());
    }
    // A folder that does not exist fails for every user, so this half needs no condition.
    Door.SystemPath = bbs.Dir() + "/nowhere/";
    EXPECT_FALSE(ReadUser(r, n));
    EXPECT_FALSE(WriteBack(r, n));
}

// A view-only door reads a file it may not write, in any letter case, by
// record, by count and by scan; and a write-back asked of it is refused
// before any open, so neither a changed record nor a new user reaches the
// file, writable or not.
TEST_F(UserFile, AViewOnlyDoorReadsAFileItMayNotWriteAndWritesNothing) {
    for (bool writable : {false, true}) {
        SCOPED_TRACE(writable ? "writable" : "unwritable");
        BbsFolder bbs({.writeUsers = false});
        const std::string path = bbs.Path("USERS.BBS");
        Fixtures::WriteUsersBbs(path, {Busy("ONE", 1), Busy("TWO", 2)});
        // guarded remembers whether the protection took hold and must be undone at the end of the
        // round.
        const bool guarded = !writable && Fixtures::MakeUnwritable(path);
        if (!writable && !guarded) {
            // Where the file cannot be truly protected, its mode is still set to read-only, and
            // the byte comparison at the end has to show that nothing was written.
            ASSERT_EQ(chmod(path.c_str(), 0444), 0);
        }
        const std::string before = Fixtures::ReadFileBytes(path);
        Use(bbs);
        // Set after Use, which would have cleared it.
        Door.ViewOnly = true;
        UserRecord r;
        std::int32_t n = 1;
        ASSERT_TRUE(ReadUser(r, n));
        EXPECT_EQ(r.Name.View(), "TWO");
        EXPECT_EQ(UserFileRecords(), 2);
        // The scan has to open the file for reading alone here; a scan that did not open would
        // leave UserScanActive false.
        BeginUserScan();
        ASSERT_TRUE(UserScanActive());
        n = 0;
        ASSERT_TRUE(ReadUser(r, n));
        EXPECT_EQ(r.Name.View(), "ONE");
        EndUserScan();

        // The record really differs from the file now, so a write that slipped through would show
        // in the bytes.
        r.Location.AssignPadded("CHANGED");
        EXPECT_EQ(WriteUser(r, n).outcome, WriteBackOutcome::ViewOnly);
        EXPECT_FALSE(CommandMayGoOn(WriteUser(r, n)));
        UserRecord fresh = NewUserTemplate();
        // With two records, 2 is the append position, so this covers the new-user path as well as
        // the rewrite in place. The refusal must leave the number as it was.
        std::int32_t end = 2;
        KeepNewUser(fresh, end);
        fresh.Name.AssignPadded("NEWBIE");
        EXPECT_EQ(WriteUser(fresh, end).outcome, WriteBackOutcome::ViewOnly);
        EXPECT_EQ(end, 2);
        EXPECT_EQ(Fixtures::ReadFileBytes(path), before);
        if (guarded) Fixtures::MakeWritable(path);
    }
    // The state is global and outlives the test, so ViewOnly must not carry over to a test that
    // does not call Use.
    Door = DoorState{};
}

TEST_F(UserFile, AnEmptyFileFailsTheFirstReadWithError100) {
    BbsFolder bbs({.users = {}});
    Use(bbs);
    UserRecord r;
    std::int32_t n = 0;
    // There is no record to wrap to, so the read ends the program. EXPECT_EXIT runs it in a child
    // process, and the empty pattern accepts any error output.
    EXPECT_EXIT(ReadUser(r, n), ::testing::ExitedWithCode(100), "");
}

TEST_F(UserFile, PermissionIsAnUnsignedComparison) {
    Door = DoorState{};
    // Equal security is enough. Read as signed, 65535 would be -1 and lie below 100, so that case
    // pins the unsigned comparison. A deleted record is still permitted; the deleted flag plays no
    // part here.
    Door.CallerSecurity = 100;
    EXPECT_TRUE(IsPermitted(MakeUser({.security = 100})));
    EXPECT_FALSE(IsPermitted(MakeUser({.security = 101})));
    EXPECT_FALSE(IsPermitted(MakeUser({.security = 65535})));
    UserRecord deleted = MakeUser({.attribute = kDeleted, .security = 5});
    EXPECT_TRUE(IsPermitted(deleted));
}

TEST(NewUserTemplate, OnlyTheFourTextsAreSet) {
    std::string bytes = Fixtures::RecordBytes(NewUserTemplate());
    // Starting from 158 zero bytes also checks that everything outside the four texts, including
    // the rest of each text field, is zero.
    std::string expected(158, '\0');
    expected.replace(0, 9, "\x08New User");
    expected.replace(36, 9, "\x08Location");
    // Each text is a length byte followed by its characters, so five characters replace six bytes.
    // The literal is split because a hex escape takes in all hex digits after it, and "\x0500"
    // would be read as one number.
    expected.replace(104, 6, "\x05" "00:00");
    expected.replace(110, 9, "\x08" "01-01-90");
    EXPECT_EQ(bytes, expected);
}

}  // namespace
