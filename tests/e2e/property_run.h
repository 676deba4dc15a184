// Random runs of the real door, for the property tests: a random Users.Bbs
// and caller, a random series of commands sent by the caller (edits,
// switches, flag sets, moves, jumps, new users, searches, reports, macros,
// the info file, the privacy toggle, keys that do nothing), each sent once
// the door waits at its command prompt, and "Q" at the end. Beside the door
// a model keeps what Users.Bbs must hold: the record on the form with its
// edits, written back to its place by every command that writes back, and
// every other record as it was, or as a second writer changed it between
// two commands. The second writer plays a BBS node: it changes other
// records and fields of the very record on the form, appends users,
// truncates and packs the file. The model writes back as the door must
// beside a live BBS: only the fields the sysop changed since the record was
// read, over the record as the file holds it, and only where the same user
// still is (a command refused for a gone user is given again, and then goes
// on without writing); new users at the end as it is then. Which record a
// move lands on is read from the caller's screen ("User n") and checked
// against the model: one the caller may see, holding the name the model
// holds for that place.
//
// A run is given by its seed; the tests print it, and KIVRA_PROPERTY_SEED
// repeats one run. KIVRA_PROPERTY_RUNS and KIVRA_PROPERTY_COMMANDS make
// the runs more and longer.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "door/console/convert.h"
#include "door/record/user_fields.h"
#include "tests/e2e/door_session.h"
#include "tests/e2e/extras_door.h"

namespace PropertyRun {

using Bytes = std::string;   // one record's 158 bytes

inline long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 0) : fallback;
}

struct Rng {
    std::mt19937_64 engine;
    explicit Rng(std::uint64_t seed) : engine(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }
    template <typename T>
    const T& Pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(Int(0, static_cast<int>(v.size()) - 1))]; }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Int(0, 255)); }
};

// Printable characters a caller can type into a text: "[" starts a special
// key and never arrives as text.
inline char TypableChar(Rng& rng) {
    for (;;) {
        char c = static_cast<char>(rng.Int(32, 126));
        if (c != '[') return c;
    }
}

inline std::string TypableText(Rng& rng, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += TypableChar(rng);
    if (!s.empty() && s.back() == ' ') s.back() = 'x';
    return s;
}

struct TextField {
    char key;
    std::size_t offset;
    int capacity;
};
inline const std::vector<TextField> kTextFields = {
    {'N', 0, 35}, {'L', 36, 25}, {'P', 62, 15}, {'B', 78, 12}, {'H', 91, 12}};

struct NumberField {
    char key;
    std::size_t offset;
    enum Kind { Word, Int, Byte, Security } kind;
};
inline const std::vector<NumberField> kNumberFields = {
    {'Z', 148, NumberField::Word}, {'U', 136, NumberField::Word}, {'D', 138, NumberField::Word},
    {'C', 124, NumberField::Word}, {'A', 134, NumberField::Word}, {'I', 140, NumberField::Word},
    {'J', 142, NumberField::Word}, {'O', 126, NumberField::Word}, {'T', 144, NumberField::Int},
    {'E', 146, NumberField::Int},  {'V', 150, NumberField::Byte}, {'S', 132, NumberField::Security}};

inline std::uint16_t Get16(const Bytes& r, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(r[at]) |
                                      (static_cast<std::uint8_t>(r[at + 1]) << 8));
}
inline void Set16(Bytes& r, std::size_t at, std::uint16_t v) {
    r[at] = static_cast<char>(v & 0xFF);
    r[at + 1] = static_cast<char>(v >> 8);
}
inline std::uint16_t Security(const Bytes& r) { return Get16(r, 132); }
inline std::string NameOf(const Bytes& r) {
    std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(r[0]), 35);
    return r.substr(1, n);
}
inline void SetText(Bytes& r, std::size_t offset, const std::string& text) {
    r[offset] = static_cast<char>(text.size());
    r.replace(offset + 1, text.size(), text);
}
// A text as the door's editor stores it: blanks behind it up to the width.
inline void SetTextPadded(Bytes& r, const TextField& f, const std::string& text) {
    r.replace(f.offset + 1, static_cast<std::size_t>(f.capacity), static_cast<std::size_t>(f.capacity), ' ');
    SetText(r, f.offset, text);
}

