// Test entry point: every test process gets its own private settings, runtime
// and temporary folders, so that tests never touch the user's real settings
// and can run in parallel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string makePrivateRoot() {
    std::string base = std::filesystem::temp_directory_path().string() + "/tav-test-XXXXXX";
    char* made = mkdtemp(base.data());
    if (!made) std::abort();
    return made;
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak checker of this compiler's sanitizer runtime follows the blocks of
// dynamically allocated thread-local storage through __tls_get_addr, and its
// record goes stale under this C library: the checker then crashes at exit at
// random. Without that tracking it still scans every thread's stack, registers
// and static thread-local storage.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
    const std::string root = makePrivateRoot();
    for (const char* sub : {"/config", "/runtime", "/tmp"})
        std::filesystem::create_directories(root + sub);
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("TAV_MACHINE_SETTINGS", (root + "/machine.reg").c_str(), 1);
    setenv("TAV_USER_SETTINGS", (root + "/config/user.reg").c_str(), 1);
    setenv("TAV_TEST_ROOT", root.c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return rc;
}
