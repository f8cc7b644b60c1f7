#pragma once
// What the document fuzz harnesses share: private settings and temporary
// folders (a harness never touches the user's own settings), a message-box
// script that answers every box at once, and the input written to a file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/ui/modal.h"

namespace fuzzenv {

inline void require(bool ok) {
    if (!ok) std::abort();
}

inline const std::string& folder() {
    static const std::string dir = [] {
        std::string base = (std::filesystem::temp_directory_path() / "tav-doc-fuzz-XXXXXX").string();
        char* made = mkdtemp(base.data());
        require(made != nullptr);
        const std::string root = made;
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        setenv("TAV_USER_SETTINGS", (root + "/user.reg").c_str(), 1);
        setenv("TAV_MACHINE_SETTINGS", (root + "/machine.reg").c_str(), 1);
        return root + "/";
    }();
    return dir;
}

inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = folder() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    require(static_cast<bool>(out));
    return path;
}

} // namespace fuzzenv
