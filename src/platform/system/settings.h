#pragma once
// The settings store: the machine-wide configuration and the per-user
// settings, two independent stores with no fallback between them. Each is one
// text file in the registry-export format:
//
//   [Software Settings]
//   "EnableIntegrateB"=dword:00000000
//   "Tap_Han"="10"
//
// Sections may hold backslashes ("AcqProperties\General"); a section below
// another ("A\B" below "A") counts as its subsection. Section and entry names
// compare case-insensitively (ASCII) and keep the case first written. Text
// values are UTF-8; '"' and '\' are escaped with a backslash, and so are line
// breaks (\n, \r) so that every value stays on its line.
//
// Every change is written through at once by replacing the file atomically
// (temporary file in the same folder, then rename); every read sees the file
// as it is now (it is parsed again when it changed on disk). Reading never
// needs write access: a read-only file is read and simply refuses changes.
// A line that cannot be parsed is skipped and reported once; the rest of the
// file is kept. While the file does not exist the store holds its built-in
// defaults (registered by the program); the first change writes them out
// together with the change.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

namespace plat {

class SettingsStore {
public:
    // `privateFile`: a newly created file gets mode 0600 (else 0644).
    explicit SettingsStore(std::string path, bool privateFile = false);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::string& path() const;

    // Adds built-in values, given as registry-export text, that the store
    // holds while its file does not exist. Later values replace earlier ones.
    void addBuiltInDefaults(std::string_view regText);

    // Typed reads: a value of the other type counts as missing.
    std::optional<i32> readInt(std::string_view section, std::string_view entry);
    std::optional<std::string> readString(std::string_view section, std::string_view entry);
    i32 getInt(std::string_view section, std::string_view entry, i32 defaultValue);
    std::string getString(std::string_view section, std::string_view entry, std::string_view defaultValue);
    // Floats are kept as "%f" text (C locale). The read scans the leading
    // decimal number of the text ("12.5 Hz" gives 12.5, "7" gives 7); text
    // that does not begin with one gives the default.
    float getFloat(std::string_view section, std::string_view entry, float defaultValue);

    // Writes create the section as needed; false when the file cannot be
    // written (nothing changes then) or a name is empty or holds a line break.
    bool setInt(std::string_view section, std::string_view entry, i32 value);
    bool setString(std::string_view section, std::string_view entry, std::string_view value);
    bool setFloat(std::string_view section, std::string_view entry, float value);

    // Removes one value; false when it does not exist or the file cannot be written.
    bool deleteValue(std::string_view section, std::string_view entry);
    // Removes a section with its values; false when it does not exist, still
    // has subsections, or the file cannot be written.
    bool deleteSection(std::string_view section);
    bool hasSection(std::string_view section);

    // The lines the latest parse of the file skipped, as "line N: text".
    std::vector<std::string> damagedLines();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where the stores live. Machine-wide: $TAV_MACHINE_SETTINGS, else the file
// the installation provides next to the program (<program dir>/../share/tav/
// machine.reg, or <program dir>/data/machine.reg when only that exists).
// Per-user: $TAV_USER_SETTINGS, else $XDG_CONFIG_HOME/Kestrin/tav/settings.reg
// ($HOME/.config when XDG_CONFIG_HOME is not set).
std::string machineSettingsPath();
std::string userSettingsPath();

// The program's two stores, opened at first use.
SettingsStore& machineSettings();
SettingsStore& userSettings();
inline SettingsStore& settingsStore(bool perUser) { return perUser ? userSettings() : machineSettings(); }

// Where reports of damaged lines go (default: standard error). Returns the
// previous reporter.
using SettingsReporter = std::function<void(const std::string& message)>;
SettingsReporter setSettingsReporter(SettingsReporter reporter);

} // namespace plat
