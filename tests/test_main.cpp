// Test entry point: every test process gets its own private settings, runtime
// and temporary folders, so that tests never touch the user's real settings
// and can run in parallel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/devices/serial.h"
#include "support/private_root.h"
#include "resources/install.h"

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
    res::InstallProgramResources();
    const std::string root = MakePrivateTestRoot();
    ::testing::InitGoogleTest(&argc, argv);
    // A port opened on a device of the machine fails the test that opened
    // it, which goes on with the port refused.
    plat::setRefusedDeviceHandler([](const std::string& path) {
        ADD_FAILURE() << "a test opened the device " << path << "; tests may open pseudo-terminals only";
    });
    const int rc = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return rc;
}
