// Host files the door meets damaged: ExitInfo.Bbs, Config.Ra and Users.Bbs
// short, empty, a directory or one the door cannot open, at start-up; and
// Users.Bbs vanishing, turning into a directory, becoming unopenable or
// shrinking between two of the door's operations (ExitInfo.Bbs and
// Config.Ra vanishing then too, which cannot matter once started). Each case ends with the
// exit code the door gives for it (a fatal error, a run-time I/O error, or
// a normal end when the damage cannot matter), never with a signal, and
// with the console as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/e2e/faults_session.h"
#include "tests/support/fixture_unwritable.h"

namespace {

using Fixtures::BbsFolder;

enum class Damage { Short, Empty, Directory, Fifo, ReadOnly, Unopenable };

const char* DamageName(Damage d) {
    switch (d) {
        case Damage::Short: return "short";
        case Damage::Empty: return "empty";
        case Damage::Directory: return "a directory";
        case Damage::Fifo: return "a FIFO";
        case Damage::ReadOnly: return "read-only";
        case Damage::Unopenable: return "unopenable";
    }
    return "?";
}

// Puts the damage in place of the file at path; false when this machine
// cannot make a file the door cannot open (the case is then skipped).
bool Damaged(const std::string& path, Damage d, std::size_t shortSize) {
    switch (d) {
        case Damage::Short: {
            std::string bytes = Fixtures::FileExists(path) ? Fixtures::ReadFileBytes(path) : "";
            Fixtures::WriteFileBytes(path, bytes.substr(0, shortSize));
            return true;
        }
        case Damage::Empty: Fixtures::WriteFileBytes(path, ""); return true;
        case Damage::Directory:
            std::remove(path.c_str());
            return mkdir(path.c_str(), 0755) == 0;
        case Damage::Fifo:
            std::remove(path.c_str());
            return mkfifo(path.c_str(), 0644) == 0;
        // The permission bits alone: root could still open the file.
        case Damage::ReadOnly: return chmod(path.c_str(), 0444) == 0;
        case Damage::Unopenable: return Fixtures::MakeUnwritable(path);
    }
    return false;
}

void Undamage(const std::string& path, Damage d) {
    if (d == Damage::Unopenable || d == Damage::ReadOnly) Fixtures::MakeWritable(path);
    if (d == Damage::Directory) rmdir(path.c_str());
}

struct StartCase {
    const char* file;
    Damage damage;
    std::size_t shortSize;
    int code;               // 0: the door runs; the case then ends it with "q"
    const char* message;    // on the console; @ stands for the BBS folder
};

// A FIFO or a device in a host file's place opens without waiting and
// counts as missing, like a folder or a file the door may not write: each
// file by its own rule, and the fatal message says why after the path.
TEST(FileFaults, DamagedHostFilesAtStartUp) {
    const char* kUsersNotFound = "Users.Bbs Not found in path pointed to by Config.Ra: @/Users.Bbs: ";
    const StartCase cases[] = {
        // ExitInfo.Bbs: a read past its end, or no caller at all (the door
        // then runs at the console).
        {"ExitInfo.Bbs", Damage::Short, 300, 100, "Runtime error 100"},
        {"ExitInfo.Bbs", Damage::Empty, 0, 100, "Runtime error 100"},
        {"ExitInfo.Bbs", Damage::Directory, 0, 0, ""},
        {"ExitInfo.Bbs", Damage::Fifo, 0, 0, ""},
        {"ExitInfo.Bbs", Damage::ReadOnly, 0, 0, ""},
        {"ExitInfo.Bbs", Damage::Unopenable, 0, 0, ""},
        // Config.Ra: a read past its end, or not found.
        {"Config.Ra", Damage::Short, 1000, 100, "Runtime error 100"},
        {"Config.Ra", Damage::Empty, 0, 100, "Runtime error 100"},
        {"Config.Ra", Damage::Directory, 0, 5, "@/Config.Ra not found.: Is a directory"},
        {"Config.Ra", Damage::Fifo, 0, 5, "@/Config.Ra not found.: not a regular file"},
        {"Config.Ra", Damage::ReadOnly, 0, 5, "@/Config.Ra not found.: Permission denied"},
        {"Config.Ra", Damage::Unopenable, 0, 5, "@/Config.Ra not found.: "},
        // Users.Bbs: no whole record to read, or not found.
        {"Users.Bbs", Damage::Short, 100, 100, "Runtime error 100"},
        {"Users.Bbs", Damage::Empty, 0, 100, "Runtime error 100"},
        {"Users.Bbs", Damage::Directory, 0, 4, "Is a directory"},
        {"Users.Bbs", Damage::Fifo, 0, 4, "not a regular file"},
        {"Users.Bbs", Damage::ReadOnly, 0, 4, "Permission denied"},
        {"Users.Bbs", Damage::Unopenable, 0, 4, ""},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + DamageName(c.damage));
        BbsFolder bbs({.users = FaultsE2e::Users(), .exitInfo = DoorE2e::RemoteCaller(100)});
        const std::string path = bbs.Path(c.file);
        if (!Damaged(path, c.damage, c.shortSize)) {
            ADD_FAILURE() << "cannot make the file unopenable here";
            continue;
        }
        std::string message = c.message;
        if (std::string(c.file) == "Users.Bbs" && c.code == 4) message = kUsersNotFound + message;
        for (std::size_t at; (at = message.find('@')) != std::string::npos;) message.replace(at, 1, bbs.Dir());
        const bool usersIsAFile =
            std::string(c.file) != "Users.Bbs" || (c.damage != Damage::Directory && c.damage != Damage::Fifo);
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        std::string script;
        if (c.code == 0) script += "wait local $localprompt\nlocal \"q\"\n";
        script += "expect exit " + std::to_string(c.code) + "\n";
        if (!message.empty()) script += "expect local " + FaultsE2e::Quoted(message) + "\n";
        script += "expect settings restored\n";
        E2e::RunScript(s, script);
        EXPECT_EQ(s.process.termSignal, 0);
        Undamage(path, c.damage);
        if (usersIsAFile) {
            EXPECT_EQ(bbs.UsersBytes(), s.usersAtStart);
        }
    }
}

