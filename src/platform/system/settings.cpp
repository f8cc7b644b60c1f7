// Settings files in the registry-export format: parsing, lookup, atomic
// write-through.
#include "platform/system/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/system/replacement.h"

namespace plat {
namespace {

// Holds settings in memory as sections of typed values, read from a text file and written back
// whole. Reads go through lookup, which first calls refresh; that skips parsing while the file's
// stat stamp is unchanged, and takes the built-in defaults when there is no file. Setters and
// deletions refresh too, change a copy of the content and hand it to commit, which replaces the
// file first and adopts the copy only on success. Lines that cannot be parsed are skipped, kept in
// damaged and reported once per process.
enum class Kind { Int, Text, Other };

// An empty name stands for the section's default value, written '@' in the file. number counts
// only for Int, text only for Text and Other.
struct Value {
    std::string name;
    Kind kind = Kind::Text;
    u32 number = 0;
    std::string text;   // Text: the value; Other: the raw text after '='
};

struct Section {
    std::string name;
    std::vector<Value> values;
};

struct Content {
    std::vector<Section> sections;
};

// Folds only the ASCII letters, independent of the locale; bytes of other characters must match
// exactly.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

Section* findSection(Content& c, std::string_view name) {
    for (Section& s : c.sections)
        if (equalNoCase(s.name, name)) return &s;
    return nullptr;
}

Value* findValue(Section& s, std::string_view name) {
    for (Value& v : s.values)
        if (equalNoCase(v.name, name)) return &v;
    return nullptr;
}

// The reference points into the sections vector, so adding another section may invalidate it.
Section& sectionFor(Content& c, std::string_view name) {
    if (Section* s = findSection(c, name)) return *s;
    c.sections.push_back({std::string(name), {}});
    return c.sections.back();
}

// An existing value keeps its place and the spelling of its name; only its kind and data change. A
// name therefore occurs once per section, and the last of several duplicates in a file wins.
void putValue(Section& s, Value v) {
    if (Value* old = findValue(s, v.name)) {
        old->kind = v.kind;
        old->number = v.number;
        old->text = std::move(v.text);
    } else {
        s.values.push_back(std::move(v));
    }
}

// serialise writes section names unescaped, so a line break in one would split its header. An
// empty entry name would mean '@', which the setters do not write.
bool validName(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

// ---- parsing ----

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads a quoted string at the start of `s`; on success `s` is left after the
// closing quote.
bool parseQuoted(std::string_view& s, std::string& out) {
    // On failure `s` is left unmoved, but `out` may hold part of the string, so callers must drop
    // it.
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the string counts as
            // unclosed.
            if (++i >= s.size()) return false;
            switch (s[i]) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            default: return false;
            }
        } else {
            out += c;
        }
    }
    return false;
}

bool parseValue(std::string_view s, Value& v) {
    if (!s.empty() && s.front() == '"') {
        if (!parseQuoted(s, v.text) || !trim(s).empty()) return false;
        v.kind = Kind::Text;
        return true;
    }
    if (s.substr(0, 6) == "dword:") {
        const std::string_view hex = s.substr(6);
        // Eight hex digits are the most that fit in 32 bits: "dword:0000001f" gives 31, while a
        // ninth digit is refused.
        if (hex.empty() || hex.size() > 8) return false;
        const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v.number, 16);
        // from_chars stops at the first character that is no hex digit, so "dword:12g" would pass
        // as 0x12 without the check that it reached the end.
        if (r.ec != std::errc() || r.ptr != hex.data() + hex.size()) return false;
        v.kind = Kind::Int;
        return true;
    }
    // Other registry types (hex:, hex(2):, ...) are kept as they stand and
    // read as missing.
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // The type before the colon may hold only lower-case letters, digits and parentheses:
    // "hex(2):41,00" passes, "Hex:41" does not.
    for (char c : s.substr(0, colon))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' || c == ')')) return false;
    if (s.back() == '\\') return false;   // continued lines are not supported
    v.kind = Kind::Other;
    v.text = std::string(s);
    return true;
}