// A record of random bytes everywhere, its texts random typable text of
// valid lengths (the fuzz targets take care of damaged ones).
inline Bytes RandomRecord(Rng& rng, std::uint16_t security) {
    Bytes r(158, '\0');
    for (char& c : r) c = static_cast<char>(rng.Byte());
    for (const TextField& f : kTextFields) SetText(r, f.offset, TypableText(rng, rng.Int(0, f.capacity)));
    SetText(r, 104, "1" + std::to_string(rng.Int(0, 9)) + ":" + std::to_string(rng.Int(10, 59)));
    char date[9];
    std::snprintf(date, sizeof date, "%02d-%02d-%02d", rng.Int(1, 12), rng.Int(1, 28), rng.Int(0, 99));
    SetText(r, 110, date);
    Set16(r, 132, security);
    return r;
}

inline const char kMacroFile[] =
    "MACRONAME Boost\r\nSECURITY 50\r\nNETMAILCREDIT 777\r\nFLAGS C XOXO-X-O\r\n"
    "NOKILL    ON\r\nIGNOREDL OFF\r\nMACRONAME Nothing\r\n";

// What the macro Boost does to a record.
inline void ApplyBoost(Bytes& r, std::uint16_t caller) {
    Set16(r, 132, std::min<std::uint16_t>(50, caller));
    Set16(r, 124, 777);
    std::uint8_t f = static_cast<std::uint8_t>(r[122]);
    f = static_cast<std::uint8_t>((f | 0x01 | 0x04 | 0x20) & ~(0x10 | 0x40));
    f ^= 0x02 | 0x08 | 0x80;
    r[122] = static_cast<char>(f);
    r[119] = static_cast<char>((static_cast<std::uint8_t>(r[119]) | 16) & ~32);
}

// The fields of the record as the door merges them: offset, size, and for
// a byte of switches the bit that is one field.
struct MergeField {
    std::size_t offset, size;
    std::uint8_t mask;
};
inline const std::vector<MergeField> kMergeFields = [] {
    std::vector<MergeField> fields = {{0, 36, 0},  {36, 26, 0}, {62, 16, 0}, {78, 13, 0},
                                      {91, 13, 0}, {104, 6, 0}, {110, 9, 0}};
    for (int bit = 0; bit < 8; ++bit) fields.push_back({119, 1, static_cast<std::uint8_t>(1 << bit)});
    for (std::size_t set = 0; set < 4; ++set) fields.push_back({120 + set, 1, 0});
    for (std::size_t at : {124, 126, 132, 134, 136, 138, 140, 142, 144, 146, 148}) fields.push_back({at, 2, 0});
    fields.push_back({150, 1, 0});
    fields.push_back({151, 1, 1});   // HotKeyMode; the other bits are the BBS's
    return fields;
}();

// A text's value is its length (one above its room read as the room) and
// its characters within it; the bytes past the length are no part of it.
inline std::string TextValue(const MergeField& f, const Bytes& r) {
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(r[f.offset]), f.size - 1);
    return r.substr(f.offset + 1, length);
}
inline bool IsText(const MergeField& f) { return f.offset < 119; }
inline bool Differs(const MergeField& f, const Bytes& a, const Bytes& b) {
    if (f.mask) return ((a[f.offset] ^ b[f.offset]) & f.mask) != 0;
    if (IsText(f)) return TextValue(f, a) != TextValue(f, b);
    return a.compare(f.offset, f.size, b, f.offset, f.size) != 0;
}
inline void CopyField(const MergeField& f, Bytes& to, const Bytes& from) {
    if (f.mask)
        to[f.offset] = static_cast<char>((to[f.offset] & ~f.mask) | (from[f.offset] & f.mask));
    else
        to.replace(f.offset, f.size, from, f.offset, f.size);
}

