/*
 * Merges the text tables of all areas into one lookup by id. Each area file defines a StringRange,
 * which is declared here and listed in kRanges; the first lookup walks that list once and fills a
 * hash map, and later lookups use only the map. The map stores pointers to the areas' literals and
 * copies no text. When an id occurs twice, the range listed earlier wins, so the order of kRanges
 * matters then, and duplicateStringIds() walks the same list to report such ids.
 */
#include "resources/string_table.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace res {

// One line per area file. Add a new area's range here.
extern const StringRange kCommonStrings;
// The name must match the one the area file gives to TAV_STRING_RANGE, or the link fails. The
// declaration alone adds no texts; the range also needs its line in kRanges.
extern const StringRange kFftStrings;
extern const StringRange kNumericStrings;
extern const StringRange kAdcStrings;
extern const StringRange kSignalStrings;
extern const StringRange kBandStrings;
extern const StringRange kAppStrings;
extern const StringRange kPicturesStrings;
extern const StringRange kInstrumentStrings;
extern const StringRange kDialogsStrings;
extern const StringRange kScannerStrings;
extern const StringRange kBoardStrings;
extern const StringRange kGraphsStrings;
extern const StringRange kDocumentStrings;
extern const StringRange kUffStrings;
extern const StringRange kDdeStrings;
extern const StringRange kTavStrings;
extern const StringRange kVibGraphStrings;
extern const StringRange kScanStrings;
extern const StringRange kAreaStrings;
extern const StringRange kAreaUiStrings;
extern const StringRange kBandEvaluationStrings;
extern const StringRange kBarsStrings;
extern const StringRange kAcqStrings;
extern const StringRange kBandViewStrings;
extern const StringRange kCommandStrings;

namespace {

// One line per area, so areas added side by side merge cleanly.
const StringRange* const kRanges[] = {
    &kCommonStrings,
    &kFftStrings,
    &kNumericStrings,
    &kAdcStrings,
    &kSignalStrings,
    &kBandStrings,
    &kAppStrings,
    &kPicturesStrings,
    &kInstrumentStrings,
    &kDialogsStrings,
    &kScannerStrings,
    &kBoardStrings,
    &kGraphsStrings,
    &kDocumentStrings,
    &kUffStrings,
    &kDdeStrings,
    &kTavStrings,
    &kVibGraphStrings,
    &kScanStrings,
    &kAreaStrings,
    &kAreaUiStrings,
    &kBandEvaluationStrings,
    &kBarsStrings,
    &kAcqStrings,
    &kBandViewStrings,
    &kCommandStrings,
};

const std::unordered_map<int, const char*>& table() {
    static const std::unordered_map<int, const char*> map = [] {
        std::unordered_map<int, const char*> m;
        // emplace() leaves an id that is already present untouched, which is why the earlier range
        // wins.
        for (const StringRange* range : kRanges) {
            for (std::size_t i = 0; i < range->count; ++i)
                m.emplace(range->entries[i].id, range->entries[i].text);
        }
        return m;
    }();
    return map;
}

} // namespace

// Returns the stored pointer itself, so the text stays valid for the whole run and must not be
// freed.
const char* findString(int id) {
    const auto& t = table();
    const auto it = t.find(id);
    return it == t.end() ? nullptr : it->second;
}

// Counts the raw entries rather than the map, which has already dropped repeats. An id seen three
// times counts 1, 2, 3 and is reported once, at 2. A repeat within a single area is reported as
// well.
std::vector<int> duplicateStringIds() {
    std::unordered_map<int, int> seen;
    std::vector<int> twice;
    for (const StringRange* range : kRanges)
        for (std::size_t i = 0; i < range->count; ++i)
            if (++seen[range->entries[i].id] == 2) twice.push_back(range->entries[i].id);
    return twice;
}

} // namespace res
