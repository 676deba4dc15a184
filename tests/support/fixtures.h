// Host files for the tests, built from field values: user records, Users.Bbs,
// Config.Ra, ExitInfo.Bbs and a temporary BBS folder that holds them. No test
// copies a file from elsewhere; every byte it meets was written here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/record/user_record.h"

namespace Fixtures {

// The values of one user record. Every member defaults to zero or empty, so a
// test names only what it cares about:
//   MakeUser({.name = "JOHN SMITH", .security = 100})
// textFill fills the bytes beyond each text's length (what a record read
// back unchanged must carry through).
struct UserFields {
    std::string name{};
    std::string location{};
    std::string password{};
    std::string businessPhone{};
    std::string homePhone{};
    std::string lastTime{};
    std::string lastDate{};
    std::uint8_t attribute = 0;
    std::array<std::uint8_t, 4> flags{};
    std::uint16_t credit = 0;
    std::uint16_t pending = 0;
    std::array<std::uint8_t, 4> reserved1{};
    std::uint16_t security = 0;
    std::uint16_t timesCalled = 0;
    std::uint16_t uploads = 0;
    std::uint16_t downloads = 0;
    std::uint16_t uploadsK = 0;
    std::uint16_t downloadsK = 0;
    std::int16_t todayK = 0;
    std::int16_t elapsed = 0;
    std::uint16_t screenLength = 0;
    std::uint8_t lastPwdChange = 0;
    std::uint8_t attribute2 = 0;
    std::array<std::uint8_t, 6> reserved2{};
    std::uint8_t textFill = 0;
};

UserRecord MakeUser(const UserFields& fields);

// A record's 158 bytes, and the record those bytes make.
std::string RecordBytes(const UserRecord& record);
UserRecord RecordFromBytes(std::string_view bytes);   // needs 158 bytes

// A record field as text, by the field's name in the record: text fields
// give their text, numbers their decimal value (TodayK and Elapsed signed),
// FlagsA..FlagsD eight characters X/- bit 0 first, Reserved1/Reserved2 and
// Flags the bytes in hex ("00 ff 12 ..."). nullopt for an unknown name.
std::optional<std::string> UserFieldText(const UserRecord& record, std::string_view field);
// The names UserFieldText knows, for error messages.
std::string UserFieldNames();

// Files. Each write replaces the file; a failure aborts the test binary with
// a message, since no test can go on without its fixture.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);

// Users.Bbs: the records in order, then optionally the first partialBytes of
// one more record (a damaged tail that does not count as a record).
void WriteUsersBbs(const std::string& path, const std::vector<UserRecord>& users,
                   std::size_t partialBytes = 0);
// The whole records of a Users.Bbs; a partial tail is left out.
std::vector<UserRecord> ReadUsersBbs(const std::string& path);

// Config.Ra: one 2572-byte record, SystemPath at offset 995 as a length byte
// and its text, every other byte filler. lengthByte overrides the stored
// length (a damaged record).
struct ConfigFields {
    std::string systemPath{};
    std::uint8_t filler = 0;
    std::optional<std::uint8_t> lengthByte{};
    std::size_t size = 2572;
};
std::string ConfigRaBytes(const ConfigFields& fields);
void WriteConfigRa(const std::string& path, const ConfigFields& fields);

// ExitInfo.Bbs: one 476-byte record, the first 16-bit word at offset 0 (0 =
// the caller is at the console), the caller's security at 373. size cuts or
// lengthens the file (300 for a file shorter than a record).
struct ExitInfoFields {
    std::uint16_t firstWord = 1;
    std::uint16_t callerSecurity = 65535;
    std::uint8_t filler = 0;
    std::size_t size = 476;
};
std::string ExitInfoBytes(const ExitInfoFields& fields);
void WriteExitInfo(const std::string& path, const ExitInfoFields& fields);

// A fresh temporary folder, removed with everything in it when the value
// goes. Path(name) names a file inside it. It is made in parent, or in the
// system's temporary folder when parent is empty.
struct TempFolder {
    std::string dir{};
    explicit TempFolder(const std::string& parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(std::string_view name) const;
};

// A BBS as the door meets it, in one temporary folder: Config.Ra in the
// folder (so RA is the folder), its SystemPath naming the folder with a
// trailing "/" unless systemPath is given, Users.Bbs from users, and
// ExitInfo.Bbs in the folder when exitInfo is given (the door's working
// directory is the folder). Each file can be left out to test its absence.
struct BbsSpec {
    std::vector<UserRecord> users{};
    std::size_t usersPartialBytes = 0;
    bool writeUsers = true;
    bool writeConfig = true;
    std::optional<std::string> systemPath{};
    std::uint8_t configFiller = 0;
    std::optional<ExitInfoFields> exitInfo{};
    std::string parent{};   // the folder it is made in (empty: the temporary folder)
};

//   Fixtures::BbsFolder bbs({.users = {MakeUser({.name = "JOHN SMITH"})}});
struct BbsFolder {
    TempFolder folder;
    explicit BbsFolder(const BbsSpec& spec);
    std::string Dir() const { return folder.dir; }
    std::string Path(std::string_view name) const { return folder.Path(name); }
    std::string UsersPath() const { return folder.Path("Users.Bbs"); }
    std::vector<UserRecord> Users() const { return ReadUsersBbs(UsersPath()); }
    std::string UsersBytes() const { return ReadFileBytes(UsersPath()); }
};

}  // namespace Fixtures
