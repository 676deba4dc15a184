// The read-ahead of a scan over Users.Bbs: the same records, numbers and
// errors as the plain reads, records written meanwhile seen as written, and
// no descriptor left behind.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>

#include <string>
#include <vector>

#include "door/state/door_state.h"
#include "door/userfile/navigation.h"
#include "door/userfile/user_file.h"
#include "door/userfile/kept_user.h"
#include "door/userfile/user_scan.h"
#include "door/userfile/write_back.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixtures.h"

namespace {

using Fixtures::BbsFolder;
using Fixtures::MakeUser;

// More records than the first three blocks of a scan hold (415, 830 and
// 1660 records), so that the scan crosses blocks of every size.
constexpr int kRecords = 3000;

std::vector<UserRecord> Numbered(int count) {
    std::vector<UserRecord> users;
    for (int i = 0; i < count; ++i)
        users.push_back(MakeUser({.name = "USER " + std::to_string(i),
                                  .security = static_cast<std::uint16_t>(i % 7 == 0 ? 500 : 10),
                                  .textFill = static_cast<std::uint8_t>(i)}));
    return users;
}

int OpenDescriptors() {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++count;
    closedir(d);
    return count;
}

class UserScan : public ::testing::Test {
protected:
    BbsFolder bbs{{.users = Numbered(kRecords)}};
    void SetUp() override {
        Fake::Reset();
        Door = DoorState{};
        Door.SystemPath = bbs.Dir() + "/";
    }
    void TearDown() override { EndUserScan(); }
    // The BBS writing record n in place, behind the door's back.
    void OtherWriter(std::int32_t n, const std::string& name) {
        std::string bytes = bbs.UsersBytes();
        bytes.replace(static_cast<std::size_t>(n) * kUserRecordSize, kUserRecordSize,
                      Fixtures::RecordBytes(MakeUser({.name = name})));
        Fixtures::WriteFileBytes(bbs.UsersPath(), bytes);
    }
    std::string NameAt(std::int32_t n) {
        UserRecord r;
        EXPECT_TRUE(ReadUser(r, n));
        return r.Name.Str();
    }
    std::string LocationAt(std::int32_t n) {
        UserRecord r;
        EXPECT_TRUE(ReadUser(r, n));
        return r.Location.Str();
    }
};

TEST_F(UserScan, ReadsTheSameRecordsAndNumbersAsThePlainReads) {
    // Forward through block ends, both wraps, a jump back, far past the end,
    // then a walk backwards across a block's start and through record 0.
    std::vector<std::int32_t> asked = {0,    1,    414,  415, 416, 1244, 1245, 2904, 2905,
                                       2999, 3000, 5,    -1,  998, 3,    6000, 2999, -40};
    for (std::int32_t n = 500; n >= -3; --n) asked.push_back(n);
    std::vector<std::pair<std::int32_t, std::string>> plain, scanned;
    for (std::int32_t a : asked) {
        UserRecord r;
        std::int32_t n = a;
        ASSERT_TRUE(ReadUser(r, n));
        plain.push_back({n, Fixtures::RecordBytes(r)});
    }
    BeginUserScan();
    ASSERT_TRUE(UserScanActive());
    EXPECT_EQ(UserFileRecords(), kRecords);
    for (std::int32_t a : asked) {
        UserRecord r;
        std::int32_t n = a;
        ASSERT_TRUE(ReadUser(r, n));
        scanned.push_back({n, Fixtures::RecordBytes(r)});
    }
    EndUserScan();
    EXPECT_EQ(scanned, plain);
}

// The moves open a scan of their own for their steps, or use the command's.
TEST_F(UserScan, OnePassOfMovesMeetsEveryPermittedRecordOnceEitherWay) {
    Door.CallerSecurity = 100;
    for (bool forward : {true, false}) {
        std::vector<std::int32_t> own, inCommand;
        for (bool commandScan : {false, true}) {
            if (commandScan) BeginUserScan();
            std::vector<std::int32_t>& seen = commandScan ? inCommand : own;
            Door.CurrentRecordNumber = 1;
            std::int32_t n = 1;
            ASSERT_TRUE(ReadUser(Door.CurrentUser, n));
            do {
                if (forward)
                    NextUser(Door.CurrentUser, Door.CurrentRecordNumber, false);
                else
                    PreviousUser(Door.CurrentUser, Door.CurrentRecordNumber, false);
                seen.push_back(Door.CurrentRecordNumber);
                EXPECT_LE(Door.CurrentUser.Security.Get(), 100);
            } while (Door.CurrentRecordNumber != 1);
            EXPECT_EQ(UserScanActive(), commandScan);
            EndUserScan();
        }
        EXPECT_EQ(inCommand, own);
        ASSERT_EQ(own.size(), static_cast<std::size_t>(kRecords - (kRecords + 6) / 7));
        // Each permitted record once, in the order of the direction.
        EXPECT_EQ(own.front(), forward ? 2 : kRecords - 1);
        EXPECT_EQ(own[own.size() - 2], forward ? kRecords - 1 : 2);
    }
}

TEST_F(UserScan, ARecordTheBbsWritesAheadOfTheScanIsReadAsWritten) {
    BeginUserScan();
    EXPECT_EQ(NameAt(0), "USER 0");
    // Records 600 and 2000 lie in blocks the scan has not reached yet.
    OtherWriter(600, "WRITTEN BY THE BBS");
    EXPECT_EQ(NameAt(599), "USER 599");
    EXPECT_EQ(NameAt(600), "WRITTEN BY THE BBS");
    OtherWriter(2000, "WRITTEN LATER");
    EXPECT_EQ(NameAt(1999), "USER 1999");
    EXPECT_EQ(NameAt(2000), "WRITTEN LATER");
}

TEST_F(UserScan, ARecordTheDoorWritesDuringTheScanIsReadBackAsWritten) {
    BeginUserScan();
    EXPECT_EQ(NameAt(3), "USER 3");
    UserRecord r;
    std::int32_t n = 4;
    ASSERT_TRUE(ReadUser(r, n));
    r.Location.Assign("EDITED");
    ASSERT_EQ(WriteUser(r, n).outcome, WriteBackOutcome::Written);
    EXPECT_EQ(LocationAt(4), "EDITED");
    // An append is counted at once, and the scan reaches it before wrapping.
    KeepNewUser(NewUserTemplate(), kRecords);
    n = kRecords;
    ASSERT_EQ(WriteUser(MakeUser({.name = "APPENDED"}), n).outcome, WriteBackOutcome::Appended);
    EXPECT_EQ(UserFileRecords(), kRecords + 1);
    EXPECT_EQ(NameAt(kRecords), "APPENDED");
}

TEST_F(UserScan, ARecordTheBbsAppendsIsReachedBeforeTheWrap) {
    BeginUserScan();
    EXPECT_EQ(NameAt(kRecords - 1), "USER " + std::to_string(kRecords - 1));
    Fixtures::WriteFileBytes(bbs.UsersPath(),
                             bbs.UsersBytes() + Fixtures::RecordBytes(MakeUser({.name = "NEW"})));
    std::int32_t n = kRecords;
    UserRecord r;
    ASSERT_TRUE(ReadUser(r, n));
    EXPECT_EQ(n, kRecords);
    EXPECT_EQ(r.Name.View(), "NEW");
}

TEST_F(UserScan, OpensNoDescriptorOfItsOwnAndLeavesNone) {
    NameAt(0);  // the folder of Users.Bbs and the file itself are held open for the run
    int before = OpenDescriptors();
    BeginUserScan();
    NameAt(0);
    NameAt(900);
    EXPECT_EQ(OpenDescriptors(), before);
    EndUserScan();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(UserScanActive());
    EXPECT_EQ(NameAt(5), "USER 5");
    EXPECT_EQ(OpenDescriptors(), before);
    // A file renamed over Users.Bbs: the kept descriptor is given up for
    // the new file's, not kept beside it.
    const std::string fresh = bbs.UsersPath() + ".new";
    Fixtures::WriteFileBytes(fresh, Fixtures::RecordBytes(MakeUser({.name = "RENAMED"})));
    ASSERT_EQ(rename(fresh.c_str(), bbs.UsersPath().c_str()), 0);
    EXPECT_EQ(NameAt(0), "RENAMED");
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(UserScan, AFileThatCannotBeOpenedOpensNoScan) {
    Door.SystemPath = bbs.Dir() + "/nowhere/";
    BeginUserScan();
    EXPECT_FALSE(UserScanActive());
    UserRecord r;
    std::int32_t n = 0;
    EXPECT_FALSE(ReadUser(r, n));
}

TEST_F(UserScan, AnEmptyFileFailsTheReadWithError100AsWithoutAScan) {
    Fixtures::WriteFileBytes(bbs.UsersPath(), "");
    EXPECT_EXIT(
        {
            BeginUserScan();
            UserRecord r;
            std::int32_t n = 0;
            ReadUser(r, n);
        },
        ::testing::ExitedWithCode(100), "");
}

TEST_F(UserScan, NoPermittedRecordStillEndsAfterOnePassWithCodeFour) {
    EXPECT_EXIT(
        {
            Door.CallerSecurity = 5;
            BeginUserScan();
            NextUser(Door.CurrentUser, Door.CurrentRecordNumber, false);
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace
