// The settings store's parser on arbitrary text: the text as a settings file
// and as built-in defaults. Every section and entry the text names must read
// back as a value or as nothing, a change must be written and read back by a
// second store exactly, and the rest of the file must survive it. Damaged
// lines are skipped, never a crash.
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/settings_names.h"
#include "platform/system/settings.h"

namespace {

void readAll(plat::SettingsStore& store, const SettingsNames& names) {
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
    const SettingsNames names = settingsNamesIn(input.text());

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
