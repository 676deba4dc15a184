// Telnet decoding and option answers. The answers follow the rule that
// keeps both ends out of loops: a side acknowledges only a change of an
// option's state, never a request for the state it is already in.
#include "platform/telnet.h"

namespace Platform {

namespace {

enum Mode { kData = 0, kCommand, kOption, kSub, kSubCommand };

// The options the door takes: on its own side it echoes and suppresses
// go-ahead; from the caller it takes only the suppressed go-ahead.
bool DoorWill(std::uint8_t option) { return option == kTelnetOptEcho || option == kTelnetOptSga; }
bool DoorAcceptsFromCaller(std::uint8_t option) { return option == kTelnetOptSga; }

void Send(std::string& reply, std::uint8_t verb, std::uint8_t option) {
    reply += static_cast<char>(kTelnetIac);
    reply += static_cast<char>(verb);
    reply += static_cast<char>(option);
}

void Negotiate(TelnetState& s, std::uint8_t verb, std::uint8_t option, std::string& reply) {
    TelnetOption& us = s.us[option];
    TelnetOption& him = s.him[option];
    switch (verb) {
        case kTelnetDo:
            if (us == TelnetOption::WantYes) {
                us = TelnetOption::Yes;  // the answer to the door's offer
            } else if (us == TelnetOption::No) {
                if (DoorWill(option)) {
                    us = TelnetOption::Yes;
                    Send(reply, kTelnetWill, option);
                } else {
                    Send(reply, kTelnetWont, option);
                }
            }
            break;
        case kTelnetDont:
            if (us == TelnetOption::Yes) Send(reply, kTelnetWont, option);
            us = TelnetOption::No;  // a refused offer needs no answer
            break;
        case kTelnetWill:
            if (him == TelnetOption::No) {
                if (DoorAcceptsFromCaller(option)) {
                    him = TelnetOption::Yes;
                    Send(reply, kTelnetDo, option);
                } else {
                    Send(reply, kTelnetDont, option);
                }
            }
            break;
        case kTelnetWont:
            if (him == TelnetOption::Yes) Send(reply, kTelnetDont, option);
            him = TelnetOption::No;
            break;
    }
}

void DataByte(TelnetState& s, unsigned char c, std::string& data) {
    bool lineEnd = s.afterCr && (c == 0 || c == '\n');
    s.afterCr = c == '\r';
    if (!lineEnd) data += static_cast<char>(c);
}

// The byte after IAC.
void Command(TelnetState& s, unsigned char c, std::string& data) {
    if (c == kTelnetIac) {
        DataByte(s, c, data);
        s.mode = kData;
    } else if (c >= kTelnetWill) {
        s.verb = c;
        s.mode = kOption;
    } else if (c == kTelnetSb) {
        s.mode = kSub;
    } else {
        s.mode = kData;  // NOP, GA, AYT and the rest: nothing for the door
    }
}

}  // namespace

void TelnetStart(TelnetState& s, std::string& reply) {
    for (std::uint8_t option : {kTelnetOptEcho, kTelnetOptSga}) {
        if (s.us[option] != TelnetOption::No) continue;
        s.us[option] = TelnetOption::WantYes;
        Send(reply, kTelnetWill, option);
    }
}

void TelnetDecode(TelnetState& s, std::string_view in, std::string& data, std::string& reply) {
    for (char ch : in) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (s.mode) {
            case kData:
                if (c == kTelnetIac)
                    s.mode = kCommand;
                else
                    DataByte(s, c, data);
                break;
            case kCommand: Command(s, c, data); break;
            case kOption:
                Negotiate(s, s.verb, c, reply);
                s.mode = kData;
                break;
            case kSub:
                if (c == kTelnetIac) s.mode = kSubCommand;
                break;
            case kSubCommand:
                // IAC SE ends the subnegotiation and IAC IAC is a byte of it;
                // any other command ends it too and counts as itself, so a
                // broken subnegotiation cannot swallow the session.
                if (c == kTelnetIac)
                    s.mode = kSub;
                else if (c == kTelnetSe)
                    s.mode = kData;
                else
                    Command(s, c, data);
                break;
        }
    }
}

void TelnetEncode(std::string_view data, std::string& out) {
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == kTelnetIac) out += c;
    }
}

}  // namespace Platform