struct BetweenCase {
    const char* what;
    std::function<bool(const BbsFolder&)> change;   // between two operations
    const char* keys;                                // the operation after it
    int code;
    const char* message;
};

bool Remove(const BbsFolder& bbs) { return std::remove(bbs.UsersPath().c_str()) == 0; }

TEST(FileFaults, UsersBbsChangingBetweenOperations) {
    const char* kNotFound = "Users.Bbs Not found in path pointed to by Config.Ra";
    const BetweenCase cases[] = {
        {"vanished, then >", Remove, ">", 4, kNotFound},
        {"vanished, then <", Remove, "<", 4, kNotFound},
        {"vanished, then Home", Remove, "[H", 4, kNotFound},
        {"vanished, then G", Remove, "g", 4, kNotFound},
        {"vanished, then $", Remove, "$", 4, kNotFound},
        {"vanished, then %", Remove, "%", 4, kNotFound},
        {"vanished, then R", Remove, "r", 4, kNotFound},
        {"vanished, then @", Remove, "@", 4, kNotFound},
        {"vanished, then q", Remove, "q", 4, kNotFound},
        // An untouched new record is not written back: counting the records
        // of the file is the first thing to fail (an I/O error, no such file).
        {"vanished after @, then @", nullptr, "@", 2, "Runtime error 2"},
        {"a directory, then >",
         [](const BbsFolder& b) { return Remove(b) && mkdir(b.UsersPath().c_str(), 0755) == 0; }, ">", 4,
         kNotFound},
        {"unopenable, then >", [](const BbsFolder& b) { return Fixtures::MakeUnwritable(b.UsersPath()); },
         ">", 4, kNotFound},
        // Shrunk by another program: the record on the form is gone, so
        // the key writes nothing and is refused; the same key again goes on
        // without writing, and a move then meets the empty file (error 100).
        {"emptied, then >", [](const BbsFolder& b) { return truncate(b.UsersPath().c_str(), 0) == 0; }, ">>",
         100, "Runtime error 100"},
        {"cut to a partial record, then <",
         [](const BbsFolder& b) { return truncate(b.UsersPath().c_str(), 100) == 0; }, "<<", 100,
         "Runtime error 100"},
        {"emptied, then $", [](const BbsFolder& b) { return truncate(b.UsersPath().c_str(), 0) == 0; },
         "$$qq", 0, ""},
        // The host's files are read at start-up only.
        {"Config.Ra vanished, then >",
         [](const BbsFolder& b) { return std::remove(b.Path("Config.Ra").c_str()) == 0; }, ">", 0, ""},
        {"ExitInfo.Bbs vanished, then >",
         [](const BbsFolder& b) { return std::remove(b.Path("ExitInfo.Bbs").c_str()) == 0; }, ">", 0, ""},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs({.users = FaultsE2e::Users(), .exitInfo = DoorE2e::RemoteCaller(100)});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\n"));
        if (c.change) {
            ASSERT_TRUE(c.change(bbs));
        } else {
            ASSERT_TRUE(E2e::RunScript(s, "line \"@\"\nexpect line $prompt\n"));
            ASSERT_TRUE(Remove(bbs));
        }
        std::string script = "line " + FaultsE2e::Quoted(c.keys) + "\n";
        if (c.code == 0) script += "expect line $prompt\nline \"q\"\n";
        script += "expect exit " + std::to_string(c.code) + "\n";
        if (*c.message) script += "expect local \"" + std::string(c.message) + "\"\n";
        script += "expect settings restored\n";
        E2e::RunScript(s, script);
        EXPECT_EQ(s.process.termSignal, 0);
        Fixtures::MakeWritable(bbs.UsersPath());
        rmdir(bbs.UsersPath().c_str());
    }
}

