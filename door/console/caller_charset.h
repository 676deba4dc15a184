// The character set of the caller's terminal: code page 437, as every BBS
// terminal takes the door's bytes, or UTF-8 for a terminal of today, chosen
// by KIVRA_CALLER_CHARSET or found out by asking the terminal.
#pragma once

#include <string>
#include <string_view>

enum class CallerCharset { Cp437, Utf8, Auto };

// What KIVRA_CALLER_CHARSET asks for: "cp437" (also unset or unknown),
// "utf-8" or "auto", in any letter case; "utf8" is taken for "utf-8".
CallerCharset CallerCharsetSetting(std::string_view value);

// The caller's terminal speaks UTF-8 when it answers the probe with its
// cursor one column on from where it stood before a two-byte character.
// The probe is a line start, that character and a cursor position request;
// the answer is ESC [ row ; column R. Gives the column of the first answer
// in bytes and takes that answer out of them; 0 when there is none (yet).
int TakeCursorAnswer(std::string& bytes);

// Decides the caller's character set at start-up, once the line is open:
// for "auto" the terminal is probed and given a short while to answer.
void ChooseCallerCharset();
