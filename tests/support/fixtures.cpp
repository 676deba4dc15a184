// Host files for the tests, built from field values. The record layout comes
// from the door's own UserRecord, so a fixture and the door can never
// disagree about an offset; the host files' few offsets are written here.
#include "tests/support/fixtures.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Fixtures {

namespace {

// Abort runs no destructors, so a TempFolder alive at that moment stays on disk.
[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "fixture failure: %s\n", what.c_str());
    std::abort();
}

// The fill goes in before the text: the other way round, the memset would wipe what Assign stored.
template <std::size_t N>
void SetText(ShortString<N>& field, std::string_view text, std::uint8_t fill) {
    std::memset(field.chars, fill, N);
    field.Assign(text);
}

// Low byte first, whatever the host's byte order: 0x1234 becomes 34 12. The string must already
// reach past offset + 1, as nothing here makes it grow.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Two lower-case digits a byte, with a space between bytes but none at either end; a count of 0
// gives an empty string.
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// For example, 0x05 has bits 0 and 2 set and reads "X-X-----".
std::string FlagText(std::uint8_t flags) {
    std::string out;
    for (int bit = 0; bit < 8; ++bit) out += (flags >> bit) & 1 ? 'X' : '-';
    return out;
}

// The fields a script may name, each with how it reads as text.
struct FieldReader {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    std::string (*read)(const UserRecord&);
};

// UserFieldText and UserFieldNames both walk this table, so a row added here is at once readable
// and listed. Names must stay unique, since the lookup stops at the first match.
const FieldReader kFieldReaders[] = {
    {"Name", [](const UserRecord& r) { return r.Name.Str(); }},
    {"Location", [](const UserRecord& r) { return r.Location.Str(); }},
    {"Password", [](const UserRecord& r) { return r.Password.Str(); }},
    {"BusinessPhone", [](const UserRecord& r) { return r.BusinessPhone.Str(); }},
    {"HomePhone", [](const UserRecord& r) { return r.HomePhone.Str(); }},
    {"LastTime", [](const UserRecord& r) { return r.LastTime.Str(); }},
    {"LastDate", [](const UserRecord& r) { return r.LastDate.Str(); }},
    {"Attribute", [](const UserRecord& r) { return std::to_string(r.Attribute); }},
    {"Flags", [](const UserRecord& r) { return Hex(r.Flags, 4); }},
    {"FlagsA", [](const UserRecord& r) { return FlagText(r.Flags[0]); }},
    {"FlagsB", [](const UserRecord& r) { return FlagText(r.Flags[1]); }},
    {"FlagsC", [](const UserRecord& r) { return FlagText(r.Flags[2]); }},
    {"FlagsD", [](const UserRecord& r) { return FlagText(r.Flags[3]); }},
    {"Credit", [](const UserRecord& r) { return std::to_string(r.Credit.Get()); }},
    {"Pending", [](const UserRecord& r) { return std::to_string(r.Pending.Get()); }},
    {"Reserved1", [](const UserRecord& r) { return Hex(r.Reserved1, 4); }},
    {"Security", [](const UserRecord& r) { return std::to_string(r.Security.Get()); }},
    {"TimesCalled", [](const UserRecord& r) { return std::to_string(r.TimesCalled.Get()); }},
    {"Uploads", [](const UserRecord& r) { return std::to_string(r.Uploads.Get()); }},
    {"Downloads", [](const UserRecord& r) { return std::to_string(r.Downloads.Get()); }},
    {"UploadsK", [](const UserRecord& r) { return std::to_string(r.UploadsK.Get()); }},
    {"DownloadsK", [](const UserRecord& r) { return std::to_string(r.DownloadsK.Get()); }},
    {"TodayK", [](const UserRecord& r) { return std::to_string(r.TodayK.GetSigned()); }},
    {"Elapsed", [](const UserRecord& r) { return std::to_string(r.Elapsed.GetSigned()); }},
    {"ScreenLength", [](const UserRecord& r) { return std::to_string(r.ScreenLength.Get()); }},
    {"LastPwdChange", [](const UserRecord& r) { return std::to_string(r.LastPwdChange); }},
    {"Attribute2", [](const UserRecord& r) { return std::to_string(r.Attribute2); }},
    {"Reserved2", [](const UserRecord& r) { return Hex(r.Reserved2, 6); }},
};

}  // namespace