// A Users.Bbs that no one may write (the permission bits alone, which root
// is not held back by) or that turned into a FIFO is never written: the
// write-back of a held edit ends the door with fatal error 4 and the
// reason, whoever runs it, and the file keeps every byte.
TEST(FileFaults, AUsersBbsNoOneMayWriteIsNeverWritten) {
    const struct {
        const char* what;
        bool fifo;
        const char* keys;
        const char* reason;
    } cases[] = {
        {"read-only, then >", false, ">", "Permission denied"},
        {"read-only, then q", false, "q", "Permission denied"},
        {"read-only, then R", false, "r", "Permission denied"},
        {"a FIFO, then >", true, ">", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsFolder bbs({.users = FaultsE2e::Users(), .exitInfo = DoorE2e::RemoteCaller(100)});
        E2e::Session s;
        ASSERT_TRUE(DoorE2e::StartRemote(s, bbs));
        ASSERT_TRUE(E2e::RunScript(s, "expect line $prompt\nline \"nEDITED1\\r\"\nexpect line $prompt\n"));
        if (c.fifo) {
            ASSERT_EQ(std::remove(bbs.UsersPath().c_str()), 0);
            ASSERT_EQ(mkfifo(bbs.UsersPath().c_str(), 0644), 0);
        } else {
            ASSERT_EQ(chmod(bbs.UsersPath().c_str(), 0444), 0);
        }
        E2e::RunScript(s, "line " + FaultsE2e::Quoted(c.keys) + "\nexpect exit 4\nexpect local " +
                              FaultsE2e::Quoted("Users.Bbs Not found in path pointed to by Config.Ra: " +
                                                bbs.UsersPath() + ": " + c.reason + "\r") +
                              "\nexpect settings restored\n");
        if (!c.fifo) {
            EXPECT_EQ(bbs.UsersBytes(), s.usersAtStart);
            Fixtures::MakeWritable(bbs.UsersPath());
        }
    }
}

}  // namespace
