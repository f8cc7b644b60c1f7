#pragma once
// Private settings, data, runtime and temporary folders for one test process, so
// that tests never touch the user's real settings and can run in parallel.
// Header-only: programs that do not link the test support use it too.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Makes the folders under the temporary folder, points the program's
// environment at them and returns their root (the caller removes it).
inline std::string MakePrivateTestRoot() {
    std::string root = std::filesystem::temp_directory_path().string() + "/tav-test-XXXXXX";
    if (!mkdtemp(root.data())) std::abort();
    for (const char* sub : {"/config", "/data", "/runtime", "/tmp"}) std::filesystem::create_directories(root + sub);
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    // The program registers its file types in the user's data folder at
    // every start: a test's start registers them in a folder of its own.
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    setenv("TAV_MACHINE_SETTINGS", (root + "/machine.reg").c_str(), 1);
    setenv("TAV_USER_SETTINGS", (root + "/config/user.reg").c_str(), 1);
    setenv("TAV_TEST_ROOT", root.c_str(), 1);
    // No test reaches a serial port, bus or board of the machine: a port
    // opens pseudo-terminals only, in this process and in its children.
    setenv("TAV_PSEUDO_TERMINALS_ONLY", "1", 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return root;
}
