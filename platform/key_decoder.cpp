// Key decoding, and the local console's table. The sequences terminals send
// for their special keys stand in a table; a CSI or SS3 sequence that is no
// row of it is read by the grammar of escape sequences only to know where
// it ends, so an unknown key is swallowed whole instead of leaking its tail
// as typed characters. ESC followed by any other byte is never taken as one
// key (the Alt chord of some terminals): the ESC is a key of its own and the
// byte the next key, so a quick ESC and a letter both count.
#include "platform/key_decoder.h"

namespace Platform {

namespace {

constexpr char kEsc = 0x1b;

// clang-format off
const KeySequence kKeySequences[] = {
    // Arrow keys, in normal and in application cursor mode.
    {"\x1b[A", kScanUp}, {"\x1b[B", kScanDown}, {"\x1b[C", kScanRight}, {"\x1b[D", kScanLeft},
    {"\x1bOA", kScanUp}, {"\x1bOB", kScanDown}, {"\x1bOC", kScanRight}, {"\x1bOD", kScanLeft},

    // Home and End: xterm, application mode, VT220 and rxvt forms.
    {"\x1b[H", kScanHome}, {"\x1bOH", kScanHome}, {"\x1b[1~", kScanHome}, {"\x1b[7~", kScanHome},
    {"\x1b[F", kScanEnd}, {"\x1bOF", kScanEnd}, {"\x1b[4~", kScanEnd}, {"\x1b[8~", kScanEnd},

    // The editing keypad.
    {"\x1b[2~", kScanIns}, {"\x1b[3~", kScanDel},
    {"\x1b[5~", 0x49}, {"\x1b[6~", 0x51},   // PgUp, PgDn
    {"\x1b[Z", 0x0F},                       // Shift-Tab

    // Function keys: xterm, VT220/rxvt and the Linux console.
    {"\x1bOP", 0x3B}, {"\x1bOQ", 0x3C}, {"\x1bOR", 0x3D}, {"\x1bOS", 0x3E},
    {"\x1b[11~", 0x3B}, {"\x1b[12~", 0x3C}, {"\x1b[13~", 0x3D}, {"\x1b[14~", 0x3E},
    {"\x1b[15~", 0x3F}, {"\x1b[17~", 0x40}, {"\x1b[18~", 0x41}, {"\x1b[19~", 0x42},
    {"\x1b[20~", 0x43}, {"\x1b[21~", 0x44}, {"\x1b[23~", 0x85}, {"\x1b[24~", 0x86},
    {"\x1b[[A", 0x3B}, {"\x1b[[B", 0x3C}, {"\x1b[[C", 0x3D}, {"\x1b[[D", 0x3E},
    {"\x1b[[E", 0x3F},
};

// A caller's terminal: an ANSI-BBS terminal sends ESC [ K for End, a
// terminal of today the xterm, VT220 and rxvt forms. Only the keys a caller
// has a use for are named; every other whole sequence (the arrows up and
// down, function keys, keys with Shift or Ctrl, a late answer to a cursor
// position request) is one key with no meaning.
const KeySequence kCallerKeySequences[] = {
    // Left and Right, in normal and in application cursor mode.
    {"\x1b[D", kScanLeft}, {"\x1b[C", kScanRight}, {"\x1bOD", kScanLeft}, {"\x1bOC", kScanRight},

    // Home.
    {"\x1b[H", kScanHome}, {"\x1b[1~", kScanHome}, {"\x1b[7~", kScanHome}, {"\x1bOH", kScanHome},

    // End.
    {"\x1b[K", kScanEnd}, {"\x1b[F", kScanEnd}, {"\x1b[4~", kScanEnd}, {"\x1b[8~", kScanEnd},
    {"\x1bOF", kScanEnd},
};
// clang-format on

template <std::size_t n>
constexpr KeyTable TableOf(const KeySequence (&rows)[n], bool pcKeyboardBytes) {
    return {rows, n, pcKeyboardBytes};
}

}  // namespace

const KeyTable kConsoleKeys = TableOf(kKeySequences, true);
const KeyTable kCallerKeys = TableOf(kCallerKeySequences, false);

namespace {

// Longer than any key a terminal sends: taken as complete, so a stream of
// garbage cannot hold the keyboard.
constexpr std::size_t kMaxSequence = 32;

enum class Shape { Incomplete, Complete, Broken };

bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool IsPrintable(unsigned char c) { return c >= 0x20 && c <= 0x7e; }

// Where an escape sequence ends: CSI (ESC "[" parameters and intermediates
// then one final byte; the Linux console's ESC "[" "[" x) and SS3 (ESC "O"
// x). Anything else after ESC, and a control or 8-bit byte inside, means
// no terminal sent a key's sequence: the bytes were typed one by one.
Shape SequenceShape(std::string_view s) {
    if (s.size() < 2) return Shape::Incomplete;
    if (s.size() > kMaxSequence) return Shape::Complete;
    unsigned char kind = static_cast<unsigned char>(s[1]);
    if (kind == '[') {
        if (s.size() == 2) return Shape::Incomplete;
        if (s[2] == '[') {
            if (s.size() == 3) return Shape::Incomplete;
            return IsFinal(static_cast<unsigned char>(s[3])) ? Shape::Complete : Shape::Broken;
        }
        unsigned char last = static_cast<unsigned char>(s.back());
        if (last >= 0x20 && last <= 0x3f) return Shape::Incomplete;
        return IsFinal(last) ? Shape::Complete : Shape::Broken;
    }
    if (kind == 'O') {
        if (s.size() == 2) return Shape::Incomplete;
        return IsPrintable(static_cast<unsigned char>(s[2])) ? Shape::Complete : Shape::Broken;
    }
    return Shape::Broken;
}

void AddSpecial(std::string& keys, std::uint8_t scan) {
    keys += '\0';
    keys += static_cast<char>(scan);
}

// An ordinary byte, as the PC keyboard would give it where the table says
// so: Backspace and Enter as DOS knew them. The NUL of Ctrl-@ is always that
// key's extended code: a 0 is the start of a special key.
void AddPlain(const KeyTable& table, std::string& keys, unsigned char c) {
    if (c == 0)
        AddSpecial(keys, 0x03);
    else if (table.pcKeyboardBytes && c == 127)
        keys += '\b';
    else if (table.pcKeyboardBytes && c == '\n')
        keys += '\r';
    else
        keys += static_cast<char>(c);
}

void FeedByte(KeyDecoder& d, unsigned char c, long long nowMs, std::string& keys);

// The pending bytes were not a key's sequence: the ESC was a key of its
// own, and what followed it is typed input.
void TakeAsTyped(KeyDecoder& d, long long nowMs, std::string& keys) {
    std::string rest = d.pending.substr(1);
    d.pending.clear();
    keys += kEsc;
    for (char c : rest) FeedByte(d, static_cast<unsigned char>(c), nowMs, keys);
}

// Looks the pending bytes up in the table: a row they equal, or whether
// some row goes on from them.
const KeySequence* FindKey(const KeyTable& table, std::string_view pending, bool& isPrefix) {
    isPrefix = false;
    for (std::size_t i = 0; i < table.count; ++i) {
        const KeySequence& k = table.rows[i];
        std::string_view row(k.bytes);
        if (row == pending) return &k;
        if (row.size() > pending.size() && row.substr(0, pending.size()) == pending)
            isPrefix = true;
    }
    return nullptr;
}

void FeedByte(KeyDecoder& d, unsigned char c, long long nowMs, std::string& keys) {
    if (d.pending.empty()) {
        if (c == kEsc) {
            d.pending += kEsc;
            d.lastByteMs = nowMs;
        } else {
            AddPlain(*d.table, keys, c);
        }
        return;
    }
    d.pending += static_cast<char>(c);
    d.lastByteMs = nowMs;
    bool isPrefix = false;
    if (const KeySequence* k = FindKey(*d.table, d.pending, isPrefix)) {
        d.pending.clear();
        AddSpecial(keys, k->scan);
        return;
    }
    if (isPrefix) return;
    switch (SequenceShape(d.pending)) {
        case Shape::Incomplete: return;
        case Shape::Complete:
            d.pending.clear();
            AddSpecial(keys, kScanNoMeaning);
            return;
        case Shape::Broken: TakeAsTyped(d, nowMs, keys); return;
    }
}

}  // namespace

void KeyDecoderFeed(KeyDecoder& decoder, std::string_view bytes, long long nowMs,
                    std::string& keys) {
    // A pending sequence that waited too long before these bytes came was
    // typed by hand: its time is judged before the new bytes join it.
    KeyDecoderTick(decoder, nowMs, keys);
    KeyDecoderFeedWaiting(decoder, bytes, nowMs, keys);
}

void KeyDecoderFeedWaiting(KeyDecoder& decoder, std::string_view bytes, long long nowMs,
                           std::string& keys) {
    for (char c : bytes) FeedByte(decoder, static_cast<unsigned char>(c), nowMs, keys);
}

void KeyDecoderTick(KeyDecoder& decoder, long long nowMs, std::string& keys) {
    if (!decoder.pending.empty() && nowMs - decoder.lastByteMs >= kKeyEscapeTimeoutMs)
        TakeAsTyped(decoder, nowMs, keys);
}

void KeyDecoderFlush(KeyDecoder& decoder, std::string& keys) {
    if (!decoder.pending.empty()) TakeAsTyped(decoder, decoder.lastByteMs, keys);
}

int KeyDecoderTimeoutMs(const KeyDecoder& decoder, long long nowMs) {
    if (decoder.pending.empty()) return -1;
    long long left = decoder.lastByteMs + kKeyEscapeTimeoutMs - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace Platform
