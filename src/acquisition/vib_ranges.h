#pragma once
// The velocity ranges of the vibrometer controller and the codes its "VELO"
// command takes for them. The controller class and the simulated controller
// both take them from here, so the two cannot drift apart.
namespace vibranges {

struct Range {
    int mmPerSecondPerVolt;
    int code;
};

inline constexpr Range kRanges[] = {{1, 5}, {5, 1}, {10, 6}, {25, 7}, {125, 8}, {1000, 9}};

// The code of a range in mm/s/V; 0 for a range the controller does not have.
constexpr int codeOfRange(int mmPerSecondPerVolt) {
    for (const Range& r : kRanges)
        if (r.mmPerSecondPerVolt == mmPerSecondPerVolt) return r.code;
    return 0;
}

// The range in mm/s/V of a code; 0 for none.
constexpr int rangeOfCode(int code) {
    for (const Range& r : kRanges)
        if (r.code == code) return r.mmPerSecondPerVolt;
    return 0;
}

} // namespace vibranges
