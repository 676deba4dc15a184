// One line appended to a shared file: whole or not at all whatever the file
// is (a folder, a link, a FIFO with or without a reader, a full pipe, a
// file at its size limit), never waiting for ever on an open or on another
// program's lock; the time stamp made by arithmetic alone, as a signal
// handler can; and the end line a fatal signal writes from its handler.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files_append.h"
#include "platform/signals.h"
#include "tests/platform/child_process.h"

namespace {

using Platform::AppendLine;
using Platform::AppendOutcome;

struct TempFolder {
    std::string dir;
    TempFolder() {
        char name[] = "/tmp/kivra-append-XXXXXX";
        dir = mkdtemp(name) ? name : "";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void WriteAllText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

const char* Name(AppendOutcome o) {
    switch (o) {
        case AppendOutcome::Written: return "written";
        case AppendOutcome::Unopenable: return "unopenable";
        case AppendOutcome::NoReader: return "no reader";
        case AppendOutcome::Busy: return "busy";
        case AppendOutcome::NoRoom: return "no room";
    }
    return "?";
}

AppendOutcome Append(const std::string& path, const std::string& line, int waitMs = 2000) {
    return AppendLine(path.c_str(), line.data(), line.size(), waitMs);
}

TEST(UtcStamp, ArithmeticAgreesWithTheCLibrary) {
    std::vector<std::time_t> times = {0,          59,         86399,      86400,
                                      951782400,  951868799,  951868800,  978307199,
                                      1709164800, 4102444799, 4102444800, 4107542400,
                                      253402300799};
    // Every day of four years across a leap day and a century's end, at a
    // moment that moves through the day.
    for (std::time_t t = 4039372800 - 2 * 365 * 86400LL; t < 4039372800 + 2 * 365 * 86400LL;
         t += 86400 + 3607)
        times.push_back(t);
    for (std::time_t t : times) {
        tm utc{};
        ASSERT_NE(gmtime_r(&t, &utc), nullptr);
        char expected[32];
        strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &utc);
        char text[Platform::kUtcStampSize];
        Platform::FormatUtcStamp(t, text);
        ASSERT_STREQ(text, expected) << "at " << t;
    }
}

struct Pipe {
    std::string path;
    int reader = -1;
    int writer = -1;
    ~Pipe() {
        if (reader >= 0) close(reader);
        if (writer >= 0) close(writer);
    }
};

// A FIFO in the folder; with a reader (which reads nothing until asked), and
// with the pipe filled to the last byte when full.
void MakePipe(Pipe& p, const std::string& path, bool withReader, bool full) {
    p.path = path;
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    if (!withReader) return;
    p.reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(p.reader, 0);
    if (!full) return;
    p.writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(p.writer, 0);
    const std::string block(4096, 'f');
    while (write(p.writer, block.data(), block.size()) > 0) {
    }
    while (write(p.writer, "f", 1) > 0) {
    }
}

TEST(AppendLine, WholeOrNotAtAllWhateverThePathIs) {
    const std::string line = "2026-12-24T08:20:31Z node /n port 1 security 9 user 0: new user\n";
    struct Case {
        const char* what;
        AppendOutcome outcome;
        std::string_view readerGets;  // what the FIFO's reader finds
    };
    const Case cases[] = {
        {"a file not there yet", AppendOutcome::Written, ""},
        {"a file holding lines", AppendOutcome::Written, ""},
        {"a folder", AppendOutcome::Unopenable, ""},
        {"a link to a file", AppendOutcome::Unopenable, ""},
        {"a link to nothing", AppendOutcome::Unopenable, ""},
        {"a FIFO nobody reads", AppendOutcome::NoReader, ""},
        {"a FIFO with a reader", AppendOutcome::Written, line},
        {"a full FIFO", AppendOutcome::NoRoom, ""},
        {"a FIFO and a line longer than a pipe takes whole", AppendOutcome::NoRoom, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.Path("journal");
        const std::string what = c.what;
        const std::string old = "an old line\n";
        std::string text = line;
        Pipe pipe;
        if (what == "a file holding lines") WriteAllText(path, old);
        if (what == "a folder") {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        }
        if (what == "a link to a file") {
            WriteAllText(dir.Path("target"), old);
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        }
        if (what == "a link to nothing") {
            ASSERT_EQ(symlink("target", path.c_str()), 0);
        }
        if (what.find("FIFO") != std::string::npos)
            MakePipe(pipe, path, what != "a FIFO nobody reads", what == "a full FIFO");
        if (what.find("longer") != std::string::npos) text = std::string(PIPE_BUF, 'x') + "\n";

        const long long start = PlatformTest::NowMs();
        const AppendOutcome outcome = Append(path, text);
        EXPECT_LT(PlatformTest::NowMs() - start, 1000) << "the append waited";
        EXPECT_EQ(Name(outcome), std::string(Name(c.outcome)));
        if (what == "a file not there yet") {
            EXPECT_EQ(ReadAll(path), line);
        }
        if (what == "a file holding lines") {
            EXPECT_EQ(ReadAll(path), old + line);
        }
        if (what == "a link to a file") {
            EXPECT_EQ(ReadAll(dir.Path("target")), old);
        }
        if (what == "a link to nothing") {
            EXPECT_FALSE(Exists(dir.Path("target")));
        }
        if (pipe.reader >= 0 && pipe.writer < 0) {
            EXPECT_EQ(PlatformTest::ReadFor(pipe.reader, 50), c.readerGets);
        }
    }
}

// A line past the file-size limit (a full disk alike) leaves nothing of
// itself, and the next line that fits starts where the file ended.
TEST(AppendLine, AShortWriteIsCutBackToWhereTheLineBegan) {
    TempFolder dir;
    const std::string path = dir.Path("journal");
    const std::string old = "2026-12-24T08:20:31Z an old line\n";
    WriteAllText(path, old);
    const std::string longLine = std::string(60, 'L') + "\n";
    const std::string shortLine = std::string(20, 's') + "\n";
    const pid_t pid = PlatformTest::StartChild([&] {
        // SIGXFSZ ignored, as the door has it: the write comes up short.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = old.size() + 40;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        if (Append(path, longLine) != AppendOutcome::NoRoom) return 91;
        if (Append(path, shortLine) != AppendOutcome::Written) return 92;
        if (Append(path, longLine) != AppendOutcome::NoRoom) return 93;
        return 0;
    });
    EXPECT_EQ(PlatformTest::WaitChild(pid, 5000), 0);
    EXPECT_EQ(ReadAll(path), old + shortLine);
}

// Another program holding the end of the journal: waited for within the
// bound, and the line dropped after it.
TEST(AppendLine, AnotherProgramsLockOnTheEndIsWaitedForWithinTheBound) {
    struct Case {
        int holdMs;
        int waitMs;
        AppendOutcome outcome;
    } cases[] = {{300, 2000, AppendOutcome::Written}, {3000, 400, AppendOutcome::Busy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holdMs);
        TempFolder dir;
        const std::string path = dir.Path("journal");
        WriteAllText(path, "old\n");
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t holder = PlatformTest::StartChild([&] {
            const int fd = open(path.c_str(), O_WRONLY);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_END;
            if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) return 1;
            if (write(ready[1], "r", 1) != 1) return 2;
            usleep(static_cast<useconds_t>(c.holdMs) * 1000);
            return 0;
        });
        close(ready[1]);
        ASSERT_EQ(PlatformTest::ReadUntil(ready[0], "r", 5000), "r");
        close(ready[0]);
        const long long start = PlatformTest::NowMs();
        const AppendOutcome outcome = Append(path, "new\n", c.waitMs);
        const long long took = PlatformTest::NowMs() - start;
        EXPECT_EQ(Name(outcome), std::string(Name(c.outcome)));
        if (c.outcome == AppendOutcome::Written) {
            EXPECT_GE(took, c.holdMs - 50);
            EXPECT_EQ(ReadAll(path), "old\nnew\n");
        } else {
            EXPECT_GE(took, c.waitMs - 10);
            EXPECT_LT(took, c.waitMs + 1000);
            EXPECT_EQ(ReadAll(path), "old\n");
        }
        EXPECT_EQ(PlatformTest::WaitChild(holder, 5000), 0);
    }
}

// The end line of a fatal signal, from the handler: the time stamp and the
// text set for that signal, once, and the status the signal gives.
TEST(SignalEndLine, WrittenFromTheHandlerWithItsStamp) {
    for (const Platform::EndSignal& s : Platform::kEndSignals) {
        SCOPED_TRACE(s.name);
        TempFolder dir;
        const std::string path = dir.Path("journal");
        WriteAllText(path, "old\n");
        const pid_t pid = PlatformTest::StartChild([&] {
            Platform::SignalsInstall();
            Platform::SetSignalEndJournal(path, 2000);
            for (const Platform::EndSignal& e : Platform::kEndSignals)
                Platform::SetSignalEndText(e.signal, std::string("node /n ended by ") + e.name);
            raise(s.signal);
            return 0;
        });
        EXPECT_EQ(PlatformTest::WaitChild(pid, 5000), s.code);
        const std::string text = ReadAll(path);
        ASSERT_GE(text.size(), 24u) << text;
        EXPECT_EQ(text.substr(0, 4), "old\n");
        const std::string stamp = text.substr(4, 20);
        for (std::size_t i = 0; i < stamp.size(); ++i)
            EXPECT_EQ(std::isdigit(static_cast<unsigned char>(stamp[i])) != 0,
                      std::string("dddd-dd-ddTdd:dd:ddZ")[i] == 'd')
                << stamp;
        EXPECT_EQ(text.substr(24), " node /n ended by " + std::string(s.name) + "\n");
    }
}

}  // namespace
