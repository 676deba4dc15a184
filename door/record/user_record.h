// One record of Users.Bbs: 158 bytes, the same on disk and in memory. Every
// byte the door does not interpret is carried through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/short_string.h"

// A 16-bit little-endian number as stored in the file.
struct Le16 {
    std::uint8_t bytes[2];
    std::uint16_t Get() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
    std::int16_t GetSigned() const { return static_cast<std::int16_t>(Get()); }
    void Set(std::uint16_t v) {
        bytes[0] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

struct UserRecord {
    ShortString<35> Name;
    ShortString<25> Location;
    ShortString<15> Password;
    ShortString<12> BusinessPhone;
    ShortString<12> HomePhone;
    ShortString<5> LastTime;
    ShortString<8> LastDate;
    std::uint8_t Attribute;
    std::uint8_t Flags[4];
    Le16 Credit;
    Le16 Pending;
    std::uint8_t Reserved1[4];
    Le16 Security;
    Le16 TimesCalled;
    Le16 Uploads;
    Le16 Downloads;
    Le16 UploadsK;
    Le16 DownloadsK;
    Le16 TodayK;   // signed
    Le16 Elapsed;  // signed
    Le16 ScreenLength;
    std::uint8_t LastPwdChange;
    std::uint8_t Attribute2;
    std::uint8_t Reserved2[6];
};

inline constexpr std::size_t kUserRecordSize = 158;
static_assert(sizeof(UserRecord) == kUserRecordSize);

// Record n starts at byte 158 * n of Users.Bbs.
constexpr std::uint64_t UserRecordOffset(std::int32_t n) {
    return static_cast<std::uint64_t>(n) * kUserRecordSize;
}
static_assert(offsetof(UserRecord, Location) == 36);
static_assert(offsetof(UserRecord, Password) == 62);
static_assert(offsetof(UserRecord, BusinessPhone) == 78);
static_assert(offsetof(UserRecord, HomePhone) == 91);
static_assert(offsetof(UserRecord, LastTime) == 104);
static_assert(offsetof(UserRecord, LastDate) == 110);
static_assert(offsetof(UserRecord, Attribute) == 119);
static_assert(offsetof(UserRecord, Flags) == 120);
static_assert(offsetof(UserRecord, Credit) == 124);
static_assert(offsetof(UserRecord, Pending) == 126);
static_assert(offsetof(UserRecord, Reserved1) == 128);
static_assert(offsetof(UserRecord, Security) == 132);
static_assert(offsetof(UserRecord, TimesCalled) == 134);
static_assert(offsetof(UserRecord, Uploads) == 136);
static_assert(offsetof(UserRecord, Downloads) == 138);
static_assert(offsetof(UserRecord, UploadsK) == 140);
static_assert(offsetof(UserRecord, DownloadsK) == 142);
static_assert(offsetof(UserRecord, TodayK) == 144);
static_assert(offsetof(UserRecord, Elapsed) == 146);
static_assert(offsetof(UserRecord, ScreenLength) == 148);
static_assert(offsetof(UserRecord, LastPwdChange) == 150);
static_assert(offsetof(UserRecord, Attribute2) == 151);
static_assert(offsetof(UserRecord, Reserved2) == 152);

// Attribute bits (the user switches) and Attribute2 bit 0.
// clang-format off
enum : std::uint8_t {
    kDeleted = 1, kClearScreen = 2, kContinuePrompt = 4, kAnsiCapable = 8,
    kNoKill = 16, kIgnoreDownload = 32, kFullScreenEditor = 64, kQuietMode = 128,
};
// clang-format on
inline constexpr std::uint8_t kHotKeyMode = 1;

// The record NewUser starts from: "New User", "Location", "00:00",
// "01-01-90", every other byte zero.
UserRecord NewUserTemplate();
