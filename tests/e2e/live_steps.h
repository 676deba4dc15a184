// The pieces of the live-BBS case tables: a step is what a second program
// (a node, a packer) does beside the door, then what the caller types and
// sees; records are the fixtures' with one change; a node may hold a
// record's lock until the case lets it go.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/bbs_node.h"
#include "tests/support/fixtures.h"
#include "tests/support/script_runner.h"

namespace LiveSteps {

struct Step {
    std::function<void(const Fixtures::BbsFolder&, E2e::Session&)> node;   // may be empty
    std::string script;
};

inline UserRecord With(UserRecord r, const std::function<void(UserRecord&)>& change) {
    change(r);
    return r;
}

// What the caller types at a prompt: the keys, then the next prompt.
inline std::string Keys(const std::string& keys) { return "line \"" + keys + "\"\nexpect line $prompt\n"; }
inline std::string Says(const char* message) { return std::string("expect row line 22 \"") + message + "\"\n"; }
inline const std::string kQuit = "line \"q\"\n";

// A node holding record n's lock until the case lets it go.
inline int heldFd = -1;
inline void Hold(const Fixtures::BbsFolder& b, std::int32_t n) {
    heldFd = BbsNode::Open(b.UsersPath());
    if (!BbsNode::Lock(heldFd, F_WRLCK, static_cast<off_t>(n) * 158, 158)) ADD_FAILURE() << "lock";
}
inline void LetGo() {
    if (heldFd >= 0) close(heldFd);
    heldFd = -1;
}

// Runs a case's steps on a door at its prompt, each step's second program
// first; settle, when given, ends what a step's program left running
// before the next step and after the last. False when a script failed.
inline bool RunSteps(const Fixtures::BbsFolder& b, E2e::Session& s, const std::vector<Step>& steps,
                     const std::function<void()>& settle = {}) {
    bool ok = true;
    for (const Step& step : steps) {
        if (settle) settle();
        if (step.node) step.node(b, s);
        if (testing::Test::HasFatalFailure() || !(ok = E2e::RunScript(s, step.script))) break;
    }
    if (settle) settle();
    return ok && !testing::Test::HasFatalFailure();
}

// Users.Bbs at the end of a case: its size, then record by record, so that
// a difference names its record.
inline void ExpectUsersBbs(const Fixtures::BbsFolder& b, const std::vector<UserRecord>& after) {
    std::string want;
    for (const UserRecord& r : after) want += Fixtures::RecordBytes(r);
    const std::string got = b.UsersBytes();
    EXPECT_EQ(got.size(), want.size()) << "Users.Bbs holds " << got.size() << " bytes";
    for (std::size_t k = 0; k * 158 < want.size(); ++k)
        EXPECT_EQ(E2e::EscapeBytes(got.substr(k * 158, 158)), E2e::EscapeBytes(want.substr(k * 158, 158)))
            << "record " << k;
}

}  // namespace LiveSteps
