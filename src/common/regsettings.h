#pragma once
// The program's settings functions: every part of the program reads its
// machine-wide hardware configuration and part of its per-user settings
// through them. They need no application object, so that the measurement
// code reaches them without the user interface; the application base
// (CKestApp) offers them under its own name as well.
#include <cstddef>
#include <string>
#include <string_view>

class CRegSettings {
public:
    // `bPerUser` true selects the per-user profile, false the machine-wide
    // configuration; there is no fallback between the two.
    static int GetRegInt(std::string_view section, std::string_view entry, int defaultValue, bool bPerUser);
    static bool SetRegInt(std::string_view section, std::string_view entry, int value, bool bPerUser);
    static std::string GetRegString(std::string_view section, std::string_view entry, std::string_view defaultValue,
                                    bool bPerUser);
    static bool SetRegString(std::string_view section, std::string_view entry, std::string_view value, bool bPerUser);
    // A null entry removes the whole section (it must hold no subsections);
    // a null value removes only that value. True when the removal succeeded.
    static bool SetRegString(std::string_view section, std::nullptr_t entry, std::nullptr_t value, bool bPerUser);
    static bool SetRegString(std::string_view section, std::string_view entry, std::nullptr_t value, bool bPerUser);
    static float GetRegFloat(std::string_view section, std::string_view entry, float defaultValue, bool bPerUser);
    static bool SetRegFloat(std::string_view section, std::string_view entry, float value, bool bPerUser);
};
