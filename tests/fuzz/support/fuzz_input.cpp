#include "fuzz/support/fuzz_input.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "resources/install.h"

namespace {

// Where the private folder goes. Per-input work stays in memory: in /dev/shm
// where there is one, since every settings change syncs its file, which on a
// disk costs milliseconds per input. A TMPDIR of its own wins (the replays
// point it into the build tree, where a harness that aborts leaves its folder).
std::filesystem::path baseFolder() {
    const char* tmp = getenv("TMPDIR");
    std::error_code ec;
    if ((!tmp || !*tmp) && std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

struct PrivateFolder {
    std::string path;
    PrivateFolder() {
        std::string base = (baseFolder() / "tav-fuzz-XXXXXX").string();
        if (!mkdtemp(base.data())) std::abort();
        path = base + "/";
        setenv("TAV_MACHINE_SETTINGS", (path + "machine.reg").c_str(), 1);
        setenv("TAV_USER_SETTINGS", (path + "user.reg").c_str(), 1);
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        setenv("TMPDIR", path.c_str(), 1);
        if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Reports of damaged settings lines are expected here.
        plat::setSettingsReporter([](const std::string&) {});
        res::InstallProgramResources();
    }
    ~PrivateFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

void fuzzRequire(bool ok) {
    if (!ok) std::abort();
}

const std::string& FuzzInput::folder() {
    static const PrivateFolder folder;
    return folder.path;
}

std::string FuzzInput::writeFile(std::string_view name, const uint8_t* data, size_t size) {
    const std::string path = folder() + std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    fuzzRequire(static_cast<bool>(out));
    return path;
}

FuzzInput::FuzzInput(const uint8_t* data, size_t size, std::string_view fileName) : data_(data), size_(size) {
    const std::string& dir = folder();
    std::error_code ignored;
    std::filesystem::remove(dir + "machine.reg", ignored);
    std::filesystem::remove(dir + "user.reg", ignored);
    plat::Clock::setVirtual(false);
    script_ = std::make_unique<plat::ModalScript>();
    path_ = writeFile(fileName, data, size);
}

FuzzInput::~FuzzInput() {
    script_.reset();
    plat::Clock::setVirtual(false);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}