UserRecord MakeUser(const UserFields& f) {
    UserRecord r;
    // RecordBytes later copies the object as it lies in memory, so it is zeroed as a whole first;
    // a byte that no assignment below reaches is then 0 and not leftover stack content.
    std::memset(&r, 0, sizeof r);
    SetText(r.Name, f.name, f.textFill);
    SetText(r.Location, f.location, f.textFill);
    SetText(r.Password, f.password, f.textFill);
    SetText(r.BusinessPhone, f.businessPhone, f.textFill);
    SetText(r.HomePhone, f.homePhone, f.textFill);
    SetText(r.LastTime, f.lastTime, f.textFill);
    SetText(r.LastDate, f.lastDate, f.textFill);
    r.Attribute = f.attribute;
    std::memcpy(r.Flags, f.flags.data(), 4);
    r.Credit.Set(f.credit);
    r.Pending.Set(f.pending);
    std::memcpy(r.Reserved1, f.reserved1.data(), 4);
    r.Security.Set(f.security);
    r.TimesCalled.Set(f.timesCalled);
    r.Uploads.Set(f.uploads);
    r.Downloads.Set(f.downloads);
    r.UploadsK.Set(f.uploadsK);
    r.DownloadsK.Set(f.downloadsK);
    // The cast keeps the bit pattern of a negative value: -1 goes in as 65535, and the field table
    // reads it back through GetSigned.
    r.TodayK.Set(static_cast<std::uint16_t>(f.todayK));
    r.Elapsed.Set(static_cast<std::uint16_t>(f.elapsed));
    r.ScreenLength.Set(f.screenLength);
    r.LastPwdChange = f.lastPwdChange;
    r.Attribute2 = f.attribute2;
    std::memcpy(r.Reserved2, f.reserved2.data(), 6);
    return r;
}

std::string RecordBytes(const UserRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Bytes after the first record are ignored. The check uses kUserRecordSize but the copy uses
// sizeof, so the two must stay equal or the copy could run past the view.
UserRecord RecordFromBytes(std::string_view bytes) {
    if (bytes.size() < kUserRecordSize) Die("record needs 158 bytes");
    UserRecord r;
    std::memcpy(&r, bytes.data(), sizeof r);
    return r;
}

// The match is exact, including case: "Name" is found, "name" gives nullopt.
std::optional<std::string> UserFieldText(const UserRecord& record, std::string_view field) {
    for (const FieldReader& reader : kFieldReaders)
        if (field == reader.name) return reader.read(record);
    return std::nullopt;
}

std::string UserFieldNames() {
    std::string names;
    for (const FieldReader& reader : kFieldReaders) {
        if (!names.empty()) names += ' ';
        names += reader.name;
    }
    return names;
}

// Binary mode keeps every byte as stored. An empty file gives an empty string; one that cannot be
// opened ends the run.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Die("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check flushes the buffer, so a write that fails only at that point is
    // caught too. A failed open also shows up there, as the stream stays in its failed state.
    out.close();
    if (!out) Die("cannot write " + path);
}

// With the error_code overload a failed lookup does not throw but counts as "not there".
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

void WriteUsersBbs(const std::string& path, const std::vector<UserRecord>& users,
                   std::size_t partialBytes) {
    std::string bytes;
    for (const UserRecord& user : users) bytes += RecordBytes(user);
    // A full 158 bytes would make the tail a record of its own. The check comes before the write,
    // so a bad count leaves no file behind.
    if (partialBytes >= kUserRecordSize) Die("a partial record is shorter than 158 bytes");
    // The tail is the start of a real-looking record, so a door that read it
    // as one would show a name.
    bytes += RecordBytes(MakeUser({.name = "PARTIAL TAIL", .textFill = 0x5A}))
                 .substr(0, partialBytes);
    WriteFileBytes(path, bytes);
}

