/*
 * Forwards every read and write to the settings store that bPerUser selects and keeps no state of
 * its own. Integers and strings go straight to the store, while floats pass through the string
 * functions as decimal text.
 */
#include "common/regsettings.h"

#include <cmath>
#include <limits>

#include "platform/base/text.h"
#include "platform/system/settings.h"

int CRegSettings::GetRegInt(std::string_view section, std::string_view entry, int defaultValue, bool bPerUser) {
    return plat::settingsStore(bPerUser).getInt(section, entry, defaultValue);
}

bool CRegSettings::SetRegInt(std::string_view section, std::string_view entry, int value, bool bPerUser) {
    return plat::settingsStore(bPerUser).setInt(section, entry, value);
}

std::string CRegSettings::GetRegString(std::string_view section, std::string_view entry, std::string_view defaultValue,
                                       bool bPerUser) {
    return plat::settingsStore(bPerUser).getString(section, entry, defaultValue);
}

bool CRegSettings::SetRegString(std::string_view section, std::string_view entry, std::string_view value,
                                bool bPerUser) {
    return plat::settingsStore(bPerUser).setString(section, entry, value);
}

// The two unnamed null parameters only select this overload: a call with two nullptr literals
// deletes the section, a call with one deletes a single value.
bool CRegSettings::SetRegString(std::string_view section, std::nullptr_t, std::nullptr_t, bool bPerUser) {
    return plat::settingsStore(bPerUser).deleteSection(section);
}

bool CRegSettings::SetRegString(std::string_view section, std::string_view entry, std::nullptr_t, bool bPerUser) {
    return plat::settingsStore(bPerUser).deleteValue(section, entry);
}

float CRegSettings::GetRegFloat(std::string_view section, std::string_view entry, float defaultValue, bool bPerUser) {
    // Floats are kept as decimal text; the scan takes the leading number and
    // keeps the default when the text does not begin with one, or with one
    // no float holds ("nan", "inf", 1e99).
    const std::string text = GetRegString(section, entry, plat::formatC("%f", double(defaultValue)), bPerUser);
    const std::optional<double> value = plat::scanFiniteNumber(text.c_str());
    // The range is checked in double before narrowing, because converting a value outside float's
    // range is undefined. A stored 1e39 exceeds the limit of about 3.4e38 and gives the default.
    if (!value || std::fabs(*value) > double(std::numeric_limits<float>::max())) return defaultValue;
    return float(*value);
}

bool CRegSettings::SetRegFloat(std::string_view section, std::string_view entry, float value, bool bPerUser) {
    // The fixed format keeps six decimals, so 1.5 is stored as 1.500000.
    return SetRegString(section, entry, plat::formatC("%f", double(value)), bPerUser);
}