// The state the model keeps beside the door.
struct Model {
    std::vector<Bytes> file;     // Users.Bbs as it must be
    std::int32_t current = 0;    // the record on the form
    Bytes onForm;                // its bytes, edits included
    Bytes asRead;                // as the door read it: the base of its merge
    bool inFile = true;          // false: a new user not yet appended
    std::uint16_t caller = 0;

    std::int32_t Size() const { return static_cast<std::int32_t>(file.size()); }
    void Load(std::int32_t n) {
        current = n;
        onForm = asRead = file[static_cast<std::size_t>(n)];
        inFile = true;
    }
    void NewUser() {
        current = Size();
        onForm = asRead = Fixtures::RecordBytes(NewUserTemplate());
        inFile = false;
    }
    bool UntouchedNewUser() const {
        const Bytes blank = Fixtures::RecordBytes(NewUserTemplate());
        if (inFile) return false;
        for (const MergeField& f : kMergeFields)
            if (Differs(f, onForm, blank)) return false;
        return true;
    }
    // The user on the form no longer at its number: the door writes nothing.
    bool Gone() const {
        return inFile && (current >= Size() || NameOf(file[static_cast<std::size_t>(current)]) != NameOf(asRead));
    }
    // The form holds a value the record as read does not, in some field.
    bool Edited() const {
        UserRecord form, read;
        std::memcpy(&form, onForm.data(), sizeof form);
        std::memcpy(&read, asRead.data(), sizeof read);
        return AnyFieldDiffers(form, read);
    }
    void WriteBack() {
        if (!inFile) {
            file.push_back(onForm);
            current = Size() - 1;
            asRead = onForm;
            inFile = true;
            return;
        }
        Bytes& disk = file[static_cast<std::size_t>(current)];
        for (const MergeField& f : kMergeFields)
            if (Differs(f, onForm, asRead) && Differs(f, onForm, disk)) CopyField(f, disk, onForm);
        for (const MergeField& f : kMergeFields) CopyField(f, asRead, onForm);
    }
};

// What a command does to the model: whether it writes the record back
// first, whether the door may land elsewhere (read from the screen), and
// its edit of the record on the form.
struct Command {
    std::string label;
    std::string keys;
    bool writesBack = false;
    bool moves = false;
    bool newUser = false;
    bool report = false;
    std::function<void(Model&)> edit{};
    // After its write-back the door keeps the record on the form, loading
    // none ("$" and "R" without items, "G" past the end).
    std::function<bool(const Model&)> keepsForm{};
};

// The bytes of the command key alone, without what it asks for.
inline std::string KeyOf(const std::string& keys) { return keys.substr(0, keys[0] == '[' ? 2 : 1); }

inline std::string Padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

inline Command TextEdit(Rng& rng) {
    const TextField& f = rng.Pick(kTextFields);
    const std::string value = TypableText(rng, rng.Int(1, f.capacity));
    return {std::string(1, f.key) + " " + value, std::string(1, f.key) + Padded(value, static_cast<std::size_t>(f.capacity)),
            false, false, false, false,
            [f, value](Model& m) { SetTextPadded(m.onForm, f, value); }};
}

