#pragma once
// Text metrics that do not depend on a font: every character is 6 units wide
// and a line is |font height| + 2 high (the layout tests assert numbers).
#include "graphs/gaxis.h"

class FixedMetrics : public CTextMeasurer {
public:
    static constexpr int kCharWidth = 6;
    plat::Size Extent(plat::Dc*, const LOGFONT& font, const std::string& text) const override {
        if (text.empty()) return {0, 0};
        return {int(text.size()) * kCharWidth, (font.height < 0 ? -font.height : font.height) + 2};
    }
    static const FixedMetrics& Get() {
        static const FixedMetrics metrics;
        return metrics;
    }
};
