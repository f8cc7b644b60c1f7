#pragma once
// The "[section]" and "\"entry\"=" names a settings text holds, however
// damaged: each entry with the section it stands in (the first one before
// any), and each entry once more in another section. Every read looks at the
// file again, so a harness reads the pairs the text names, not every section
// with every entry.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SettingsNames {
    std::vector<std::string> sections;
    std::vector<std::pair<std::string, std::string>> pairs;
};

SettingsNames settingsNamesIn(std::string_view text);
