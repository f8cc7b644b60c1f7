// The settings store's parser on arbitrary text: the text as a settings file
// and as built-in defaults. Every section and entry the text names must read
// back as a value or as nothing, a change must be written and read back by a
// second store exactly, and the rest of the file must survive it. Damaged
// lines are skipped, never a crash.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/support/fuzz_input.h"
#include "platform/system/settings.h"

namespace {

// The "[section]" and "\"entry\"=" names a text holds, however damaged:
// each entry with the section it stands in (the first one before any), and
// each entry once more in another section. Every read looks at the file
// again, so the pairs are kept to what the text names, not every section
// with every entry.
struct Names {
    std::vector<std::string> sections;
    std::vector<std::pair<std::string, std::string>> pairs;
};

Names namesIn(std::string_view text) {
    Names n;
    n.sections.emplace_back("Software Settings");
    size_t at = 0;
    while (at < text.size() && n.sections.size() < 32 && n.pairs.size() < 256) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            n.sections.emplace_back(line.substr(1, line.size() - 2));
        if (line.size() > 2 && line.front() == '"') {
            const size_t close = line.find('"', 1);
            if (close != std::string_view::npos) {
                const std::string entry(line.substr(1, close - 1));
                n.pairs.emplace_back(n.sections.back(), entry);
                n.pairs.emplace_back(n.sections[n.pairs.size() % n.sections.size()], entry);
            }
        }
        at = end + 1;
    }
    if (n.sections.size() > 1) n.sections.erase(n.sections.begin());   // the text names its own
    if (n.pairs.empty()) n.pairs.emplace_back(n.sections.front(), "Value");
    return n;
}

void readAll(plat::SettingsStore& store, const Names& names) {
    store.damagedLines();
    for (const std::string& s : names.sections) store.hasSection(s);
    for (const auto& [s, e] : names.pairs) {
        store.readInt(s, e);
        store.readString(s, e);
        store.getFloat(s, e, 0.0f);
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
        for (const auto& [s, e] : names.pairs)
            if (e != "FuzzWritten") fuzzRequire(again.readString(s, e) == store.readString(s, e));
        fuzzRequire(again.deleteValue(section, "FuzzWritten"));
        fuzzRequire(!again.readString(section, "FuzzWritten"));
    }
    store.deleteSection(names.sections.back());
    return 0;
}