// A signed field is edited in five places, or six when its value needs
// them: the typed value fills the field and so ends the edit.
inline Command NumberEdit(Rng& rng, const Model& m) {
    const NumberField& f = rng.Pick(kNumberFields);
    std::string typed;
    std::uint16_t stored = 0;
    bool security = false;
    switch (f.kind) {
        case NumberField::Word: {
            int v = rng.Int(0, 99999);
            typed = Padded(std::to_string(v), 5);
            stored = static_cast<std::uint16_t>(v & 0xFFFF);
            break;
        }
        case NumberField::Int: {
            const auto now = static_cast<std::int16_t>(Get16(m.onForm, f.offset));
            const std::size_t width = std::max<std::size_t>(5, std::to_string(now).size());
            int v = rng.Int(width == 6 ? -32768 : -9999, 32767);
            typed = Padded(std::to_string(v), width);
            stored = static_cast<std::uint16_t>(v & 0xFFFF);
            break;
        }
        case NumberField::Byte: {
            int v = rng.Int(0, 999);
            typed = Padded(std::to_string(v), 3);
            stored = static_cast<std::uint16_t>(v & 0xFF);
            break;
        }
        case NumberField::Security: {
            // No blank can be typed here: five digits, leading zeros.
            int v = rng.Int(0, 99999);
            char digits[6];
            std::snprintf(digits, sizeof digits, "%05d", v);
            typed = digits;
            stored = static_cast<std::uint16_t>(v & 0xFFFF);
            security = true;
            break;
        }
    }
    const bool byte = f.kind == NumberField::Byte;
    return {std::string(1, f.key) + " " + typed, std::string(1, f.key) + typed, false, false, false, false,
            [f, stored, security, byte](Model& m) {
                std::uint16_t v = security ? std::min(stored, m.caller) : stored;
                if (byte)
                    m.onForm[f.offset] = static_cast<char>(v);
                else
                    Set16(m.onForm, f.offset, v);
            }};
}

inline Command SwitchToggle(Rng& rng) {
    const int key = rng.Int(0, 8);
    return {"switch " + std::to_string(key), std::to_string(key), false, false, false, false,
            [key](Model& m) {
                if (key == 8)
                    m.onForm[151] = static_cast<char>(m.onForm[151] ^ 1);
                else
                    m.onForm[119] = static_cast<char>(m.onForm[119] ^ (1 << key));
            }};
}

inline Command FlagEdit(Rng& rng) {
    const int set = rng.Int(0, 3);
    const char letter = static_cast<char>((rng.Chance(50) ? 'A' : 'a') + set);
    std::string text;
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = "X-x"[rng.Int(0, 2)];
        text += c;
        if (c != '-') byte = static_cast<std::uint8_t>(byte | (1 << i));
    }
    return {"flags " + std::string(1, letter) + " " + text, std::string("F") + letter + text,
            false, false, false, false,
            [set, byte](Model& m) { m.onForm[120 + set] = static_cast<char>(byte); }};
}

// Search items as the caller types them at "SearchItem n: ", then "Q".
inline std::string SearchItems(Rng& rng) {
    std::string keys;
    const int items = rng.Int(0, 3);
    for (int i = 0; i < items; ++i) {
        switch (rng.Int(0, 4)) {
            case 0: {
                keys += "ACDEIJOSTUVZ"[rng.Int(0, 11)];
                keys += Padded(std::to_string(rng.Int(0, 65535)), 5);
                keys += "<=>"[rng.Int(0, 2)];
                break;
            }
            case 1:
                keys += "BHLNP"[rng.Int(0, 4)];
                keys += TypableText(rng, rng.Int(0, 3)) + "\r";
                break;
            case 2:
                keys += static_cast<char>('0' + rng.Int(0, 8));
                keys += static_cast<char>('1' + rng.Int(0, 1));
                break;
            case 3: {
                const int choice = rng.Int(1, 4);
                keys += "*" + std::to_string(choice);
                for (int d = 0; d < (choice == 4 ? 2 : 1); ++d) {
                    char date[9];
                    std::snprintf(date, sizeof date, "%02d-%02d-%02d", rng.Int(1, 12), rng.Int(1, 28),
                                  rng.Int(0, 99));
                    keys += date;
                }
                break;
            }
            case 4: {
                keys += "F";
                keys += "ABCD"[rng.Int(0, 3)];
                for (int b = 0; b < 8; ++b) keys += "X-"[rng.Int(0, 1)];
                keys += "AN"[rng.Int(0, 1)];
                break;
            }
        }
    }
    return keys + "Q";
}

