#include "app/filetypes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/paths.h"

namespace {

struct FileType {
    const char* mime;
    const char* comment;
    const char* pattern;
};

// The document strings' file types: area-scan, single-point and previous-generation files.
constexpr FileType kTypes[] = {
    {"application/x-tav-area-data", "TAV Area Data", "*.arz"},
    {"application/x-tav-point-data", "TAV Point Data", "*.ptz"},
    {"application/x-tav310-area-data", "TAV 310 Area Data", "*.fld"},
};

bool isAbsolute(const char* p) { return p && p[0] == '/'; }

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Written beside and renamed into place, so that a reader never sees half a file.
bool writeIfChanged(const std::filesystem::path& path, const std::string& text, std::vector<std::string>& written) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec) && readAll(path) == text) return true;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    const std::filesystem::path temp = path.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    written.push_back(path.string());
    return true;
}

} // namespace

std::string UserDataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (isAbsolute(data)) return std::string(data) + "/";
    const char* home = std::getenv("HOME");
    if (isAbsolute(home)) return std::string(home) + "/.local/share/";
    return {};
}

std::string QuoteExecArgument(const std::string& argument) {
    bool plain = !argument.empty();
    for (char c : argument)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '-' || c == '_' || c == '+'))
            plain = false;
    if (plain) return argument;
    // Inside double quotes the Exec line escapes ", `, $ and \ with a backslash;
    // the desktop entry's string escaping then doubles each backslash.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '\\') {
            quoted += "\\\\\\\\";   // \\ on the Exec line, each backslash doubled again
            continue;
        }
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '%') quoted += '%';   // a literal percent sign is %%
        if (c == '\n' || c == '\r') continue;
        quoted += c;
    }
    return quoted + "\"";
}

std::string DesktopEntryText(const std::string& programPath) {
    std::string mimes;
    for (const FileType& t : kTypes) mimes += std::string(t.mime) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=TAV\n"
           "Comment=Scanning vibrometer measurements\n"
           "Exec=" + QuoteExecArgument(programPath) + " %f\n"
           "Icon=tav\n"
           "Terminal=false\n"
           "Categories=Science;Engineering;\n"
           "MimeType=" + mimes + "\n";
}

std::string MimeTypesText() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const FileType& t : kTypes) {
        text += std::string("  <mime-type type=\"") + t.mime + "\">\n";
        text += std::string("    <comment>") + t.comment + "</comment>\n";
        text += std::string("    <glob pattern=\"") + t.pattern + "\"/>\n";
        text += "  </mime-type>\n";
    }
    return text + "</mime-info>\n";
}

std::vector<std::string> WriteShellFileTypes(const std::string& dataFolder, const std::string& programPath) {
    std::vector<std::string> written;
    if (dataFolder.empty()) return written;
    std::string folder = dataFolder;
    if (folder.back() != '/') folder += '/';
    writeIfChanged(folder + "applications/tav.desktop", DesktopEntryText(programPath), written);
    writeIfChanged(folder + "mime/packages/tav.xml", MimeTypesText(), written);
    return written;
}

std::vector<std::string> RegisterShellFileTypes(const std::string& programPath) {
    const std::string folder = UserDataFolder();
    if (folder.empty()) return {};
    return WriteShellFileTypes(folder, programPath.empty() ? plat::programDirectory() + "tav" : programPath);
}
