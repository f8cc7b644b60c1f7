#include "app/filetypes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/paths.h"
#include "platform/system/replacement.h"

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
    if (ec || !plat::FileReplacement::replaceWith(path.string(), text)) return false;
    written.push_back(path.string());
    return true;
}

constexpr const char* kEntryName = "applications/tav.desktop";
constexpr const char* kMimeName = "mime/packages/tav.xml";

// What the program writes carries a mark: a checksum of the text before it.
// A file changes or goes only while it still is exactly what some copy of the
// program wrote, whatever program its Exec line names; an edit anywhere, the
// Exec line included, makes it the user's.
struct Mark {
    const char* begin;
    const char* end;
};
constexpr Mark kEntryMark = {"X-TAV-Checksum=", "\n"};
constexpr Mark kTypesMark = {"<!-- X-TAV-Checksum: ", " -->\n"};

std::string checksumOf(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;   // FNV-1a, 64 bits
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string withMark(const std::string& text, const Mark& mark) {
    return text + mark.begin + checksumOf(text) + mark.end;
}

// `text` ends in a mark that matches everything before it.
bool carriesItsMark(const std::string& text, const Mark& mark) {
    const std::size_t markSize = std::strlen(mark.begin) + 16 + std::strlen(mark.end);
    if (text.size() < markSize) return false;
    return withMark(text.substr(0, text.size() - markSize), mark) == text;
}

std::string unmarkedEntryText(const std::string& programPath) {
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

std::string unmarkedTypesText() {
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

// The value of the Exec line without its " %f"; empty when it has another form.
std::string execArgumentOf(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    const std::string tail = " %f";
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) != 0) continue;
        const std::string value = line.substr(5);
        if (value.size() <= tail.size() || value.compare(value.size() - tail.size(), tail.size(), tail) != 0) return {};
        return value.substr(0, value.size() - tail.size());
    }
    return {};
}

// The program that a quoted or plain Exec argument names (QuoteExecArgument's inverse).
std::string unquoteExecArgument(const std::string& argument) {
    if (argument.empty() || argument[0] != '"') return argument;
    if (argument.size() < 2 || argument.back() != '"') return {};
    const std::string inner = argument.substr(1, argument.size() - 2);
    std::string plain;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner.compare(i, 4, "\\\\\\\\") == 0) {
            plain += '\\';
            i += 3;
        } else if (inner.compare(i, 2, "\\\\") == 0 && i + 2 < inner.size()) {
            plain += inner[i + 2];
            i += 2;
        } else if (inner.compare(i, 2, "%%") == 0) {
            plain += '%';
            i += 1;
        } else {
            plain += inner[i];
        }
    }
    return plain;
}

// An entry this program wrote: one with a matching mark, or one that earlier
// copies wrote without a mark, exactly their text for a program called "tav".
bool isOwnEntry(const std::string& text) {
    if (carriesItsMark(text, kEntryMark)) return true;
    const std::string argument = execArgumentOf(text);
    const std::string program = unquoteExecArgument(argument);
    return !program.empty() && plat::filePart(program) == "tav" && text == unmarkedEntryText(program);
}

bool isOwnTypes(const std::string& text) {
    return carriesItsMark(text, kTypesMark) || text == unmarkedTypesText();
}

// `path` is missing or is the program's own: the program may write it.
bool mayWrite(const std::filesystem::path& path, bool (*isOwn)(const std::string&)) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) && isOwn(readAll(path));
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
    return withMark(unmarkedEntryText(programPath), kEntryMark);
}

std::string MimeTypesText() { return withMark(unmarkedTypesText(), kTypesMark); }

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
    const std::filesystem::path types = plat::joinPath(folder, kMimeName);
    std::error_code ec;
    const bool entryThere = std::filesystem::exists(std::filesystem::symlink_status(entry, ec));
    if (systemHas(folder, kEntryName)) {
        // An own entry here would start this copy in place of the installed one.
        if (entryThere && mayWrite(entry, isOwnEntry)) std::filesystem::remove(entry, ec);
    } else if (mayWrite(entry, isOwnEntry)) {
        writeIfChanged(entry, DesktopEntryText(program), written);
    }
    if (!systemHas(folder, kMimeName) && mayWrite(types, isOwnTypes)) writeIfChanged(types, MimeTypesText(), written);
    return written;
}