inline std::string ReportColumns(Rng& rng) {
    std::string keys;
    const std::string codes = "*012345678ABCDEFHIJLNOPSTUVZ";
    const int columns = rng.Int(0, 6);
    for (int i = 0; i < columns; ++i) {
        const char c = codes[static_cast<std::size_t>(rng.Int(0, static_cast<int>(codes.size()) - 1))];
        keys += c;
        if (c == 'F') keys += "ABCD"[rng.Int(0, 3)];
    }
    return keys + "Q";
}

// The text columns, for the report tests that look for every text.
inline const char kAllTextColumns[] = "BHLPN*Q";

inline Command RandomCommand(Rng& rng, const Model& m) {
    const int kind = rng.Int(0, 99);
    if (kind < 16) return TextEdit(rng);
    if (kind < 30) return NumberEdit(rng, m);
    if (kind < 36) return SwitchToggle(rng);
    if (kind < 41) return FlagEdit(rng);
    if (kind < 47) return {">", rng.Chance(50) ? ">" : ".", true, true};
    if (kind < 53) return {"<", rng.Chance(50) ? "<" : ",", true, true};
    if (kind < 56) return {"Home", "[H", true, true};
    if (kind < 59) return {"End", "[K", true, true};
    if (kind < 64) {
        const int n = rng.Int(0, static_cast<int>(m.file.size()) + 1);
        return {"G " + std::to_string(n), "G" + Padded(std::to_string(n), 5), true, true, false, false, {},
                [n](const Model& mm) { return n > mm.Size() - 1; }};
    }
    if (kind < 68) return {"@", "@", false, true, true};
    if (kind < 76) {
        const std::string items = SearchItems(rng);
        return {"$ " + items, "$" + items, true, true, false, false, {},
                [items](const Model&) { return items == "Q"; }};
    }
    if (kind < 80) return {"%", "%", true, true};
    if (kind < 85) {
        const std::string items = SearchItems(rng);
        const std::string columns = rng.Chance(30) ? std::string(kAllTextColumns) : ReportColumns(rng);
        return {"R " + items + " " + columns, "R" + items + columns, true, true, false, true, {},
                [items](const Model&) { return items == "Q"; }};
    }
    if (kind < 90) {
        const std::string name = rng.Pick(std::vector<std::string>{"Boost", "boost", "Nothing", "", "x"});
        const bool boost = name == "Boost" || name == "boost";
        return {"M " + name, "M" + name + "\r", false, false, false, false,
                [boost](Model& mm) {
                    if (boost) ApplyBoost(mm.onForm, mm.caller);
                }};
    }
    // The info file waits for a key when it shows an entry; without one the
    // blank is swallowed at the command prompt.
    if (kind < 94) return {"X", "X ", false, false};
    return {"junk", rng.Pick(std::vector<std::string>{"?", "*", "K", "W", "9", "\x1b", "\x7f", "\x01"}),
            false, false};
}

struct Options {
    bool writer = true;            // a second writer between the commands
    int hiddenPercent = 30;        // records above the caller's level
    bool markHidden = false;       // their texts carry kMarker
    std::function<void(const std::string&)> afterReport{};   // Report.txt after each "R"
};

// Texts of records above the caller's level in the leak tests: a "[" that
// no caller's echo can produce, and letters a search might look for.
inline const char kMarker[] = "Z[Q";

inline void MarkHidden(Bytes& r, int index) {
    const std::string tag = std::string(kMarker) + std::to_string(index);
    for (const TextField& f : kTextFields)
        SetText(r, f.offset, (tag + f.key).substr(0, static_cast<std::size_t>(f.capacity)));
    SetText(r, 104, tag.substr(0, 5));
    SetText(r, 110, (tag + "DATE").substr(0, 8));
}

struct Outcome {
    std::vector<std::string> log;   // the commands, for the failure message
    Model model;
    std::string usersAtEnd;
    std::string localBytes, lineBytes;
};

inline std::string LogText(const Outcome& o) {
    std::string text;
    for (const std::string& l : o.log) text += "  " + E2e::EscapeBytes(l) + "\n";
    return text;
}

