/*
 * Builds display texts for units from a code table, alone or combined as a ratio, product or
 * square. Set copies a table entry, while SetCompound joins two code texts and picks brackets by
 * their length, and SetSquare is a product of a code with itself.
 */
#include "common/unitstr.h"

#include "platform/base/text.h"

namespace {

struct CodeEntry {
    const char* text;
    i32 prefixAllowed;
};

// The position in the table is the unit code, so the order has to match the enum.
const CodeEntry kCodes[] = {
    {"", 0}, {"Hz", 1}, {"s", 1}, {"m", 1}, {"m/s", 1}, {"m/s²", 1},
    {"N", 1}, {"V", 1}, {"°", 0}, {"dB", 0}, {"dB(A)", 0},
};
constexpr i32 kCodeCount = i32(sizeof(kCodes) / sizeof(kCodes[0]));

// Length in characters: "°" and "²" are one character each, as they are in
// the single-byte texts of the files.
size_t charCount(const std::string& s) {
    // Skips UTF-8 continuation bytes: "m/s²" is five bytes but four characters.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

std::string CUnitStr::CodeText(i32 code) { return code >= 0 && code < kCodeCount ? kCodes[code].text : ""; }

void CUnitStr::Set(i32 code) {
    if (code >= 0 && code < kCodeCount) {
        m_strText = kCodes[code].text;
        m_bPrefixAllowed = kCodes[code].prefixAllowed;
    } else {
        m_strText.clear();
        m_bPrefixAllowed = 0;
    }
}

void CUnitStr::SetCompound(i32 codeA, i32 codeB, i32 ratio) {
    m_bPrefixAllowed = 0;
    const std::string tA = CodeText(codeA);
    const std::string tB = CodeText(codeB);
    const bool shortA = charCount(tA) < 3;
    const bool shortB = charCount(tB) < 3;
    if (ratio) {
        if (codeA == codeB) {
            m_strText.clear();
            return;
        }
        // Volt per m/s gives "V /(m/s)", m/s per volt gives "(m/s)/ V".
        const char* fmt = shortA && shortB ? "%s/%s" : shortA ? "%s /(%s)" : shortB ? "(%s)/ %s" : "(%s)/(%s)";
        m_strText = plat::formatC(fmt, tA.c_str(), tB.c_str());
    } else if (codeA == codeB) {
        m_strText = shortA ? tA + " ²" : plat::formatC("(%s) ²", tA.c_str());
    } else {
        m_strText = plat::formatC("%s %s", tA.c_str(), tB.c_str());
    }
}

void CUnitStr::SetSquare(i32 code, i32 /*power*/) { SetCompound(code, code, 0); }
