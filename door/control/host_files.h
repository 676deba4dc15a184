// ExitInfo.Bbs and Config.Ra: the few fields the door reads from the host
// BBS. Both are opened read-write and never written; one that is read-only,
// a folder, a FIFO or a device counts as missing.
#pragma once

#include <cstdint>
#include <string>

inline constexpr std::size_t kExitInfoRecordSize = 476;
inline constexpr std::size_t kConfigRecordSize = 2572;

struct ExitInfoRecord {
    std::uint16_t FirstWord = 0;       // 0: the caller is at the console
    std::uint16_t CallerSecurity = 0;  // offset 373
};

bool ReadExitInfo(ExitInfoRecord& info);
// Sets systemPath only when Config.Ra was found.
bool ReadConfig(std::string& systemPath);
