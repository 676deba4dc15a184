// Several doors and BBS nodes on one Users.Bbs at once, for a while: each
// door adds users, edits users that other doors edit too (each door its own
// field of the users of its group of six doors) and searches among them; the
// node writers log users off (a call counted under the record's lock) and
// append users of their own. At the end nothing may be lost, torn or
// doubled: every user added once, at the end of the file, byte for byte as
// added; every call a node counted still counted; every door's last edit of
// each user still there and no other byte of a shared user changed; the
// file whole records.
//
// Settings (environment):
//   KIVRA_STRESS_DOORS, KIVRA_STRESS_NODES, KIVRA_STRESS_SECONDS
//       doors, node writers and seconds (3, 1 and 4 in the suite);
//   KIVRA_STRESS_FOLDER
//       where the BBS folder is made (the temporary folder if unset), e.g.
//       a mount of a shared file system;
//   KIVRA_STRESS_SECOND_VIEW
//       the same folder as a second mount shows it: doors and node writers
//       then take turns between the two views, as nodes on two machines do.
//       Each view's doors get a node folder whose Config.Ra names the BBS
//       folder through their view.
//   KIVRA_STRESS_NODE_APPENDS=1
//       every write of a node writer a new user at the end (one in ten
//       otherwise): appends from both views meeting at the file's end;
//   KIVRA_STRESS_NODE_PAUSE_MS
//       a node writer's pause between writes (2 ms);
//   KIVRA_STRESS_DOOR
//       another build of the door to run (an older one, for figures before
//       a change);
//   KIVRA_STRESS_SCALE=1 build/tests/kivra_e2e_tests --gtest_filter='LiveBbsStress.*'
//       the size of a large multi-node system: 32 doors, 4 node writers,
//       60 s (each of the three settings above still overrides);
//   KIVRA_STRESS_WAIT_MS
//       how long a command may take before the door counts as stopped
//       (15000), for a run across a network that is cut off a while;
//   KIVRA_STRESS_FAULTS=1
//       the share fails meanwhile (a machine cut off, a server killed): a
//       door may stop, and a write in flight when it stopped or when a
//       node's call failed may have landed or not. What must hold still:
//       nothing lost, torn or doubled of what was confirmed, and every line
//       of each door's journal true.
// Each door keeps a journal on a local folder, and every line of it must be
// true at the end: each new user it names is in the file at the record it
// names, byte for byte as added, and each door's last edit of a shared user
// it names is that user's field at the end.
// The figures are printed, and the verdict as one line ("LiveBbsStress:
// verdict: ..."), which scripts/test-cluster reads. Where the lock probe is
// built (not under the sanitizers), each door's write locks are timed from
// its first try to the lock, and the wait is printed as p50/p99/max.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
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

std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The fields the doors of a group edit, by key and offset: the k-th door of
// a group edits field k of the group's users.
struct DoorField {
    char key;
    std::size_t offset;
};
const DoorField kDoorFields[] = {{'C', 124}, {'U', 136}, {'D', 138}, {'O', 126}, {'I', 140}, {'J', 142}};
constexpr int kGroupDoors = sizeof kDoorFields / sizeof kDoorFields[0];
constexpr int kGroupUsers = 6;   // the users each group of doors works on

// Users are added while the file holds fewer records than this: the door's
// record numbers are 16 bits wide, and a file of more than 65,536 records is
// outside what it keeps (it refuses one at start-up), so the doors and nodes
// in flight at the cap must not carry the file past 65,536.
constexpr std::uint64_t kMostRecords = 65000;

bool RoomToAdd(const std::string& usersPath) {
    struct stat st {};
    return stat(usersPath.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) / 158 < kMostRecords;
}

std::string Padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

UserRecord Added(const std::string& name) {
    UserRecord r = NewUserTemplate();
    r.Name.AssignPadded(name);
    return r;
}

