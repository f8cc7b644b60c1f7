#include "graphs/lineview.h"

#include "common/kestapp.h"

namespace {
constexpr const char* kSection = "Line View";
}

CLineView::CLineView(plat::ColorRef colour, int style, int shape, std::string name, std::string xUnit,
                     std::string yUnit, bool peakSearch)
    : m_crColor(colour), m_nStyle(style), m_nShape(shape), m_strName(std::move(name)), m_strXUnit(std::move(xUnit)),
      m_strYUnit(std::move(yUnit)), m_bPeakSearch(peakSearch) {}

void CLineView::LoadSettings(const std::string& key) {
    // The whole colour as one int (unlike the view's own colours).
    m_crColor = plat::ColorRef(CKestApp::GetRegInt(kSection, key + " Color", i32(m_crColor), true));
    // The style is taken as stored: a style outside the list draws nothing.
    m_nStyle = CKestApp::GetRegInt(kSection, key + " Style", m_nStyle, true);
    m_nShape = CKestApp::GetRegInt(kSection, key + " Shape", m_nShape, true);
    if (m_nShape < kFirstShape || m_nShape > kLastShape) m_nShape = kFirstShape;
}

void CLineView::SaveSettings(const std::string& key) const {
    CKestApp::SetRegInt(kSection, key + " Color", i32(m_crColor), true);
    CKestApp::SetRegInt(kSection, key + " Style", m_nStyle, true);
    CKestApp::SetRegInt(kSection, key + " Shape", m_nShape, true);
}
