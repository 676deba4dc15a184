// Several doors and a BBS node on one Users.Bbs at once, for a while: each
// door adds users and edits users that other doors edit too (each door its
// own field), the node logs users off (a call counted under the record's
// lock) and appends users of its own. At the end nothing may be lost, torn
// or doubled: every user added once, at the end of the file, byte for byte
// as added; every call the node counted still counted; every door's last
// edit of each user still there; the file whole records.
//
//   KIVRA_STRESS_DOORS=4 KIVRA_STRESS_SECONDS=60 build/tests/kivra_e2e_tests --gtest_filter='LiveBbsStress.*'
// runs longer; the figures are printed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/bbs_node.h"
#include "tests/e2e/door_session.h"

namespace {

using Clock = std::chrono::steady_clock;

long EnvNumber(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 0) : fallback;
}

constexpr int kShared = 6;   // the users every door and the node work on

// The field each door edits, by its key and offset: door k edits field k.
struct DoorField {
    char key;
    std::size_t offset;
};
const DoorField kDoorFields[] = {{'C', 124}, {'U', 136}, {'D', 138}, {'O', 126}, {'I', 140}, {'J', 142}};

std::string Padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

UserRecord Added(const std::string& name) {
    UserRecord r = NewUserTemplate();
    r.Name.AssignPadded(name);
    return r;
}

std::uint16_t WordAt(const UserRecord& r, std::size_t offset) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r) + offset;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

struct DoorRun {
    int index = 0;
    E2e::Session session;
    std::vector<std::string> added;             // the users this door added
    std::map<int, std::uint16_t> lastValue;     // shared user -> the door's last value
    long writes = 0;
    bool ok = true;
};

// One door's work until the deadline: a new user written by the move after
// it, then an edit of a shared user written back by the move after it.
void DriveDoor(DoorRun& d, Clock::time_point until) {
    std::mt19937 rng(static_cast<unsigned>(d.index * 7919 + 1));
    const DoorField field = kDoorFields[d.index];
    for (int i = 0; Clock::now() < until && d.ok; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%d U%04d", d.index, i);
        const int shared = static_cast<int>(rng() % kShared);
        const auto value = static_cast<std::uint16_t>(1 + rng() % 60000);
        d.session.names["add"] = std::string("@n") + name + "\r>";
        d.session.names["edit"] = "g" + Padded(std::to_string(shared), 5) + std::string(1, field.key) +
                                  Padded(std::to_string(value), 5) + ">";
        // Three commands each, three prompts each.
        d.ok = E2e::RunScript(d.session, "line $add\n"
                                              "expect line $prompt\nexpect line $prompt\nexpect line $prompt\n"
                                              "line $edit\n"
                                              "expect line $prompt\nexpect line $prompt\nexpect line $prompt\n");
        if (!d.ok) break;
        d.added.push_back(name);
        d.lastValue[shared] = value;
        d.writes += 2;
    }
    if (d.ok) d.ok = E2e::RunScript(d.session, "line \"q\"\nexpect exit 0\n");
}