void PutWord(UserRecord& r, std::size_t offset, std::uint16_t value) {
    auto* b = reinterpret_cast<std::uint8_t*>(&r) + offset;
    b[0] = static_cast<std::uint8_t>(value & 0xFF);
    b[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t WordAt(const UserRecord& r, std::size_t offset) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(&r) + offset;
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

struct DoorRun {
    int index = 0;
    int group = 0;
    E2e::Session session;
    std::string usersPath;                      // Users.Bbs through the door's view
    std::string waitsPath;                      // the lock probe's file (empty: no probe)
    std::vector<std::string> added;             // the users this door added
    std::map<int, std::uint16_t> lastValue;     // shared user -> the door's last value
    std::string adding;                         // the user being added when the door stopped
    std::string journalPath;                    // the door's journal, on a local folder
    long writes = 0;
    long refusals = 0;                          // commands refused for a held lock
    bool ok = true;
};

const char kLocked[] = "Users.Bbs is locked by another program";
constexpr int kMostTries = 50;

// Sends keys and waits for the text that follows when their last key, a
// command, goes on. A command that writes the record back first may be
// refused when another program holds the record's lock for the door's whole
// wait: row 22 says so and the prompt comes back, and the same key again
// tries again, as a sysop would press it. Gives false when neither came.
bool Command(DoorRun& d, const std::string& keys, const std::string& then) {
    E2e::Session& s = d.session;
    const std::string prompt = s.names["prompt"];
    std::string send = keys;
    for (int tries = 0; tries < kMostTries; ++tries) {
        if (!E2e::PtySend(s.process, E2e::Side::Line, send)) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(s.timeoutMs);
        for (;;) {
            const std::string& bytes = s.process.lineBytes;
            const std::size_t at = bytes.find(then, s.lineMark);
            const std::size_t locked = bytes.find(kLocked, s.lineMark);
            if (locked != std::string::npos && locked < at) {
                const std::size_t back = bytes.find(prompt, locked);
                if (back != std::string::npos) {
                    ++d.refusals;
                    s.lineMark = back + prompt.size();
                    send = keys.substr(keys.size() - 1);
                    break;
                }
            } else if (at != std::string::npos) {
                s.lineMark = at + then.size();
                return true;
            }
            if (s.process.exited || Clock::now() >= deadline) {
                ADD_FAILURE() << "door " << d.index << ": no \"" << E2e::EscapeBytes(then) << "\" after \""
                              << E2e::EscapeBytes(send) << "\"\n"
                              << E2e::SessionDump(s);
                return false;
            }
            E2e::SessionPump(s, 20);
        }
    }
    ADD_FAILURE() << "door " << d.index << ": \"" << send << "\" refused " << kMostTries << " times";
    return false;
}

// "q" writes back like any command; the door then ends with status 0.
bool Quit(DoorRun& d) {
    E2e::Session& s = d.session;
    for (int tries = 0; tries < kMostTries; ++tries) {
        if (!E2e::PtySend(s.process, E2e::Side::Line, "q")) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(s.timeoutMs);
        while (!s.process.exited && s.process.lineBytes.find(kLocked, s.lineMark) == std::string::npos &&
               Clock::now() < deadline)
            E2e::SessionPump(s, 20);
        if (s.process.exited || Clock::now() >= deadline) return E2e::RunScript(s, "expect exit 0\n");
        ++d.refusals;
        s.lineMark = s.process.lineBytes.find(kLocked, s.lineMark) + 1;
    }
    return false;
}

struct NodeRun {
    int index = 0;
    std::string usersPath;       // Users.Bbs through the node's view
    std::vector<int> calls;      // shared user -> calls counted
    std::vector<UserRecord> added;
    std::vector<UserRecord> unconfirmed;   // appends whose call failed: landed or not
    bool appendsOnly = false;
    long writes = 0;
    long failedCalls = 0;                  // log-offs whose call failed: landed or not
    long pauseMs = 2;
};

// One door's work until the deadline: a new user written by the move after
// it (while the file has room), then an edit of a shared user of its group
// written back by the move after it. Every third round a search then passes
// over the file the others are writing meanwhile and lands on a shared user,
// which the next command writes back unchanged: nothing the nodes and the
// other doors wrote may change by it.
void DriveDoor(DoorRun& d, Clock::time_point until) {
    std::mt19937 rng(static_cast<unsigned>(d.index * 7919 + 1));
    const DoorField field = kDoorFields[d.index % kGroupDoors];
    for (int i = 0; Clock::now() < until && d.ok; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "D%d U%04d", d.index, i);
        const int shared = d.group * kGroupUsers + static_cast<int>(rng() % kGroupUsers);
        const auto value = static_cast<std::uint16_t>(1 + rng() % 60000);
        const bool add = RoomToAdd(d.usersPath);
        const std::string prompt = d.session.names["prompt"];
        // Each command that writes back first ("@", "g", ">") goes alone,
        // so that a refusal is tried again and no later key is taken for a
        // command.
        d.ok = (!add || (Command(d, "@", prompt) && Command(d, std::string("n") + name + "\r", prompt) &&
                         Command(d, ">", prompt))) &&
               Command(d, "g", ". User number ?") && Command(d, Padded(std::to_string(shared), 5), prompt) &&
               Command(d, std::string(1, field.key) + Padded(std::to_string(value), 5), prompt) &&
               Command(d, ">", prompt) &&
               (i % 3 != 2 || (Command(d, "$", "SearchItem  1: ") && Command(d, "N", "StringValue: ") &&
                               Command(d, "SHARED\r", "SearchItem  2: ") && Command(d, "Q", prompt)));
        if (!d.ok) {
            if (add) d.adding = name;
            break;
        }
        if (add) d.added.push_back(name);
        d.lastValue[shared] = value;
        d.writes += add ? 2 : 1;
    }
    if (d.ok) d.ok = Quit(d);
}

// A node until the doors are done: mostly log-offs of shared users, now and
// then a new user of its own.
void DriveNode(NodeRun& n, const std::atomic<bool>& doorsDone) {
    std::mt19937 rng(static_cast<unsigned>(12345 + n.index));
    const int shared = static_cast<int>(n.calls.size());
    for (int i = 0; !doorsDone; ++i) {
        if ((n.appendsOnly || i % 10 == 9) && RoomToAdd(n.usersPath)) {
            UserRecord r = Fixtures::MakeUser({.name = "NODE" + std::to_string(n.index) + " U" + std::to_string(i),
                                               .location = "NODE", .security = 5, .textFill = 0x4E});
            if (BbsNode::Append(n.usersPath, r) >= 0) {
                n.added.push_back(r);
            } else {
                n.unconfirmed.push_back(r);
            }
        } else {
            const int k = static_cast<int>(rng() % static_cast<unsigned>(shared));
            if (BbsNode::Update(n.usersPath, k, [](UserRecord& r) {
                    r.TimesCalled.Set(static_cast<std::uint16_t>(r.TimesCalled.Get() + 1));
                }))
                ++n.calls[static_cast<std::size_t>(k)];
            else
                ++n.failedCalls;
        }
        ++n.writes;
        std::this_thread::sleep_for(std::chrono::milliseconds(n.pauseMs));
    }
}

// What a door's journal claims: the new users it names (record, name) and
// its last edit of each shared user it names (the last number of the line:
// each door edits one field of a shared user). Lines of another form are
// kept to be told.
struct JournalClaims {
    std::vector<std::pair<std::size_t, std::string>> added;
    std::map<int, long> lastEdit;
    std::vector<std::string> unread;
};

JournalClaims ReadJournal(const std::string& path, int shared) {
    JournalClaims c;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t at = line.find(" user ");
        if (at == std::string::npos) continue;   // "ended, code n" and the like
        const char* number = line.c_str() + at + 6;
        char* end = nullptr;
        const long record = std::strtol(number, &end, 10);
        const std::size_t open = line.find('"', at), close = line.find("\": ", open + 1);
        if (end == number || open == std::string::npos || close == std::string::npos) {
            c.unread.push_back(line);
            continue;
        }
        const std::string name = line.substr(open + 1, close - open - 1);
        const std::string what = line.substr(close + 3);
        const std::size_t arrow = what.rfind("-> ");
        if (what == "new user") {
            c.added.emplace_back(static_cast<std::size_t>(record), name);
        } else if (record < shared && arrow != std::string::npos) {
            c.lastEdit[static_cast<int>(record)] = std::strtol(what.c_str() + arrow + 3, nullptr, 10);
        } else {
            c.unread.push_back(line);
        }
    }
    return c;
}

