// What the screens say while Users.Bbs or the journal does not answer: a
// file call held up for two seconds is said on row 22 of both screens, and
// the line is cleared once the call is back (platform/stall_notice.h). A
// hang-up that came meanwhile ends the door as carrier loss as soon as the
// call is back.
#pragma once

inline constexpr int kShareStallNoticeMs = 2000;
inline constexpr char kShareStallText[] = "Users.Bbs is not answering: waiting for the share.";

// Once the console and the line are open.
void StartShareStallNotice();
