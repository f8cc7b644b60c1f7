// Beep record, memory status and version texts.
#include "platform/system/sysinfo.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

#ifndef TAV_PROJECT_VERSION
#error "TAV_PROJECT_VERSION must come from the build"
#endif

namespace plat {
namespace {

// Keeps one process-wide list of beeps, created at first use, that the beep functions share and
// hand out by reference. Memory figures are read afresh on each call, while the version texts are
// fixed when the program is built.
std::vector<Beep>& beeps() {
    static std::vector<Beep> log;
    return log;
}

} // namespace

void beep(u32 frequency, u32 durationMs) { beeps().push_back({frequency, durationMs}); }
const std::vector<Beep>& beepLog() { return beeps(); }
void clearBeepLog() { beeps().clear(); }

MemoryStatus memoryStatus() {
    MemoryStatus m;
    bool haveAvailable = false;
    if (std::FILE* f = std::fopen("/proc/meminfo", "re")) {
        char key[64];
        unsigned long long kb = 0;
        // A line without a unit, such as "HugePages_Total: 0", still yields 2, because the literal
        // kB is matched after both conversions are counted.
        while (std::fscanf(f, "%63s %llu kB\n", key, &kb) == 2) {
            if (!std::strcmp(key, "MemTotal:")) m.totalPhysical = u64(kb) * 1024;
            else if (!std::strcmp(key, "MemAvailable:")) { m.availablePhysical = u64(kb) * 1024; haveAvailable = true; }
            else if (!std::strcmp(key, "SwapTotal:")) m.totalSwap = u64(kb) * 1024;
            else if (!std::strcmp(key, "SwapFree:")) m.availableSwap = u64(kb) * 1024;
        }
        std::fclose(f);
    }
    // The fallback overwrites the swap figures too, so all four come from one source; if it fails,
    // whatever was parsed stays.
    if (m.totalPhysical == 0 || !haveAvailable) {
        struct sysinfo si {};
        if (::sysinfo(&si) == 0) {
            const u64 unit = si.mem_unit ? si.mem_unit : 1;
            m.totalPhysical = u64(si.totalram) * unit;
            m.availablePhysical = u64(si.freeram + si.bufferram) * unit;
            m.totalSwap = u64(si.totalswap) * unit;
            m.availableSwap = u64(si.freeswap) * unit;
        }
    }
    // Guards against division by zero and unsigned wrap-around, leaving load at 0. With 8000 total
    // and 6000 available, 2000 * 100 / 8000 gives 25, rounded down.
    if (m.totalPhysical > 0 && m.availablePhysical <= m.totalPhysical)
        m.load = u32((m.totalPhysical - m.availablePhysical) * 100 / m.totalPhysical);
    return m;
}

std::string versionText() { return TAV_PROJECT_VERSION; }

std::optional<std::string> versionValue(std::string_view name) {
    if (name == "ProductName") return std::string("tav");
    if (name == "ProductVersion" || name == "FileVersion") return versionText();
    if (name == "CompanyName") return std::string("Kestrin");
    return std::nullopt;
}

} // namespace plat
