// String table access and locale-independent formatting.
#include "platform/base/text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <vector>

#include "platform/base/resources.h"

namespace plat {
namespace {

// Created once and kept for the whole run, since every scope below switches to this same object.
locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return loc;
}

// Switches this thread to the C locale for the lifetime of the object.
class CLocaleScope {
public:
    // uselocale() returns the thread's previous locale, which the destructor puts back on every
    // way out of the function, early returns included.
    CLocaleScope() : old_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(old_); }
    // A copy would restore the old locale a second time, possibly while another scope is still in
    // use.
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t old_;
};

} // namespace

std::string loadString(int id) {
    if (const char* text = res::findString(id)) return text;
    return "<missing string " + std::to_string(id) + ">";
}

bool hasString(int id) { return res::findString(id) != nullptr; }

// Works in a single pass over the text, so inserted arguments are not searched again: an argument
// that itself contains "%2" appears literally.
std::string formatMessage(std::string_view text, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 1 < text.size()) {
            const char n = text[i + 1];
            // Only one digit is read, so "%12" is argument 1 followed by '2'. With two arguments
            // "%3" fails the size test (2 < 2), and its '%' and '3' are copied one after the
            // other.
            if (n >= '1' && n <= '9' && std::size_t(n - '1') < args.size()) {
                out += *(args.begin() + (n - '1'));
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string formatMessageId(int id, std::initializer_list<std::string_view> args) {
    return formatMessage(loadString(id), args);
}

std::string vformatC(const char* fmt, va_list args) {
    CLocaleScope scope;
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminating zero: 255 characters still fit, while 256 need the second pass
    // with a buffer of 257.
    if (std::size_t(n) < sizeof small) return std::string(small, std::size_t(n));
    std::vector<char> big(std::size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), std::size_t(n));
}

std::string formatC(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string s = vformatC(fmt, args);
    va_end(args);
    return s;
}

int scanC(const char* text, const char* fmt, ...) {
    CLocaleScope scope;
    va_list args;
    va_start(args, fmt);
    const int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n;
}

std::optional<double> scanFiniteNumber(const char* text) {
    double v = 0.0;
    // An empty text makes the scan return EOF rather than 0, hence the test against 1.
    if (scanC(text, "%lf", &v) != 1 || !std::isfinite(v)) return std::nullopt;
    return v;
}

void pinNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

} // namespace plat