// Never fails as a whole: each line that makes no sense goes to `damaged` with its number, counted
// from 1 with blank and comment lines included, and parsing goes on.
Content parse(std::string_view text, std::vector<std::string>& damaged) {
    Content c;
    Section* current = nullptr;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line == "REGEDIT4" ||
            line.substr(0, 31) == "Windows Registry Editor Version")
            continue;
        bool ok = false;
        if (line.front() == '[') {
            // The size check refuses "[]", so no section has an empty name.
            if (line.back() == ']' && line.size() > 2) {
                // The pointer stays valid while values are added, because sections grow only here,
                // where it is set anew. A header met a second time continues the section already
                // there.
                current = &sectionFor(c, line.substr(1, line.size() - 2));
                ok = true;
            }
        } else if (current) {
            std::string_view rest = line;
            Value v;
            bool named = false;
            // '@' takes no quotes and leaves v.name empty.
            if (rest.front() == '@') {
                rest.remove_prefix(1);
                named = true;
            } else {
                named = parseQuoted(rest, v.name);
            }
            rest = trim(rest);
            if (named && !rest.empty() && rest.front() == '=') {
                rest = trim(rest.substr(1));
                if (parseValue(rest, v)) {
                    putValue(*current, std::move(v));
                    ok = true;
                }
            }
        }
        if (!ok) damaged.push_back("line " + std::to_string(lineNo) + ": " + std::string(raw));
    }
    return c;
}

// ---- writing ----

void appendQuoted(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    out += '"';
}

// Writes only what Content holds, so comment, header and skipped lines of the old file are not in
// the new text. Names and texts are escaped the way parseQuoted reads them back.
std::string serialise(const Content& c) {
    std::string out;
    for (const Section& s : c.sections) {
        if (!out.empty()) out += '\n';
        out += '[';
        out += s.name;
        out += "]\n";
        for (const Value& v : s.values) {
            if (v.name.empty()) out += '@';
            else appendQuoted(out, v.name);
            out += '=';
            switch (v.kind) {
            // Always eight digits; a setInt of -1 arrives as the u32 0xffffffff and is written
            // "dword:ffffffff".
            case Kind::Int: out += formatC("dword:%08x", unsigned(v.number)); break;
            case Kind::Text: appendQuoted(out, v.text); break;
            case Kind::Other: out += v.text; break;
            }
            out += '\n';
        }
    }
    return out;
}

bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // The trailing '/' goes first, since directoryPart("/a/b/") would give the same folder back.
    // "/a/b/" thus leads to "/a/", and the recursion ends at a folder that exists or at an empty
    // name.
    std::string parent = directoryPart(dir.substr(0, dir.size() - (dir.back() == '/' ? 1 : 0)));
    if (!parent.empty() && parent != dir && !makeDirectories(parent)) return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above. 0700 keeps new folders to this user.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A static inside the function is built on first use, so stores created during start-up can
// already report.
SettingsReporter& reporter() {
    static SettingsReporter r = [](const std::string& message) { std::fprintf(stderr, "tav: %s\n", message.c_str()); };
    return r;
}

void reportOnce(const std::string& message) {
    // Remembers every message for the life of the process, so parsing a damaged file again does
    // not repeat its reports.
    static std::set<std::string> reported;
    if (!reported.insert(message).second) return;
    if (reporter()) reporter()(message);
}

// The leading decimal number of `s` (after blanks), as "%f" scanning finds it.
std::optional<float> leadingFloat(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v')) ++i;
    bool negative = false;
    // The sign is taken here because from_chars accepts no leading '+'.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t start = i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point will do: "5." and ".5" are numbers, "." and "-" are not.
    if (digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        // The exponent belongs to the number only when a digit follows: "2.5e3" gives 2500, but
        // "2.5e+" and "2.5em" give 2.5.
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
            i = j;
        }
    }
    float v = 0;
    const auto r = std::from_chars(s.data() + start, s.data() + i, v, std::chars_format::general);
    // A number outside the range of float, such as "1e99", counts as none, so getFloat returns its
    // default.
    if (r.ec != std::errc()) return std::nullopt;
    return negative ? -v : v;
}

} // namespace

struct SettingsStore::Impl {
    std::string path;
    bool privateFile = false;
    Content defaults;
    Content content;
    bool loaded = false;
    bool readable = true;    // false when the file exists but cannot be read
    bool exists = false;
    struct stat seen {};
    std::vector<std::string> damaged;

    // Compares stat stamps, not contents. A file renamed into place shows by its inode, one edited
    // in place by its size or modification time.
    static bool sameFile(const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
               a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
    }

