// KIVRA_IDLE_TIMEOUT as the door reads it: a plain number of seconds, 0 for
// none, a week at most; anything else keeps the ten minutes' default, so a
// sysop's typo never leaves a node without a limit.
#include <gtest/gtest.h>

#include "door/control/idle_setting.h"

namespace {

TEST(IdleSetting, APlainNumberOrTheDefault) {
    const struct {
        const char* text;
        std::uint32_t seconds;
    } cases[] = {
        {"", 600},           {"10m", 600},     {"m10", 600},         {"-5", 600},
        {"+5", 600},         {" 5", 600},      {"5 ", 600},          {"1.5", 600},
        {"0x10", 600},       {"4294967298", 600},  // ten digits would wrap to 2
        {"0", 0},            {"2", 2},         {"90", 90},           {"0600", 600},
        {"604800", 604800},  {"604801", 604800}, {"999999999", 604800},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IdleTimeoutFromText(c.text), c.seconds) << "KIVRA_IDLE_TIMEOUT=\"" << c.text << "\"";
    }
}

}  // namespace
