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

constexpr const char* kEntryName = "applications/tav.desktop";
constexpr const char* kMimeName = "mime/packages/tav.xml";

// Every line but the Exec line, which names the program.
std::string withoutExecLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, rest;
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) != 0) rest += line + "\n";
    return rest;
}

// The entry is one this program writes, for whichever program it names.
bool isOwnEntry(const std::string& text) {
    return text.find("\nExec=") != std::string::npos && withoutExecLine(text) == withoutExecLine(DesktopEntryText(""));
}

// A system data folder other than the user's holds `name`.
bool systemHas(const std::string& userFolder, const char* name) {
    std::error_code ec;
    for (const std::string& folder : SystemDataFolders())
        if (folder != userFolder && std::filesystem::is_regular_file(plat::joinPath(folder, name), ec)) return true;
    return false;
}

} // namespace

std::vector<std::string> SystemDataFolders() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const std::string list = dirs && *dirs ? dirs : "/usr/local/share/:/usr/share/";
    std::vector<std::string> folders;
    std::istringstream in(list);
    std::string folder;
    while (std::getline(in, folder, ':'))
        if (isAbsolute(folder.c_str())) folders.push_back(plat::withSlash(folder));
    return folders;
}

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
    const std::string folder = plat::withSlash(dataFolder);
    writeIfChanged(plat::joinPath(folder, kEntryName), DesktopEntryText(programPath), written);
    writeIfChanged(plat::joinPath(folder, kMimeName), MimeTypesText(), written);
    return written;
}

std::vector<std::string> RegisterShellFileTypes(const std::string& programPath) {
    const std::string folder = UserDataFolder();
    std::vector<std::string> written;
    if (folder.empty()) return written;
    const std::string program = programPath.empty() ? plat::joinPath(plat::programDirectory(), "tav") : programPath;
    const std::filesystem::path entry = plat::joinPath(folder, kEntryName);
    std::error_code ec;
    const bool entryThere = std::filesystem::is_regular_file(entry, ec);
    if (systemHas(folder, kEntryName)) {
        // An own entry here would start this copy in place of the installed one.
        if (entryThere && isOwnEntry(readAll(entry))) std::filesystem::remove(entry, ec);
    } else if (!entryThere || isOwnEntry(readAll(entry))) {
        writeIfChanged(entry, DesktopEntryText(program), written);
    }
    if (!systemHas(folder, kMimeName)) writeIfChanged(folder + kMimeName, MimeTypesText(), written);
    return written;
}
