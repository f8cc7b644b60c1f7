#pragma once
// One data set of a graph view: the curves of one displayed quantity (one
// curve, or one per frame of a multi-frame measurement) and the attributes
// they are drawn with. The attributes are kept per user in section "Line
// View" under a key prefix the owner chooses.
#include <string>
#include <vector>

#include "common/fpoint.h"
#include "platform/base/color.h"

class CLineView {
public:
    static constexpr int kFirstShape = 141;
    static constexpr int kLastShape = 148;

    CLineView() = default;
    CLineView(plat::ColorRef colour, int style, int shape, std::string name, std::string xUnit, std::string yUnit,
              bool peakSearch);
    virtual ~CLineView() = default;

    void LoadSettings(const std::string& key);
    void SaveSettings(const std::string& key) const;

    // The curve snapping and stepping go by: curve 0, or null when there is none.
    const CFPointArray* ReferenceCurve() const { return m_Curves.empty() ? nullptr : &m_Curves.front(); }

    std::vector<CFPointArray> m_Curves;
    plat::ColorRef m_crColor = 0xFF0000;
    int m_nStyle = 0;
    int m_nShape = kFirstShape;
    std::string m_strName = "Data";
    std::string m_strXUnit;
    std::string m_strYUnit;
    int m_bPeakSearch = 0;
};
