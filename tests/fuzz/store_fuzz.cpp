// The settings store's parser on arbitrary text: the text as a settings file
// and as built-in defaults. Every section and entry the text names must read
// back as a value or as nothing, a change must be written and read back by a
// second store exactly, and the rest of the file must survive it. Damaged
// lines are skipped, never a crash.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "platform/system/settings.h"

namespace {

// The "[section]" and "\"entry\"=" names a text holds, however damaged.
struct Names {
    std::vector<std::string> sections, entries;
};

Names namesIn(std::string_view text) {
    Names n;
    size_t at = 0;
    while (at < text.size() && n.sections.size() < 32) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            n.sections.emplace_back(line.substr(1, line.size() - 2));
        if (line.size() > 2 && line.front() == '"') {
            const size_t close = line.find('"', 1);
            if (close != std::string_view::npos) n.entries.emplace_back(line.substr(1, close - 1));
        }
        at = end + 1;
    }
    if (n.sections.empty()) n.sections.emplace_back("Software Settings");
    if (n.entries.empty()) n.entries.emplace_back("Value");
    return n;
}

void readAll(plat::SettingsStore& store, const Names& names) {
    store.damagedLines();
    for (const std::string& s : names.sections) {
        store.hasSection(s);
        for (const std::string& e : names.entries) {
            store.readInt(s, e);
            store.readString(s, e);
            store.getFloat(s, e, 0.0f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, "store.reg");
    const Names names = namesIn(input.text());

    // The text as built-in defaults of a store without a file.
    {
        plat::SettingsStore defaults(FuzzInput::folder() + "absent.reg");
        defaults.addBuiltInDefaults(input.text());
        readAll(defaults, names);
    }

    // The text as the file; a change is written through and read back.
    plat::SettingsStore store(input.path());
    readAll(store, names);
    const std::string& section = names.sections.front();
    const std::string value = "a \"quoted\" \\ value\nover two lines";
    if (store.setString(section, "FuzzWritten", value)) {
        plat::SettingsStore again(input.path());
        fuzzRequire(again.readString(section, "FuzzWritten") == value);
        for (const std::string& e : names.entries)
            if (e != "FuzzWritten") fuzzRequire(again.readString(section, e) == store.readString(section, e));
        fuzzRequire(again.deleteValue(section, "FuzzWritten"));
        fuzzRequire(!again.readString(section, "FuzzWritten"));
    }
    store.deleteSection(names.sections.back());
    return 0;
}