UserRecord SharedUser(int k) { return Fixtures::MakeUser({.name = "SHARED " + std::to_string(k), .security = 10}); }

// The lock probe's lines of every door: "got US TRIES" or "gave-up US".
struct LockWaits {
    std::vector<double> gotMs;
    long waited = 0;   // locks had only after another program let go
    long gaveUp = 0;
};

LockWaits ReadLockWaits(const std::vector<std::unique_ptr<DoorRun>>& runs) {
    LockWaits w;
    for (const auto& r : runs) {
        std::ifstream in(r->waitsPath);
        std::string what;
        long long us = 0;
        long tries = 0;
        while (in >> what >> us) {
            if (what == "got") {
                in >> tries;
                w.gotMs.push_back(static_cast<double>(us) / 1000.0);
                if (tries > 1) ++w.waited;
            } else {
                ++w.gaveUp;
            }
        }
    }
    std::sort(w.gotMs.begin(), w.gotMs.end());
    return w;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size()) + 0.999999);
    return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}

// What went wrong, counted, and the first few cases of each kind told.
struct Verdict {
    long lostUsers = 0, doubledUsers = 0, tornRecords = 0, unknownRecords = 0;
    long lostCalls = 0, extraCalls = 0, lostEdits = 0, otherBytes = 0;
    long journalUntrue = 0, unjournaled = 0, landedUnsaid = 0, unconfirmedLanded = 0;
    std::map<std::string, std::vector<std::string>> examples;
    void Tell(const std::string& kind, const std::string& what) {
        auto& list = examples[kind];
        if (list.size() < 5) list.push_back(what);
    }
};