// The second writer, a BBS node between two of the door's commands: it
// changes a few bytes of another record, or fields of the very record on
// the form (a log-off), appends a user, cuts users off the end, or packs
// users out of the middle. The file is written whole as the model has it
// (the door waits at its prompt meanwhile); a change that would leave no
// record the caller may see is not made, as the door would then end.
inline void WriteBeside(Rng& rng, const std::string& usersPath, Model& m, const Options& options,
                        std::vector<std::string>& log) {
    std::vector<Bytes> next = m.file;
    std::string what;
    const int kind = rng.Int(0, 99);
    const std::size_t onForm = static_cast<std::size_t>(m.current);
    const bool formInFile = m.inFile && m.current < m.Size();
    if (kind < 40 || (kind < 60 && !formInFile)) {
        std::vector<std::size_t> others;
        for (std::size_t k = 0; k < next.size(); ++k)
            if (!(m.inFile && k == onForm)) others.push_back(k);
        if (others.empty()) return;
        const std::size_t k = rng.Pick(others);
        Bytes& r = next[k];
        if (rng.Chance(50)) {
            const TextField& f = rng.Pick(kTextFields);
            SetText(r, f.offset, TypableText(rng, rng.Int(0, f.capacity)));
        } else {
            const std::size_t at = static_cast<std::size_t>(rng.Int(119, 157));
            const std::size_t n = static_cast<std::size_t>(rng.Int(1, static_cast<int>(158 - at)));
            for (std::size_t i = 0; i < n; ++i) r[at + i] = static_cast<char>(rng.Byte());
        }
        what = "record " + std::to_string(k) + " changed";
    } else if (kind < 60) {
        // A log-off of the user on the form; now and then his name too, so
        // that the door finds another user at his place.
        Bytes& r = next[onForm];
        r[134] = static_cast<char>(rng.Byte());
        SetText(r, 110, "12-24-" + std::to_string(rng.Int(10, 99)));
        for (int i = rng.Int(0, 3); i > 0; --i) {
            const MergeField& f = rng.Pick(kMergeFields);
            if (f.offset == 0 && !rng.Chance(20)) continue;
            if (f.offset == 132) continue;   // his level stays
            if (f.mask)
                r[f.offset] = static_cast<char>(r[f.offset] ^ f.mask);
            else if (f.size > 2)
                SetText(r, f.offset, TypableText(rng, rng.Int(0, static_cast<int>(std::min<std::size_t>(f.size - 1, 8)))));
            else
                for (std::size_t b = 0; b < f.size; ++b) r[f.offset + b] = static_cast<char>(rng.Byte());
        }
        what = "the record on the form, " + std::to_string(m.current) + ", changed";
    } else if (kind < 75) {
        const bool hidden = m.caller < 65535 && rng.Chance(options.hiddenPercent);
        const std::uint16_t security = hidden ? static_cast<std::uint16_t>(rng.Int(m.caller + 1, 65535))
                                              : static_cast<std::uint16_t>(rng.Int(0, m.caller));
        Bytes r = RandomRecord(rng, security);
        if (hidden && options.markHidden) MarkHidden(r, static_cast<int>(next.size()));
        next.push_back(r);
        what = "user " + std::to_string(next.size() - 1) + " appended";
    } else if (kind < 85) {
        const int cut = rng.Int(1, std::min(3, static_cast<int>(next.size())));
        next.resize(next.size() - static_cast<std::size_t>(cut));
        what = std::to_string(cut) + " users cut off the end";
    } else {
        std::vector<Bytes> packed;
        std::string gone;
        for (std::size_t k = 0; k < next.size(); ++k) {
            if (rng.Chance(30))
                gone += " " + std::to_string(k);
            else
                packed.push_back(next[k]);
        }
        next = packed;
        what = "packed, users" + (gone.empty() ? std::string(" none") : gone) + " taken out";
    }
    bool anyPermitted = false;
    for (const Bytes& r : next) anyPermitted = anyPermitted || Security(r) <= m.caller;
    if (!anyPermitted) return;
    m.file = next;
    std::string bytes;
    for (const Bytes& r : next) bytes += r;
    const int fd = open(usersPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(bytes.size())), 0);
    close(fd);
    log.push_back("(writer: " + what + "; " + std::to_string(next.size()) + " records)");
}

