// A file replaced only once it is complete: the new file appears under the
// old name whole or not at all, whatever way the program ends while it is
// being written (a failed write, a fatal signal), and nothing of it stays
// behind in the folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/signals.h"
#include "tests/platform/child_process.h"

namespace {

class Replacement : public testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/kivra-replace-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        target = dir + "/Report.txt";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::string dir, target;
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

TEST_F(Replacement, TakesTheNameOnlyWhenComplete) {
    WriteAllText(target, "old");
    std::string newPath;
    int fd = Platform::CreateReplacementChecked(target, newPath, false);
    Platform::WriteAll(fd, "new report", 10, target);
    EXPECT_EQ(ReadAll(target), "old") << "the old file changed before the new one was in place";
    EXPECT_EQ(Names().size(), 2u);
    Platform::PutReplacementInPlaceChecked(fd, newPath, target);
    EXPECT_EQ(ReadAll(target), "new report");
    EXPECT_EQ(Names(), std::vector<std::string>{"Report.txt"});
}

// Ends while the replacement is being written: the old file whole, nothing
// beside it.
TEST_F(Replacement, AnEndHalfWayLeavesTheOldFileAndNothingElse) {
    struct Case {
        const char* what;
        int code;
        void (*end)(int fd, const std::string& target);
    } cases[] = {
        {"a write past the file-size limit", 101,
         [](int fd, const std::string& target) {
             rlimit limit{};
             limit.rlim_cur = limit.rlim_max = 4;
             setrlimit(RLIMIT_FSIZE, &limit);
             Platform::WriteAll(fd, "a longer report", 15, target);
         }},
        {"SIGTERM", 128 + SIGTERM, [](int, const std::string&) { raise(SIGTERM); }},
        {"SIGINT", 128 + SIGINT, [](int, const std::string&) { raise(SIGINT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAllText(target, "old");
        const std::string path = target;
        pid_t pid = PlatformTest::StartChild([&c, path] {
            Platform::SignalsInstall();
            std::string newPath;
            int fd = Platform::CreateReplacementChecked(path, newPath, false);
            Platform::WriteAll(fd, "half", 4, path);
            c.end(fd, path);
            return 0;
        });
        EXPECT_EQ(PlatformTest::WaitChild(pid, 5000), c.code);
        EXPECT_EQ(ReadAll(target), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{"Report.txt"});
    }
}

// A link of that name is replaced by the file, never written through; a
// read-only file or a folder of that name is refused before anything is
// written.
TEST_F(Replacement, ALinkIsReplacedAReadOnlyFileRefused) {
    const std::string victim = dir + "/precious";
    WriteAllText(victim, "keep");
    ASSERT_EQ(symlink("precious", target.c_str()), 0);
    std::string newPath;
    int fd = Platform::CreateReplacementChecked(target, newPath, false);
    Platform::WriteAll(fd, "report", 6, target);
    Platform::PutReplacementInPlaceChecked(fd, newPath, target);
    EXPECT_EQ(ReadAll(victim), "keep");
    struct stat st;
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_EXIT(Platform::CreateReplacementChecked(target, newPath, false), testing::ExitedWithCode(5),
                "");
    ASSERT_EQ(unlink(target.c_str()), 0);
    ASSERT_EQ(mkdir(target.c_str(), 0755), 0);
    EXPECT_EXIT(Platform::CreateReplacementChecked(target, newPath, false), testing::ExitedWithCode(5),
                "");
}

}  // namespace
