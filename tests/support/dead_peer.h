// A TCP connection whose peer is gone without a word, for the tests: a
// network namespace of the test's own, made by a child process (no name:
// it goes with the last process and socket in it, whatever the test did),
// its loopback up, a TCP pair on it handed to the test, and on the test's
// word every packet in it dropped by nftables. Needs root and nft.
#pragma once

#include <sys/types.h>

#include <string>

namespace DeadPeer {

// A connected TCP pair on loopback: the door's end and the caller's. Both
// buffers are small, as a BBS may set them and as a modem-speed link keeps
// them, so that a caller who reads nothing fills them soon; left to grow,
// loopback's would take megabytes.
bool TcpPair(int& door, int& caller);

// False, with the reason, where no dead peer can be made.
bool CanMakeDeadPeers(std::string& why);

struct Net {
    pid_t child = -1;
    int control = -1;
    std::string failure;

    Net() = default;
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;
    ~Net();
    bool Make(int& door, int& caller);  // the pair, in the namespace
    bool Cut();                         // every packet dropped from now on
};

}  // namespace DeadPeer
