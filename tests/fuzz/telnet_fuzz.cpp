// The telnet decoder on whatever a caller's client (or anyone who reaches
// the socket) sends. What must hold:
//   - how the stream is cut into reads changes neither the data nor the
//     answers;
//   - every answer is a whole option command (IAC, WILL/WONT/DO/DONT, an
//     option), and there are never more of them than option commands came;
//   - the door's bytes survive the trip: data encoded by TelnetEncode comes
//     back out of TelnetDecode unchanged, but for the telnet line ends
//     (CR NUL, CR LF) that stand for one CR;
//   - no loops: a request for the state an option is already in is never
//     answered, whatever the stream held before it.
// Input: a cut byte, then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/telnet.h"

namespace {

using Platform::TelnetDecode;
using Platform::TelnetState;

void CheckAnswers(std::string_view reply) {
    if (reply.size() % 3 != 0) std::abort();
    for (std::size_t i = 0; i < reply.size(); i += 3) {
        if (static_cast<std::uint8_t>(reply[i]) != Platform::kTelnetIac) std::abort();
        std::uint8_t verb = static_cast<std::uint8_t>(reply[i + 1]);
        if (verb < Platform::kTelnetWill || verb > Platform::kTelnetDont) std::abort();
    }
}

// Each answer is owed to one verb byte (WILL, WONT, DO, DONT) of the
// stream, wherever it stood.
std::size_t MostAnswers(std::string_view in) {
    std::size_t n = 0;
    for (char c : in) {
        std::uint8_t b = static_cast<std::uint8_t>(c);
        if (b >= Platform::kTelnetWill && b <= Platform::kTelnetDont) ++n;
    }
    return n;
}

std::string WithTelnetLineEnds(std::string_view data) {
    std::string out;
    bool afterCr = false;
    for (char c : data) {
        bool lineEnd = afterCr && (c == '\0' || c == '\n');
        afterCr = c == '\r';
        if (!lineEnd) out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t cut = data[0] % 7 + 1;
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);

    TelnetState whole;
    std::string wholeData, wholeReply;
    TelnetDecode(whole, in, wholeData, wholeReply);

    TelnetState pieces;
    std::string piecesData, piecesReply;
    for (std::size_t i = 0; i < in.size(); i += cut)
        TelnetDecode(pieces, in.substr(i, cut), piecesData, piecesReply);
    if (wholeData != piecesData || wholeReply != piecesReply) std::abort();

    CheckAnswers(wholeReply);
    if (wholeReply.size() / 3 > MostAnswers(in)) std::abort();
    if (wholeData.size() > in.size()) std::abort();

    // The door's own bytes through a fresh decoder.
    std::string encoded;
    Platform::TelnetEncode(in, encoded);
    TelnetState trip;
    std::string tripData, tripReply;
    TelnetDecode(trip, encoded, tripData, tripReply);
    if (tripData != WithTelnetLineEnds(in) || !tripReply.empty()) std::abort();

    // No loops: a request for the state an option already has is never
    // answered, whatever came before (checked where the stream stands
    // between commands, for the options it named).
    if (whole.mode == 0) {
        bool named[256] = {};
        named[Platform::kTelnetOptEcho] = named[Platform::kTelnetOptSga] = true;
        for (char c : in) named[static_cast<std::uint8_t>(c)] = true;
        for (int option = 0; option < 256; ++option) {
            if (!named[option]) continue;
            using Platform::TelnetOption;
            const std::uint8_t o = static_cast<std::uint8_t>(option);
            std::uint8_t verbs[2];
            int count = 0;
            if (whole.us[o] == TelnetOption::Yes) verbs[count++] = Platform::kTelnetDo;
            if (whole.us[o] == TelnetOption::No) verbs[count++] = Platform::kTelnetDont;
            if (whole.him[o] == TelnetOption::Yes) verbs[count++] = Platform::kTelnetWill;
            if (whole.him[o] == TelnetOption::No) verbs[count++] = Platform::kTelnetWont;
            for (int v = 0; v < count; ++v) {
                TelnetState again = whole;
                std::string ignored, answer;
                const char request[3] = {static_cast<char>(Platform::kTelnetIac),
                                         static_cast<char>(verbs[v]), static_cast<char>(o)};
                TelnetDecode(again, std::string_view(request, 3), ignored, answer);
                if (!answer.empty() || !ignored.empty()) std::abort();
            }
        }
    }
    return 0;
}
