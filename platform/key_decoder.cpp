// Key decoding: the tables of the sequences the console's and the caller's
// terminals send for their keys, and under them the grammar every terminal
// follows, as a table of transitions one small function walks. A sequence
// or string no key row names is read by the grammar only to know where it
// ends, and is one key that does nothing: no stranger's bytes, a title, a
// terminal's answer or an endless run, ever become typing. ESC followed by
// a byte that starts no sequence is never taken as one key (the Alt chord
// of some terminals): the ESC is a key of its own and the byte the next
// key, so a quick ESC and a letter both count.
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

// Where the decoder stands in a sequence. Each state but Between holds
// bytes; the Dropped states hold none, being past the bound.
enum Reading : std::uint8_t {
    Between,
    AfterEsc,    // ESC
    CsiStart,    // ESC [
    CsiDigits,   // ESC [ and digits only, as rxvt's keys begin
    CsiParams,   // ESC [ and parameter bytes
    CsiInters,   // and intermediate bytes
    CsiConsole,  // ESC [ [: the Linux console's function keys
    Ss3Start,    // ESC O
    Ss3Params,   // ESC O and parameter bytes
    String,      // ESC ] / P / _ / ^ / X and the string's bytes
    StringEsc,   // an ESC inside a string: ST if "\" follows
    CsiDropped,  // a CSI or SS3 past the bound, read to its final byte
    StringDropped,
    StringDroppedEsc,
    kReadings
};

// What a byte does to the sequence read so far.
enum class Step : std::uint8_t {
    Go,         // it belongs to the sequence; read on in the next state
    Whole,      // it ends the sequence: one key, its table row's or none
    Dropped,    // it ends a dropped sequence: one key that does nothing
    EndBefore,  // the sequence ended before it: one key that does nothing,
                // and the byte starts what comes next
    Typed,      // no terminal sent this: the ESC and the bytes after it
                // were typed one by one
};

struct Transition {
    Reading from;
    unsigned char first, last;  // the bytes it takes
    Step step;
    Reading to;
};

// The grammar of terminals' sequences (ECMA-48): a CSI is parameter bytes
// 0x30-0x3F, intermediates 0x20-0x2F and one final byte 0x40-0x7E; an SS3
// optional parameters and one final byte; the strings end at ST (ESC \) or
// BEL. The first row of a state that takes the byte decides; a byte no row
// takes is the state's otherwise (kRules).
// clang-format off
const Transition kGrammar[] = {
    // After ESC: the introducers.
    {AfterEsc, '[', '[', Step::Go, CsiStart},  {AfterEsc, 'O', 'O', Step::Go, Ss3Start},
    {AfterEsc, ']', ']', Step::Go, String},    {AfterEsc, 'P', 'P', Step::Go, String},
    {AfterEsc, '_', '_', Step::Go, String},    {AfterEsc, '^', '^', Step::Go, String},
    {AfterEsc, 'X', 'X', Step::Go, String},

    // CSI.
    {CsiStart, '[', '[', Step::Go, CsiConsole},
    {CsiStart, '0', '9', Step::Go, CsiDigits},   {CsiStart, 0x3a, 0x3f, Step::Go, CsiParams},
    {CsiStart, 0x20, 0x2f, Step::Go, CsiInters}, {CsiStart, 0x40, 0x7e, Step::Whole, Between},
    {CsiDigits, '0', '9', Step::Go, CsiDigits},
    {CsiDigits, '$', '$', Step::Whole, Between},  // rxvt's Shift keys end in "$"
    {CsiDigits, 0x3a, 0x3f, Step::Go, CsiParams}, {CsiDigits, 0x20, 0x2f, Step::Go, CsiInters},
    {CsiDigits, 0x40, 0x7e, Step::Whole, Between},
    {CsiParams, 0x30, 0x3f, Step::Go, CsiParams}, {CsiParams, 0x20, 0x2f, Step::Go, CsiInters},
    {CsiParams, 0x40, 0x7e, Step::Whole, Between},
    // A parameter byte after an intermediate breaks the form, not the
    // sequence: it is read on to its final byte.
    {CsiInters, 0x20, 0x3f, Step::Go, CsiInters}, {CsiInters, 0x40, 0x7e, Step::Whole, Between},
    {CsiConsole, 0x40, 0x7e, Step::Whole, Between},

    // SS3.
    {Ss3Start, 0x30, 0x3f, Step::Go, Ss3Params},  {Ss3Start, 0x40, 0x7e, Step::Whole, Between},
    {Ss3Params, 0x30, 0x3f, Step::Go, Ss3Params}, {Ss3Params, 0x40, 0x7e, Step::Whole, Between},

    // OSC, DCS, APC, PM and SOS.
    {String, 0x07, 0x07, Step::Whole, Between},   {String, 0x1b, 0x1b, Step::Go, StringEsc},
    {StringEsc, '\\', '\\', Step::Whole, Between},

    // Past the bound: read to the end, keep nothing. An ESC ends a dropped
    // CSI and starts the next sequence.
    {CsiDropped, 0x40, 0x7e, Step::Dropped, Between},
    {CsiDropped, 0x1b, 0x1b, Step::EndBefore, Between},
    {StringDropped, 0x07, 0x07, Step::Dropped, Between},
    {StringDropped, 0x1b, 0x1b, Step::Go, StringDroppedEsc},
    {StringDroppedEsc, '\\', '\\', Step::Dropped, Between},
    {StringDroppedEsc, 0x1b, 0x1b, Step::Go, StringDroppedEsc},
};
// clang-format on

