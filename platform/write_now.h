// Writing to a terminal, a pipe or a socket without ever waiting, on a
// descriptor the rest of the door writes to in the ordinary way: for the
// stall notice's thread, which must never be held by a full line or a
// stopped console. Where the descriptor itself may block, a second open of
// the same terminal or pipe, non-blocking, is written instead, so the flags
// the door and its parent share stay as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace Platform {

struct NowWriter {
    int fd = -1;  // -1: nothing can be written without waiting
    bool socket = false;
    bool owned = false;  // a second open of the file, closed by NowWriterClose
};

NowWriter NowWriterFor(int fd);
void NowWriterClose(NowWriter& writer);

// One write that never waits; gives how many bytes went out (0 when none:
// the line is full, or gone). The caller queues the rest in front of what
// it has not written yet, so that no sequence is left cut.
std::size_t WriteNow(const NowWriter& writer, std::string_view bytes);

}  // namespace Platform
