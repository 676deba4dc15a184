// The telnet protocol on a caller's socket, as a server speaks it: the
// commands and option talk in the stream are taken out, data byte 255 is
// doubled, the telnet line end CR NUL or CR LF becomes one CR, and the
// caller's option requests are answered so that no negotiation loops. Pure:
// bytes in, data and replies out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

inline constexpr std::uint8_t kTelnetIac = 255, kTelnetDont = 254, kTelnetDo = 253,
                              kTelnetWont = 252, kTelnetWill = 251, kTelnetSb = 250,
                              kTelnetSe = 240;
inline constexpr std::uint8_t kTelnetOptEcho = 1, kTelnetOptSga = 3;

enum class TelnetOption : std::uint8_t { No, Yes, WantYes };

struct TelnetState {
    int mode = 0;             // where in a command the stream stands
    std::uint8_t verb = 0;    // WILL, WONT, DO or DONT awaiting its option
    bool afterCr = false;     // the last data byte was CR
    TelnetOption us[256]{};   // options on the door's side
    TelnetOption him[256]{};  // options on the caller's side
};

// The door's own offers at the start: it echoes and suppresses go-ahead,
// which puts the caller's client in character mode without local echo.
void TelnetStart(TelnetState& state, std::string& reply);

// Takes bytes from the socket: data for the door is appended to data, the
// answers owed to the caller to reply.
void TelnetDecode(TelnetState& state, std::string_view in, std::string& data, std::string& reply);

// The door's bytes as they go on the socket.
void TelnetEncode(std::string_view data, std::string& out);

}  // namespace Platform
