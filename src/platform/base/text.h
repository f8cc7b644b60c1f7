#pragma once
// Text services: the string table by id, `%1`-style message formatting and
// printf/scanf-style formatting that always uses the C locale, whatever the
// process or user locale (numbers in files, settings and instrument commands
// must not pick up a decimal comma). Strings are UTF-8.
#include <cstdarg>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The string-table text of `id`; for an unknown id the marker
// "<missing string ID>" so that a gap is visible instead of an empty message.
std::string loadString(int id);
// True when the table has a text for `id`.
bool hasString(int id);

// Replaces %1 .. %9 in `text` by the corresponding argument (%1 = first).
// Any other '%' (also %n without a matching argument) is copied unchanged.
std::string formatMessage(std::string_view text, std::initializer_list<std::string_view> args);
// The same on the string-table text of `id`.
std::string formatMessageId(int id, std::initializer_list<std::string_view> args);

// printf-style formatting in the C locale.
std::string formatC(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformatC(const char* fmt, va_list args);
// sscanf-style scanning in the C locale; the result is that of sscanf.
int scanC(const char* text, const char* fmt, ...) __attribute__((format(scanf, 2, 3)));
// The leading number of `text` as "%lf" scanning finds it; nothing when the
// text does not begin with one or the number is not finite ("nan", "inf",
// beyond a double): a stored value of that kind is no value.
std::optional<double> scanFiniteNumber(const char* text);

// Pins LC_NUMERIC of the process to "C". Call it after anything that sets the
// process locale from the environment (the Qt application object does).
void pinNumericLocale();

} // namespace plat
