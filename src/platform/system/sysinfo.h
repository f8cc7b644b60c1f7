#pragma once
// Small system services: the beep, the memory status and the program's
// version texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace plat {

// A tone of `frequency` Hz for `durationMs`. The desktop has no tone
// generator to drive, so the beep is only recorded (tests read the record).
struct Beep {
    u32 frequency = 0;
    u32 durationMs = 0;
    bool operator==(const Beep&) const = default;
};
void beep(u32 frequency, u32 durationMs);
const std::vector<Beep>& beepLog();
void clearBeepLog();

// Memory in bytes; load is the percentage of physical memory in use.
struct MemoryStatus {
    u64 totalPhysical = 0;
    u64 availablePhysical = 0;
    u64 totalSwap = 0;
    u64 availableSwap = 0;
    u32 load = 0;
};
// From /proc/meminfo, else sysinfo; all zero when neither answers.
MemoryStatus memoryStatus();

// The program's version block: "ProductName", "ProductVersion",
// "FileVersion", "CompanyName"; nullopt for any other name (so callers keep
// their own default text).
std::optional<std::string> versionValue(std::string_view name);
// The version of the build, e.g. "3.2.0".
std::string versionText();

} // namespace plat