    // Brings `content` up to date with the file.
    void refresh() {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            // The defaults are copied only on the first read or when the file has just gone or was
            // unreadable; further reads without a file keep `content` as it is.
            if (!loaded || exists || !readable) {
                content = defaults;
                damaged.clear();
            }
            exists = false;
            readable = true;
            loaded = true;
            return;
        }
        // An unreadable file never matches here, so it is tried again on each access.
        if (loaded && exists && readable && sameFile(st, seen)) return;
        loaded = true;
        exists = true;
        // The stamp is taken before reading: if the file changes meanwhile, the next stat differs
        // from it and the file is parsed again.
        seen = st;
        damaged.clear();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::string text;
        bool ok = fd >= 0;
        if (ok) {
            char buf[8192];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) ok = false;
                if (n <= 0) break;
                text.append(buf, std::size_t(n));
            }
            ::close(fd);
        }
        if (!ok) {
            readable = false;
            // An unreadable file reads as empty, not as the defaults, and writable refuses to
            // replace it.
            content = Content();
            reportOnce("settings file " + path + " cannot be read");
            return;
        }
        readable = true;
        // The file's content stands alone: built-in defaults do not fill in entries it lacks.
        content = parse(text, damaged);
        for (const std::string& d : damaged) reportOnce("settings file " + path + ", " + d + " (skipped)");
    }

    bool writable() const {
        if (!readable) return false;   // never replace what could not be read
        if (!exists) return true;
        // access lets root write any file, so the mode bits are checked as well: a file marked
        // read-only stays unchanged.
        return ::access(path.c_str(), W_OK) == 0 && (seen.st_mode & 0222) != 0;
    }

    // Replaces the file by `next`; `content` follows only on success.
    bool commit(Content next) {
        if (!writable()) return false;
        const std::string dir = directoryPart(path);
        if (!makeDirectories(dir)) return false;
        // The mode given applies only to a new file; an existing one keeps its permissions.
        if (!FileReplacement::replaceWith(path, serialise(next), privateFile ? 0600 : 0644)) return false;
        content = std::move(next);
        exists = true;
        damaged.clear();
        // Taking the new file's stamp spares the next refresh a parse of what was just written. If
        // the stat fails, the next access loads afresh.
        if (::stat(path.c_str(), &seen) != 0) loaded = false;
        return true;
    }

    // The pointer leads into `content` and is good only until the next refresh or commit, so
    // callers copy the value out at once.
    const Value* lookup(std::string_view section, std::string_view entry) {
        refresh();
        Section* s = findSection(content, section);
        return s ? findValue(*s, entry) : nullptr;
    }
};

SettingsStore::SettingsStore(std::string path, bool privateFile) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->privateFile = privateFile;
}

SettingsStore::~SettingsStore() = default;

const std::string& SettingsStore::path() const { return impl_->path; }

void SettingsStore::addBuiltInDefaults(std::string_view regText) {
    std::vector<std::string> damaged;
    Content add = parse(regText, damaged);
    for (const std::string& d : damaged) reportOnce("built-in settings, " + d + " (skipped)");
    for (Section& s : add.sections) {
        // Merged value by value, so a later call adds to earlier defaults and overrides those of
        // the same name.
        Section& into = sectionFor(impl_->defaults, s.name);
        for (Value& v : s.values) putValue(into, std::move(v));
    }
    impl_->loaded = false;   // picked up by the next read when the file is missing
}

std::optional<i32> SettingsStore::readInt(std::string_view section, std::string_view entry) {
    const Value* v = impl_->lookup(section, entry);
    // A value of another kind reads as missing: readInt does not convert a text "5".
    if (!v || v->kind != Kind::Int) return std::nullopt;
    return i32(v->number);
}

std::optional<std::string> SettingsStore::readString(std::string_view section, std::string_view entry) {
    const Value* v = impl_->lookup(section, entry);
    if (!v || v->kind != Kind::Text) return std::nullopt;
    return v->text;
}

i32 SettingsStore::getInt(std::string_view section, std::string_view entry, i32 defaultValue) {
    return readInt(section, entry).value_or(defaultValue);
}

std::string SettingsStore::getString(std::string_view section, std::string_view entry, std::string_view defaultValue) {
    if (auto s = readString(section, entry)) return *s;
    return std::string(defaultValue);
}