// What each state does with a byte no row takes, when its time runs out,
// and where it goes past the bound. A sequence cut off after its
// introducer was sent by a terminal and is one key; ESC and an introducer
// alone, and a string that never ends, are keys a sysop typed (ESC, then
// P for the password). A control or 8-bit byte inside a sequence is a key
// of its own after it.
struct Rule {
    Step otherwise;
    Reading otherwiseTo;
    Step timeout;
    Reading pastBound;
};

// clang-format off
const Rule kRules[kReadings] = {
    /* Between */          {Step::Typed, Between, Step::Typed, Between},
    /* AfterEsc */         {Step::Typed, Between, Step::Typed, Between},
    /* CsiStart */         {Step::Typed, Between, Step::Typed, Between},
    /* CsiDigits */        {Step::EndBefore, Between, Step::Dropped, CsiDropped},
    /* CsiParams */        {Step::EndBefore, Between, Step::Dropped, CsiDropped},
    /* CsiInters */        {Step::EndBefore, Between, Step::Dropped, CsiDropped},
    /* CsiConsole */       {Step::EndBefore, Between, Step::Dropped, CsiDropped},
    /* Ss3Start */         {Step::Typed, Between, Step::Typed, Between},
    /* Ss3Params */        {Step::EndBefore, Between, Step::Dropped, CsiDropped},
    /* String */           {Step::Go, String, Step::Typed, StringDropped},
    /* StringEsc */        {Step::Typed, Between, Step::Typed, StringDroppedEsc},
    /* CsiDropped */       {Step::Go, CsiDropped, Step::Dropped, CsiDropped},
    /* StringDropped */    {Step::Go, StringDropped, Step::Dropped, StringDropped},
    /* StringDroppedEsc */ {Step::Go, StringDropped, Step::Dropped, StringDropped},
};
// clang-format on

bool IsDropped(std::uint8_t reading) {
    return reading == CsiDropped || reading == StringDropped || reading == StringDroppedEsc;
}

// The row of the grammar that takes byte c in state from, or the state's
// otherwise.
Transition Next(Reading from, unsigned char c) {
    for (const Transition& t : kGrammar)
        if (t.from == from && c >= t.first && c <= t.last) return t;
    return {from, c, c, kRules[from].otherwise, kRules[from].otherwiseTo};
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

// The table's key for a whole sequence, or the key with no meaning.
std::uint8_t ScanOf(const KeyTable& table, std::string_view sequence) {
    for (std::size_t i = 0; i < table.count; ++i)
        if (std::string_view(table.rows[i].bytes) == sequence) return table.rows[i].scan;
    return kScanNoMeaning;
}

void FeedByte(KeyDecoder& d, unsigned char c, long long nowMs, std::string& keys);

void EndSequence(KeyDecoder& d) {
    d.pending.clear();
    d.reading = Between;
}

// The pending bytes were not a key's sequence: the ESC was a key of its
// own, and what followed it is typed input, read afresh as arrived when
// the last of them did.
void TakeAsTyped(KeyDecoder& d, std::string& keys) {
    const std::string rest = d.pending.substr(1);
    const long long arrivedMs = d.lastByteMs;
    EndSequence(d);
    keys += kEsc;
    for (char c : rest) FeedByte(d, static_cast<unsigned char>(c), arrivedMs, keys);
}

// Ends what is pending the way its state's step says.
void Finish(KeyDecoder& d, Step step, std::string& keys) {
    switch (step) {
        case Step::Whole: AddSpecial(keys, ScanOf(*d.table, d.pending)); break;
        case Step::Typed: TakeAsTyped(d, keys); return;
        default: AddSpecial(keys, kScanNoMeaning); break;
    }
    EndSequence(d);
}

void FeedByte(KeyDecoder& d, unsigned char c, long long nowMs, std::string& keys) {
    if (d.reading == Between) {
        if (c == kEsc) {
            d.pending.assign(1, kEsc);
            d.reading = AfterEsc;
            d.lastByteMs = nowMs;
        } else {
            AddPlain(*d.table, keys, c);
        }
        return;
    }
    d.lastByteMs = nowMs;
    const Transition t = Next(static_cast<Reading>(d.reading), c);
    switch (t.step) {
        case Step::Go:
            d.reading = t.to;
            if (IsDropped(d.reading)) return;
            if (d.pending.size() >= kKeySequenceBound) {
                d.pending.clear();
                d.reading = kRules[t.to].pastBound;
                return;
            }
            d.pending += static_cast<char>(c);
            return;
        case Step::EndBefore:
            Finish(d, Step::Dropped, keys);
            FeedByte(d, c, nowMs, keys);
            return;
        default:
            d.pending += static_cast<char>(c);
            Finish(d, t.step, keys);
            return;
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
    // Bytes taken as typed may start a sequence of their own, as old as
    // they are: its time is judged again.
    while (decoder.reading != Between && nowMs - decoder.lastByteMs >= kKeyEscapeTimeoutMs)
        Finish(decoder, kRules[decoder.reading].timeout, keys);
}

void KeyDecoderFlush(KeyDecoder& decoder, std::string& keys) {
    while (decoder.reading != Between) Finish(decoder, kRules[decoder.reading].timeout, keys);
}

int KeyDecoderTimeoutMs(const KeyDecoder& decoder, long long nowMs) {
    if (decoder.reading == Between) return -1;
    long long left = decoder.lastByteMs + kKeyEscapeTimeoutMs - nowMs;
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace Platform
