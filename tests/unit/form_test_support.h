// Shared set-up of the form tests: a remote caller, colours that tell the
// roles apart in the bytes, and a BBS folder to move through.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "door/state/door_state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fixtures.h"

namespace FormTest {

inline const std::string kBorder = "\x1b[0;34m";
inline const std::string kCommand = "\x1b[1;33m";
inline const std::string kText = "\x1b[0;36m";
inline const std::string kValue = "\x1b[1;37m";

inline std::string Goto(int column, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "f";
}

class Base : public ::testing::Test {
protected:
    void SetUp() override {
        Fake::Reset();
        Door = DoorState{};
        Door.LocalMode = false;
        Door.CallerSecurity = 65000;
        Door.BorderColour = kBorder;
        Door.CommandColour = kCommand;
        Door.TextColour = kText;
        Door.ValueColour = kValue;
    }
    void Use(const Fixtures::BbsFolder& bbs) { Door.SystemPath = bbs.Dir() + "/"; }
};

}  // namespace FormTest