float SettingsStore::getFloat(std::string_view section, std::string_view entry, float defaultValue) {
    // The default passes through text with six decimals, as a stored value does: a missing entry
    // with default 0.1234567 gives 0.123457.
    const std::string text = getString(section, entry, formatC("%f", double(defaultValue)));
    return leadingFloat(text).value_or(defaultValue);
}

bool SettingsStore::setInt(std::string_view section, std::string_view entry, i32 value) {
    if (!validName(section) || !validName(entry)) return false;
    impl_->refresh();
    // Changes go into a copy, so `content` still matches the file when commit fails.
    Content next = impl_->content;
    putValue(sectionFor(next, section), Value{std::string(entry), Kind::Int, u32(value), {}});
    return impl_->commit(std::move(next));
}

bool SettingsStore::setString(std::string_view section, std::string_view entry, std::string_view value) {
    if (!validName(section) || !validName(entry)) return false;
    impl_->refresh();
    Content next = impl_->content;
    putValue(sectionFor(next, section), Value{std::string(entry), Kind::Text, 0, std::string(value)});
    return impl_->commit(std::move(next));
}

bool SettingsStore::setFloat(std::string_view section, std::string_view entry, float value) {
    // "%f" keeps six decimals, so 0.0000001 is stored as "0.000000" and reads back as 0.
    return setString(section, entry, formatC("%f", double(value)));
}

bool SettingsStore::deleteValue(std::string_view section, std::string_view entry) {
    impl_->refresh();
    Content next = impl_->content;
    Section* s = findSection(next, section);
    if (!s) return false;
    for (auto it = s->values.begin(); it != s->values.end(); ++it) {
        if (equalNoCase(it->name, entry)) {
            s->values.erase(it);
            // The return right after erase matters, since erase invalidates the iterator.
            return impl_->commit(std::move(next));
        }
    }
    return false;
}

bool SettingsStore::deleteSection(std::string_view section) {
    impl_->refresh();
    Content next = impl_->content;
    auto found = next.sections.end();
    for (auto it = next.sections.begin(); it != next.sections.end(); ++it) {
        // The scan runs to the end, since a subsection may stand after its parent. For "A", a
        // section "A\B" stops the deletion, while "AB" does not, having no backslash after the
        // prefix.
        if (equalNoCase(it->name, section)) found = it;
        else if (it->name.size() > section.size() && it->name[section.size()] == '\\' &&
                 equalNoCase(std::string_view(it->name).substr(0, section.size()), section))
            return false;   // still has subsections
    }
    if (found == next.sections.end()) return false;
    next.sections.erase(found);
    return impl_->commit(std::move(next));
}

bool SettingsStore::hasSection(std::string_view section) {
    impl_->refresh();
    return findSection(impl_->content, section) != nullptr;
}

std::vector<std::string> SettingsStore::damagedLines() {
    impl_->refresh();
    return impl_->damaged;
}

std::string machineSettingsPath() {
    if (const char* env = std::getenv("TAV_MACHINE_SETTINGS"); env && *env) return env;
    const std::string dir = programDirectory();
    const std::string installed = joinPath(dir, "../share/tav/machine.reg");
    const std::string beside = joinPath(dir, "data/machine.reg");
    // The copy beside the program is used only when it exists and the installed one does not; with
    // neither, the installed path is returned.
    if (::access(installed.c_str(), F_OK) != 0 && ::access(beside.c_str(), F_OK) == 0) return beside;
    return installed;
}

std::string userSettingsPath() {
    if (const char* env = std::getenv("TAV_USER_SETTINGS"); env && *env) return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.config";
    else base = ".config";
    return base + "/Kestrin/tav/settings.reg";
}

SettingsStore& machineSettings() {
    // The path is worked out on the first call, so later changes to the environment have no
    // effect.
    static SettingsStore store(machineSettingsPath(), false);
    return store;
}

SettingsStore& userSettings() {
    static SettingsStore store(userSettingsPath(), true);
    return store;
}

SettingsReporter setSettingsReporter(SettingsReporter r) {
    SettingsReporter old = std::move(reporter());
    reporter() = std::move(r);
    // The old reporter is returned so the caller can put it back. An empty one silences reports,
    // though their messages still count as reported.
    return old;
}

} // namespace plat