TEST(LiveBbsStress, DoorsAndANodeOnOneFileLoseNothingTearNothingDoubleNothing) {
    const int doors = static_cast<int>(std::min<long>(EnvNumber("KIVRA_STRESS_DOORS", 3), 6));
    const long seconds = EnvNumber("KIVRA_STRESS_SECONDS", 4);
    std::vector<UserRecord> users;
    for (int k = 0; k < kShared; ++k)
        users.push_back(Fixtures::MakeUser({.name = "SHARED " + std::to_string(k), .security = 10}));
    Fixtures::BbsFolder bbs({.users = users, .exitInfo = DoorE2e::RemoteCaller()});

    std::vector<std::unique_ptr<DoorRun>> runs;
    for (int k = 0; k < doors; ++k) {
        runs.push_back(std::make_unique<DoorRun>());
        runs.back()->index = k;
        runs.back()->session.timeoutMs = 15000;
        ASSERT_TRUE(DoorE2e::StartRemote(runs.back()->session, bbs));
        ASSERT_TRUE(E2e::RunScript(runs.back()->session, "expect line $prompt\n"));
    }

    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    std::atomic<bool> doorsDone{false};
    std::vector<int> calls(kShared, 0);
    std::vector<UserRecord> nodeAdded;
    long nodeWrites = 0;
    std::thread node([&] {
        std::mt19937 rng(12345);
        for (int i = 0; !doorsDone; ++i) {
            if (i % 10 == 9) {
                UserRecord r = Fixtures::MakeUser({.name = "NODE U" + std::to_string(i), .location = "NODE",
                                                   .security = 5, .textFill = 0x4E});
                if (BbsNode::Append(bbs.UsersPath(), r) >= 0) nodeAdded.push_back(r);
            } else {
                const int k = static_cast<int>(rng() % kShared);
                if (BbsNode::Update(bbs.UsersPath(), k, [](UserRecord& r) {
                        r.TimesCalled.Set(static_cast<std::uint16_t>(r.TimesCalled.Get() + 1));
                    }))
                    ++calls[static_cast<std::size_t>(k)];
            }
            ++nodeWrites;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::thread> drivers;
    for (auto& r : runs) drivers.emplace_back(DriveDoor, std::ref(*r), until);
    for (std::thread& t : drivers) t.join();
    doorsDone = true;
    node.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();

    long doorWrites = 0;
    for (auto& r : runs) {
        EXPECT_TRUE(r->ok) << "door " << r->index << " stopped";
        doorWrites += r->writes;
    }
    const std::string bytes = bbs.UsersBytes();
    ASSERT_EQ(bytes.size() % 158, 0u) << "a partial record at the end";
    const std::vector<UserRecord> after = bbs.Users();

    // Every user added exactly once, byte for byte as added.
    std::map<std::string, std::string> expected;
    for (auto& r : runs)
        for (const std::string& name : r->added) expected[Padded(name, 35)] = Fixtures::RecordBytes(Added(name));
    for (const UserRecord& r : nodeAdded) expected[Padded(r.Name.Str(), 35)] = Fixtures::RecordBytes(r);
    std::map<std::string, int> seen;
    for (std::size_t k = kShared; k < after.size(); ++k) {
        const std::string name = Padded(after[k].Name.Str(), 35);
        ++seen[name];
        const auto it = expected.find(name);
        if (it == expected.end()) {
            ADD_FAILURE() << "record " << k << " holds an unknown user \"" << after[k].Name.Str() << "\"";
            continue;
        }
        EXPECT_EQ(E2e::EscapeBytes(Fixtures::RecordBytes(after[k])), E2e::EscapeBytes(it->second)) << "record " << k;
    }
    for (const auto& [name, record] : expected) EXPECT_EQ(seen[name], 1) << "user \"" << name << "\"";
    EXPECT_EQ(after.size(), kShared + expected.size());

    // The shared users: each call the node counted, each door's last edit.
    for (int k = 0; k < kShared; ++k) {
        const UserRecord& r = after[static_cast<std::size_t>(k)];
        EXPECT_EQ(r.Name.Str(), "SHARED " + std::to_string(k));
        EXPECT_EQ(r.TimesCalled.Get(), calls[static_cast<std::size_t>(k)]) << "shared user " << k << ": calls";
        for (auto& d : runs) {
            const auto it = d->lastValue.find(k);
            EXPECT_EQ(WordAt(r, kDoorFields[d->index].offset), it == d->lastValue.end() ? 0 : it->second)
                << "shared user " << k << ": the field of door " << d->index;
        }
    }
    std::printf("LiveBbsStress: %d doors and a node, %.1f s: %ld door write-backs, %ld node writes, "
                "%zu records at the end\n",
                doors, took, doorWrites, nodeWrites, after.size());
}

}  // namespace
