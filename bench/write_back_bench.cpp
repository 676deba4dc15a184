// The write-back a move makes before it loads another user, on a Users.Bbs
// of 65,536 records: the record read again under its lock, compared field
// by field with the record as read and the form, the changed fields
// written. Beside it the one write of the whole record the door made before
// it wrote beside a live BBS, and the write-back with nothing changed (the
// read again and the compare alone).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include "door/state/door_state.h"
#include "door/userfile/user_file.h"
#include "door/userfile/write_back.h"
#include "tests/support/fixtures.h"

namespace {

constexpr std::int32_t kRecords = 65536;
constexpr std::int32_t kOnForm = 40000;

struct Bench {
    Fixtures::TempFolder folder;
    Bench() {
        std::vector<UserRecord> users;
        for (std::int32_t i = 0; i < kRecords; ++i)
            users.push_back(Fixtures::MakeUser({.name = "User " + std::to_string(i), .location = "Helsinki",
                                                .security = 10, .timesCalled = 7}));
        Fixtures::WriteUsersBbs(folder.Path("Users.Bbs"), users);
    }
    void Use() {
        Door = DoorState{};
        Door.SystemPath = folder.dir + "/";
        Door.CurrentRecordNumber = kOnForm;
        ReadUser(Door.CurrentUser, Door.CurrentRecordNumber);
    }
};

Bench& Shared() {
    static Bench bench;
    return bench;
}

// One field changed each time, so that every write-back has a field to write.
void BM_WriteBack_OneFieldChanged(benchmark::State& state) {
    Shared().Use();
    std::uint16_t credit = 0;
    for (auto _ : state) {
        Door.CurrentUser.Credit.Set(++credit);
        std::int32_t n = Door.CurrentRecordNumber;
        benchmark::DoNotOptimize(WriteUser(Door.CurrentUser, n));
    }
}
BENCHMARK(BM_WriteBack_OneFieldChanged);

void BM_WriteBack_NothingChanged(benchmark::State& state) {
    Shared().Use();
    for (auto _ : state) {
        std::int32_t n = Door.CurrentRecordNumber;
        benchmark::DoNotOptimize(WriteUser(Door.CurrentUser, n));
    }
}
BENCHMARK(BM_WriteBack_NothingChanged);

// What the door did before: open, seek, write 158 bytes, close.
void BM_WholeRecordWrite(benchmark::State& state) {
    Shared().Use();
    const std::string path = Shared().folder.Path("Users.Bbs");
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        lseek(fd, static_cast<off_t>(kOnForm) * 158, SEEK_SET);
        benchmark::DoNotOptimize(write(fd, &Door.CurrentUser, sizeof Door.CurrentUser));
        close(fd);
    }
}
BENCHMARK(BM_WholeRecordWrite);

}  // namespace