// Steps by whole records while one still fits. Two records and a 10-byte tail make 326 bytes: the
// loop takes offsets 0 and 158, then stops at 316 because 474 is past the end.
std::vector<UserRecord> ReadUsersBbs(const std::string& path) {
    std::string bytes = ReadFileBytes(path);
    std::vector<UserRecord> users;
    for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize)
        users.push_back(RecordFromBytes(std::string_view(bytes).substr(at, kUserRecordSize)));
    return users;
}

std::string ConfigRaBytes(const ConfigFields& f) {
    const std::size_t kSystemPathOffset = 995;
    std::string bytes(f.size, static_cast<char>(f.filler));
    if (f.systemPath.size() > 255) Die("SystemPath holds at most 255 characters");
    // Counts the length byte as well as the text: a path of 10 characters needs a size of at least
    // 995 + 1 + 10 = 1006.
    if (kSystemPathOffset + 1 + f.systemPath.size() > bytes.size())
        Die("Config.Ra too short for its SystemPath");
    // An override changes this byte alone. With a path of 5 characters and lengthByte 200, the
    // byte says 200 while the text is still 5 characters with filler after it.
    bytes[kSystemPathOffset] =
        static_cast<char>(f.lengthByte ? *f.lengthByte : f.systemPath.size());
    // Replaces as many bytes as it inserts, so the record keeps its size.
    bytes.replace(kSystemPathOffset + 1, f.systemPath.size(), f.systemPath);
    return bytes;
}

void WriteConfigRa(const std::string& path, const ConfigFields& fields) {
    WriteFileBytes(path, ConfigRaBytes(fields));
}

std::string ExitInfoBytes(const ExitInfoFields& f) {
    // Built at full length first, so that both words fit whatever size was asked for. The resize
    // then cuts or pads: 300 drops the security word at 373, and 500 adds 24 filler bytes.
    std::string bytes(476, static_cast<char>(f.filler));
    PutLe16(bytes, 0, f.firstWord);
    PutLe16(bytes, 373, f.callerSecurity);
    bytes.resize(f.size, static_cast<char>(f.filler));
    return bytes;
}

void WriteExitInfo(const std::string& path, const ExitInfoFields& fields) {
    WriteFileBytes(path, ExitInfoBytes(fields));
}

TempFolder::TempFolder(const std::string& parent) {
    const std::filesystem::path in = parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    std::string pattern = (in / "kivra-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and pattern holds
    // the real folder name afterwards. The parent folder must already exist.
    if (!mkdtemp(pattern.data())) Die("mkdtemp failed");
    dir = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // A test may have made a file read-only to refuse an open; removal of
    // the folder's entries needs only the folder's own permission.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    // The error_code overloads keep exceptions out of the destructor; if removal fails, the folder
    // is left behind without a message.
    std::filesystem::remove_all(dir, ec);
}

std::string TempFolder::Path(std::string_view name) const {
    return dir + "/" + std::string(name);
}

// The folder is made in the initializer list, before the body asks for paths inside it. Being a
// member, it is removed together with this object.
BbsFolder::BbsFolder(const BbsSpec& spec) : folder(spec.parent) {
    // Only an unset systemPath gets the default. One that is set but empty is written as it is,
    // with a length byte of 0.
    if (spec.writeConfig)
        WriteConfigRa(Path("Config.Ra"),
                      {.systemPath = spec.systemPath ? *spec.systemPath : Dir() + "/",
                       .filler = spec.configFiller});
    if (spec.writeUsers) WriteUsersBbs(UsersPath(), spec.users, spec.usersPartialBytes);
    if (spec.exitInfo) WriteExitInfo(Path("ExitInfo.Bbs"), *spec.exitInfo);
}

}  // namespace Fixtures