TEST(LiveBbsStress, DoorsAndNodesOnOneFileLoseNothingTearNothingDoubleNothing) {
    const bool scale = EnvNumber("KIVRA_STRESS_SCALE", 0) != 0;
    const int doors = static_cast<int>(EnvNumber("KIVRA_STRESS_DOORS", scale ? 32 : 3));
    const int nodes = static_cast<int>(std::max<long>(EnvNumber("KIVRA_STRESS_NODES", scale ? 4 : 1), 1));
    const long seconds = EnvNumber("KIVRA_STRESS_SECONDS", scale ? 60 : 4);
    const std::string secondView = EnvText("KIVRA_STRESS_SECOND_VIEW");
    const long waitMs = EnvNumber("KIVRA_STRESS_WAIT_MS", 15000);
    const bool faults = EnvNumber("KIVRA_STRESS_FAULTS", 0) != 0;
    ASSERT_GT(doors, 0);

    const int groups = (doors + kGroupDoors - 1) / kGroupDoors;
    const int shared = groups * kGroupUsers;
    std::vector<UserRecord> users;
    for (int k = 0; k < shared; ++k) users.push_back(SharedUser(k));
    Fixtures::BbsFolder bbs(
        {.users = users, .exitInfo = DoorE2e::RemoteCaller(), .parent = EnvText("KIVRA_STRESS_FOLDER")});

    // The second view: the BBS folder's own name under the second mount,
    // and a node folder whose Config.Ra names it.
    std::string secondDir;
    std::unique_ptr<Fixtures::BbsFolder> secondNode;
    if (!secondView.empty()) {
        secondDir = secondView + "/" + bbs.Dir().substr(bbs.Dir().rfind('/') + 1);
        ASSERT_TRUE(Fixtures::FileExists(secondDir + "/Users.Bbs")) << secondDir << " does not show the BBS folder";
        secondNode = std::make_unique<Fixtures::BbsFolder>(Fixtures::BbsSpec{
            .writeUsers = false, .systemPath = secondDir + "/", .exitInfo = DoorE2e::RemoteCaller()});
    }
    auto onSecondView = [&](int index) { return secondNode && index % 2 == 1; };

    const std::string probe = KIVRA_LOCK_PROBE;
    Fixtures::TempFolder waits;   // the probe's files, always on a local folder
    std::vector<std::unique_ptr<DoorRun>> runs;
    for (int k = 0; k < doors; ++k) {
        runs.push_back(std::make_unique<DoorRun>());
        DoorRun& run = *runs.back();
        run.index = k;
        run.group = k / kGroupDoors;
        run.session.timeoutMs = static_cast<int>(waitMs);
        run.usersPath = onSecondView(k) ? secondDir + "/Users.Bbs" : bbs.UsersPath();
        run.journalPath = waits.Path("journal" + std::to_string(k));
        E2e::DoorOptions options{.args = {"1"}, .program = EnvText("KIVRA_STRESS_DOOR")};
        options.env = {{"KIVRA_JOURNAL", run.journalPath}};
        if (!probe.empty()) {
            run.waitsPath = waits.Path("door" + std::to_string(k));
            options.env.push_back({"LD_PRELOAD", probe});
            options.env.push_back({"KIVRA_LOCK_WAITS", run.waitsPath});
        }
        ASSERT_TRUE(DoorE2e::StartRemote(run.session, onSecondView(k) ? *secondNode : bbs, options));
        ASSERT_TRUE(E2e::RunScript(run.session, "expect line $prompt\n"));
    }
    std::vector<std::unique_ptr<NodeRun>> nodeRuns;
    for (int k = 0; k < nodes; ++k) {
        nodeRuns.push_back(std::make_unique<NodeRun>());
        nodeRuns.back()->index = k;
        nodeRuns.back()->usersPath = onSecondView(k) ? secondDir + "/Users.Bbs" : bbs.UsersPath();
        nodeRuns.back()->calls.assign(static_cast<std::size_t>(shared), 0);
        nodeRuns.back()->appendsOnly = EnvNumber("KIVRA_STRESS_NODE_APPENDS", 0) != 0;
        nodeRuns.back()->pauseMs = EnvNumber("KIVRA_STRESS_NODE_PAUSE_MS", 2);
    }

    const auto start = Clock::now();
    const auto until = start + std::chrono::seconds(seconds);
    std::atomic<bool> doorsDone{false};
    std::vector<std::thread> nodeThreads;
    for (auto& n : nodeRuns) nodeThreads.emplace_back(DriveNode, std::ref(*n), std::cref(doorsDone));
    std::vector<std::thread> drivers;
    for (auto& r : runs) drivers.emplace_back(DriveDoor, std::ref(*r), until);
    for (std::thread& t : drivers) t.join();
    doorsDone = true;
    for (std::thread& t : nodeThreads) t.join();
    const double took = std::chrono::duration<double>(Clock::now() - start).count();

    long doorWrites = 0, nodeWrites = 0, refusals = 0;
    int stopped = 0;
    for (auto& r : runs) {
        if (!r->ok) ++stopped;
        doorWrites += r->writes;
        refusals += r->refusals;
    }
    for (auto& n : nodeRuns) nodeWrites += n->writes;
    const std::string bytes = bbs.UsersBytes();
    const std::vector<UserRecord> after = bbs.Users();
    Verdict v;

    // Every user added exactly once, byte for byte as added.
    std::map<std::string, std::string> expected;
    for (auto& r : runs)
        for (const std::string& name : r->added) expected[Padded(name, 35)] = Fixtures::RecordBytes(Added(name));
    for (auto& n : nodeRuns)
        for (const UserRecord& r : n->added) expected[Padded(r.Name.Str(), 35)] = Fixtures::RecordBytes(r);

    // Every door's journal true: each new user it names at the record it
    // names, byte for byte; each confirmed new user named. A new user the
    // journal names is one the door added, confirmed or not.
    std::vector<JournalClaims> claims;
    for (auto& r : runs) {
        claims.push_back(ReadJournal(r->journalPath, shared));
        const JournalClaims& c = claims.back();
        for (const std::string& line : c.unread) {
            ++v.journalUntrue;
            v.Tell("journal", "door " + std::to_string(r->index) + "'s journal holds a line of no known form: " + line);
        }
        std::map<std::string, bool> named;
        for (const auto& [record, name] : c.added) {
            named[Padded(name, 35)] = true;
            expected[Padded(name, 35)] = Fixtures::RecordBytes(Added(name));
            if (record >= after.size() || Fixtures::RecordBytes(after[record]) != Fixtures::RecordBytes(Added(name))) {
                ++v.journalUntrue;
                v.Tell("journal", "door " + std::to_string(r->index) + "'s journal says it added \"" + name +
                                      "\" as user " + std::to_string(record) + ", which is not there");
            }
        }
        for (const std::string& name : r->added) {
            if (named.count(Padded(name, 35)) == 0) {
                ++v.unjournaled;
                v.Tell("journal", "door " + std::to_string(r->index) + " added \"" + name + "\" and its journal does not say so");
            }
        }
    }
    // What may have landed or not: a door's user in flight when it stopped,
    // unnamed by its journal; a node's append whose call failed.
    // Only where the share fails: elsewhere each of them is a fault.
    std::map<std::string, std::string> maybe;
    long nodeUnconfirmed = 0;
    for (auto& r : runs)
        if (faults && !r->adding.empty() && expected.count(Padded(r->adding, 35)) == 0)
            maybe[Padded(r->adding, 35)] = Fixtures::RecordBytes(Added(r->adding));
    for (auto& n : nodeRuns) {
        nodeUnconfirmed += static_cast<long>(n->unconfirmed.size());
        for (const UserRecord& r : n->unconfirmed)
            if (faults) maybe[Padded(r.Name.Str(), 35)] = Fixtures::RecordBytes(r);
    }

    std::map<std::string, int> seen;
    for (std::size_t k = static_cast<std::size_t>(shared); k < after.size(); ++k) {
        const std::string name = Padded(after[k].Name.Str(), 35);
        auto it = expected.find(name);
        if (it == expected.end() && maybe.count(name) != 0) {
            const bool door = name[0] == 'D';
            ++(door ? v.landedUnsaid : v.unconfirmedLanded);
            if (door) v.Tell("unsaid", "\"" + after[k].Name.Str() + "\", in flight when its door stopped, landed unjournaled");
            it = expected.emplace(name, maybe[name]).first;
        }
        if (it == expected.end()) {
            ++v.unknownRecords;
            v.Tell("unknown", "record " + std::to_string(k) + " holds an unknown user \"" + after[k].Name.Str() + "\"");
            continue;
        }
        ++seen[name];
        if (Fixtures::RecordBytes(after[k]) != it->second) {
            ++v.tornRecords;
            v.Tell("torn", "record " + std::to_string(k) + " (\"" + after[k].Name.Str() + "\") is not as added: " +
                               E2e::EscapeBytes(Fixtures::RecordBytes(after[k])));
        }
    }
    for (const auto& [name, record] : expected) {
        if (seen[name] == 0) {
            ++v.lostUsers;
            v.Tell("lost", "user \"" + name + "\" is not in the file");
        } else if (seen[name] > 1) {
            ++v.doubledUsers;
            v.Tell("doubled", "user \"" + name + "\" is there " + std::to_string(seen[name]) + " times");
        }
    }

    // The shared users: each call the nodes counted, each door's last edit,
    // every other byte as made.
    long callsCounted = 0, editsMade = 0, failedCalls = 0;
    for (auto& n : nodeRuns) failedCalls += n->failedCalls;
    for (int k = 0; k < shared && static_cast<std::size_t>(k) < after.size(); ++k) {
        const UserRecord& r = after[static_cast<std::size_t>(k)];
        UserRecord want = SharedUser(k);
        int calls = 0;
        for (auto& n : nodeRuns) calls += n->calls[static_cast<std::size_t>(k)];
        callsCounted += calls;
        want.TimesCalled.Set(r.TimesCalled.Get());
        if (r.TimesCalled.Get() < calls) {
            v.lostCalls += calls - r.TimesCalled.Get();
            v.Tell("calls", "shared user " + std::to_string(k) + ": " + std::to_string(r.TimesCalled.Get()) + " calls of " +
                                std::to_string(calls));
        } else if (r.TimesCalled.Get() > calls) {
            v.extraCalls += r.TimesCalled.Get() - calls;
        }
        for (auto& d : runs) {
            if (d->group != k / kGroupUsers) continue;
            const std::size_t offset = kDoorFields[d->index % kGroupDoors].offset;
            const auto it = d->lastValue.find(k);
            std::uint16_t last = it == d->lastValue.end() ? 0 : it->second;
            if (it != d->lastValue.end()) ++editsMade;
            // The journal's last edit: the field at the end, and the
            // door's last confirmed edit unless the door stopped after it.
            const JournalClaims& c = claims[static_cast<std::size_t>(d->index)];
            const auto said = c.lastEdit.find(k);
            if (said != c.lastEdit.end() && WordAt(r, offset) != said->second) {
                ++v.journalUntrue;
                v.Tell("journal", "shared user " + std::to_string(k) + ": door " + std::to_string(d->index) +
                                      "'s journal says " + std::to_string(said->second) + ", the field is " +
                                      std::to_string(WordAt(r, offset)));
            }
            if (it != d->lastValue.end() && d->ok && (said == c.lastEdit.end() || said->second != last)) {
                ++v.unjournaled;
                v.Tell("journal", "shared user " + std::to_string(k) + ": door " + std::to_string(d->index) +
                                      "'s last edit " + std::to_string(last) + " is not its journal's last");
            }
            if (!d->ok && said != c.lastEdit.end()) last = static_cast<std::uint16_t>(said->second);
            PutWord(want, offset, WordAt(r, offset));
            if (WordAt(r, offset) != last) {
                ++v.lostEdits;
                v.Tell("edits", "shared user " + std::to_string(k) + ": door " + std::to_string(d->index) + "'s field is " +
                                    std::to_string(WordAt(r, offset)) + ", its last edit " + std::to_string(last));
            }
        }
        if (Fixtures::RecordBytes(r) != Fixtures::RecordBytes(want)) {
            ++v.otherBytes;
            v.Tell("other bytes", "shared user " + std::to_string(k) + ": " + E2e::EscapeBytes(Fixtures::RecordBytes(r)));
        }
    }
    const bool viewsAgree = secondDir.empty() || Fixtures::ReadFileBytes(secondDir + "/Users.Bbs") == bytes;

    std::printf("LiveBbsStress: %d doors and %d node writer%s%s, %.1f s: %ld door write-backs, %ld node writes, "
                "%zu records at the end\n",
                doors, nodes, nodes == 1 ? "" : "s", secondDir.empty() ? "" : " on two views", took, doorWrites,
                nodeWrites, after.size());
    std::printf("LiveBbsStress: verdict: %ld of %zu users lost, %ld doubled, %ld torn, %ld unknown records, "
                "%ld of %ld node calls lost (%ld extra), %ld of %ld last edits lost, %ld shared users with other "
                "bytes changed, %zu bytes of a partial record, %d doors stopped%s; %ld commands refused for a "
                "held lock and tried again\n",
                v.lostUsers, expected.size(), v.doubledUsers, v.tornRecords, v.unknownRecords, v.lostCalls,
                callsCounted, v.extraCalls, v.lostEdits, editsMade, v.otherBytes, bytes.size() % 158, stopped,
                viewsAgree ? "" : ", the two views differ", refusals);
    if (!probe.empty()) {
        const LockWaits w = ReadLockWaits(runs);
        std::printf("LiveBbsStress: write-back lock wait over %zu locks: p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
                    "%ld had only after another program let go, %ld given up\n",
                    w.gotMs.size(), Percentile(w.gotMs, 50), Percentile(w.gotMs, 99), Percentile(w.gotMs, 100),
                    w.waited, w.gaveUp);
    }
    for (const auto& [kind, list] : v.examples)
        for (const std::string& what : list) ADD_FAILURE() << kind << ": " << what;
    std::printf("LiveBbsStress: journals: %ld lines untrue, %ld confirmed writes unjournaled, %ld writes in flight "
                "landed unjournaled; %ld node appends and %ld node log-offs whose call failed, %ld of the appends "
                "landed\n",
                v.journalUntrue, v.unjournaled, v.landedUnsaid, nodeUnconfirmed,
                failedCalls, v.unconfirmedLanded);
    if (!faults) {
        EXPECT_EQ(stopped, 0) << "doors stopped before the end";
    }
    EXPECT_EQ(bytes.size() % 158, 0u) << "a partial record at the end";
    EXPECT_EQ(v.lostUsers + v.doubledUsers + v.tornRecords + v.unknownRecords, 0) << "added users";
    EXPECT_EQ(v.lostCalls, 0) << "the nodes' calls";
    // A log-off whose call failed may have landed; one that did not is no extra.
    EXPECT_LE(v.extraCalls, faults ? failedCalls : 0) << "the nodes' calls";
    EXPECT_EQ(v.lostEdits + v.otherBytes, 0) << "the shared users";
    EXPECT_EQ(v.journalUntrue + v.unjournaled, 0) << "the doors' journals";
    if (!faults) {
        EXPECT_EQ(v.landedUnsaid, 0) << "writes landed without their journal line";
    }
    EXPECT_EQ(after.size(), static_cast<std::size_t>(shared) + expected.size());
    EXPECT_TRUE(viewsAgree) << "Users.Bbs through " << secondDir << " differs from " << bbs.UsersPath();
}

}  // namespace
