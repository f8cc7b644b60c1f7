#pragma once
// A unit text for display (axis labels, readouts, exports), built from a unit
// code, with compound (ratio and product) and square forms.
#include <string>

#include "platform/base/types.h"

class CUnitStr {
public:
    // Unit codes.
    enum : i32 {
        kNone = 0, kHertz = 1, kSecond = 2, kMetre = 3, kMetrePerSecond = 4, kMetrePerSecond2 = 5,
        kNewton = 6, kVolt = 7, kDegree = 8, kDecibel = 9, kDecibelA = 10
    };

    CUnitStr() = default;
    explicit CUnitStr(i32 code) { Set(code); }

    // Text and prefix flag of the code; any other code gives "" without prefix.
    void Set(i32 code);
    // ratio = 1: A per B ("" when A equals B); ratio = 0: A times B. The
    // prefix flag is 0.
    void SetCompound(i32 codeA, i32 codeB, i32 ratio);
    // SetCompound(code, code, 0); the power does not change the text.
    void SetSquare(i32 code, i32 power = 2);

    const std::string& GetText() const { return m_strText; }
    bool IsPrefixAllowed() const { return m_bPrefixAllowed != 0; }

    // The text of a code (without building a CUnitStr).
    static std::string CodeText(i32 code);

    bool operator==(const CUnitStr&) const = default;

    std::string m_strText;
    i32 m_bPrefixAllowed = 0;
};