inline int RecordOnScreen(E2e::Session& s) {
    std::string text = E2e::ScreenText(E2e::SessionScreen(s, E2e::Side::Line), 61, 18, 5);
    return std::atoi(text.c_str());
}

// One run: builds the BBS, drives the door, checks each landing against
// the model, ends with "Q". Failures are reported with the seed and log.
inline Outcome Run(std::uint64_t seed, int commands, const Options& options) {
    Outcome out;
    Rng rng(seed);
    Model& m = out.model;
    m.caller = static_cast<std::uint16_t>(rng.Int(1, 65535));
    const int count = rng.Int(1, 9);
    std::vector<UserRecord> users;
    for (int i = 0; i < count; ++i) {
        const bool hidden = m.caller < 65535 && rng.Chance(options.hiddenPercent);
        const std::uint16_t security = hidden ? static_cast<std::uint16_t>(rng.Int(m.caller + 1, 65535))
                                              : static_cast<std::uint16_t>(rng.Int(0, m.caller));
        Bytes r = RandomRecord(rng, security);
        if (hidden && options.markHidden) MarkHidden(r, i);
        m.file.push_back(r);
    }
    // At least one record the caller may see.
    const std::size_t visible = static_cast<std::size_t>(rng.Int(0, count - 1));
    if (Security(m.file[visible]) > m.caller) {
        m.file[visible] = RandomRecord(rng, static_cast<std::uint16_t>(rng.Int(0, m.caller)));
    }
    for (const Bytes& r : m.file) users.push_back(Fixtures::RecordFromBytes(r));

    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller(m.caller)});
    // One copy of the door for the runs of this process, naming a macro
    // file and an info file beside it; the info file is this run's.
    static Fixtures::TempFolder shared;
    static std::string door;
    if (door.empty()) {
        Fixtures::WriteFileBytes(shared.Path("macros.txt"), kMacroFile);
        door = ExtrasE2e::PatchedDoor(bbs, shared.Path("info.txt"), shared.Path("macros.txt"));
        const std::string kept = shared.Path("Kivra.exe");
        Fixtures::WriteFileBytes(kept, Fixtures::ReadFileBytes(door));
        chmod(kept.c_str(), 0755);
        door = kept;
    }
    std::string info;
    for (const Bytes& r : m.file)
        if (Security(r) <= m.caller) info += "*" + NameOf(r) + "\r\nnotes\r\n";
    Fixtures::WriteFileBytes(shared.Path("info.txt"), info);
    E2e::Session s;
    s.timeoutMs = 10000;
    if (!DoorE2e::StartRemote(s, bbs, {.args = {"1"}, .program = door})) return out;
    if (!E2e::RunScript(s, "expect line $prompt\n")) return out;

    auto land = [&](const char* what) {
        m.current = RecordOnScreen(s);
        if (m.current < 0 || m.current > static_cast<std::int32_t>(m.file.size())) {
            ADD_FAILURE() << what << ": the form shows record " << m.current << "\n" << LogText(out);
            return false;
        }
        if (m.current == static_cast<std::int32_t>(m.file.size())) {
            ADD_FAILURE() << what << ": the form shows a record past the end\n" << LogText(out);
            return false;
        }
        m.Load(m.current);
        if (Security(m.onForm) > m.caller) {
            ADD_FAILURE() << what << ": the form shows record " << m.current
                          << ", above the caller's level\n" << LogText(out);
            return false;
        }
        const std::string shown = E2e::ScreenText(E2e::SessionScreen(s, E2e::Side::Line), 9, 5, 35);
        if (shown != Padded(NameOf(m.onForm), 35)) {
            ADD_FAILURE() << what << ": record " << m.current << " shows the name \"" << shown
                          << "\", the file holds \"" << NameOf(m.onForm) << "\"\n" << LogText(out);
            return false;
        }
        return true;
    };
    if (!land("start-up")) return out;
    out.log.push_back("(start on record " + std::to_string(m.current) + ", caller " +
                      std::to_string(m.caller) + ", " + std::to_string(count) + " records)");

    for (int i = 0; i < commands; ++i) {
        if (options.writer && rng.Chance(50)) {
            WriteBeside(rng, bbs.UsersPath(), m, options, out.log);
            if (testing::Test::HasFatalFailure()) return out;
        }
        Command c = RandomCommand(rng, m);
        out.log.push_back(c.label);
        // "@" drops a new record nobody touched; every other record on the
        // form is written back first, unless its user is gone: the key is
        // then refused, and given again goes on without writing.
        const bool writes = c.writesBack || (c.newUser && !m.UntouchedNewUser());
        const bool refused = writes && m.Gone();
        if (refused) {
            s.names["key"] = KeyOf(c.keys);
            if (!E2e::RunScript(s, "line $key\nexpect line \"This user has left\"\nexpect line $prompt\n")) {
                ADD_FAILURE() << "the door did not refuse the write-back of a gone user\n" << LogText(out);
                return out;
            }
            out.log.push_back("(refused: the user on the form is gone; the key again)");
        }
        s.names["command"] = c.keys;
        if (!E2e::RunScript(s, "line $command\nexpect line $prompt\n")) {
            ADD_FAILURE() << "the door did not come back to its prompt\n" << LogText(out);
            return out;
        }
        if (writes && !refused) m.WriteBack();
        if (c.edit) c.edit(m);
        if (c.newUser) {
            m.NewUser();
            if (RecordOnScreen(s) != m.current) {
                ADD_FAILURE() << "@ shows record " << RecordOnScreen(s) << "\n" << LogText(out);
                return out;
            }
        } else if (c.moves && !(c.keepsForm && c.keepsForm(m)) && !land(c.label.c_str())) {
            return out;
        }
        if (c.report && options.afterReport)
            options.afterReport(Fixtures::ReadFileBytes(bbs.Path("Report.txt")));
    }
    out.log.push_back("Q");
    // Q again after a gone user's refusal ends the door: with status 7 when
    // it drops an edit.
    std::string end = "expect exit 0\n";
    if (m.Gone()) {
        if (!E2e::RunScript(s, "line \"q\"\nexpect line \"This user has left\"\nexpect line $prompt\n")) {
            ADD_FAILURE() << "the door did not refuse the write-back of a gone user\n" << LogText(out);
            return out;
        }
        out.log.push_back("(refused: the user on the form is gone; q again)");
        if (m.Edited()) end = "expect exit 7\n";
    } else {
        m.WriteBack();
    }
    if (!E2e::RunScript(s, "line \"q\"\n" + end)) {
        ADD_FAILURE() << LogText(out);
        return out;
    }
    out.usersAtEnd = bbs.UsersBytes();
    out.localBytes = s.process.localBytes;
    out.lineBytes = s.process.lineBytes;
    return out;
}

// The seeds of this run of the tests: one given, or a fresh series.
inline std::vector<std::uint64_t> Seeds(int defaultRuns) {
    const long given = EnvNumber("KIVRA_PROPERTY_SEED", 0);
    if (given != 0) return {static_cast<std::uint64_t>(given)};
    std::random_device device;
    std::uint64_t first = (static_cast<std::uint64_t>(device()) << 16) ^ device();
    first &= 0x7FFFFFFF;
    std::vector<std::uint64_t> seeds;
    const long runs = EnvNumber("KIVRA_PROPERTY_RUNS", defaultRuns);
    for (long i = 0; i < runs; ++i) seeds.push_back(first + static_cast<std::uint64_t>(i));
    return seeds;
}

}  // namespace PropertyRun
