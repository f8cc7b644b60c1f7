#pragma once
// The program's string table: every message and label text, by id. The texts
// live in one file per area (strings_*.cpp); each defines a StringRange that
// string_table.cpp lists.
#include <cstddef>
#include <vector>

namespace res {

struct StringEntry {
    int id;
    const char* text;   // UTF-8
};

struct StringRange {
    const StringEntry* entries;
    std::size_t count;
};

// The text of `id`, or nullptr when the table has no such id.
const char* findString(int id);

// Ids that more than one area defines (only the first text would ever show).
std::vector<int> duplicateStringIds();

} // namespace res

// Defines an area's range with external linkage so string_table.cpp finds it.
#define TAV_STRING_RANGE(name, array)      \
    extern const ::res::StringRange name; \
    const ::res::StringRange name{array, sizeof(array) / sizeof(array[0])}
