/*
 * Scans the text line by line, taking bracketed lines as sections and a leading quoted name as an
 * entry, paired with the section read last. Both lists come back non-empty, so a caller may use
 * front() and back() at once, and the loop limits bound the work per input.
 */
#include "fuzz/support/settings_names.h"

SettingsNames settingsNamesIn(std::string_view text) {
    SettingsNames n;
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
                // The pair just added counts here: with 3 pairs and 2 sections the index is 1.
                n.pairs.emplace_back(n.sections[n.pairs.size() % n.sections.size()], entry);
            }
        }
        at = end + 1;
    }
    if (n.sections.size() > 1) n.sections.erase(n.sections.begin());   // the text names its own
    if (n.pairs.empty()) n.pairs.emplace_back(n.sections.front(), "Value");
    return n;
}
