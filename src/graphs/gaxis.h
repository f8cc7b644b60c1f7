#pragma once
// One axis of a graph view: the X axis under the panes or the Y axis at the
// left of one pane. It maps values to pixels through the current record of
// its scale history (owned by the view), measures and draws its caption and
// builds and draws its tick labels and marks.
#include <string>
#include <vector>

#include "common/engnum.h"
#include "common/kestapp.h"
#include "common/unitstr.h"
#include "graphs/range.h"
#include "platform/base/geometry.h"
#include "platform/ui/dc.h"

// Measures text in a font on a device context. The layout asks it for every
// text extent, so tests can give fixed metrics in place of a real font.
class CTextMeasurer {
public:
    virtual ~CTextMeasurer() = default;
    virtual plat::Size Extent(plat::Dc* dc, const LOGFONT& font, const std::string& text) const;
    // The measurer of the real fonts.
    static const CTextMeasurer& Default();
};

class CGraphAxis {
public:
    CGraphAxis(int orientation = 0, LOGFONT* captionFont = nullptr, LOGFONT* labelFont = nullptr);

    void Init(int orientation, LOGFONT* captionFont, LOGFONT* labelFont);
    void SetQuantity(int nameId, const CUnitStr& unit, float absResolution, float relResolution,
                     const std::string& suffix);
    // The same with the name given as text.
    void SetQuantityName(const std::string& name, const CUnitStr& unit, float absResolution, float relResolution,
                         const std::string& suffix);

    std::string GetCaption() const { return m_strName; }
    std::string FormatCaption() const;
    plat::Size GetCaptionExtent(plat::Dc* dc) const;
    plat::Size GetLabelExtent(plat::Dc* dc) const;
    void DrawCaption(plat::Dc* dc, int escapement, const plat::ColorRef* colour);
    void BuildTickLabels();
    void DrawTicks(plat::Dc* dc, const plat::ColorRef* colour, const plat::Rect* client);

    int ValueToPixel(float v) const;
    int ValueToPixelByTicks(float v) const;
    float PixelToValue(int pixel) const;

    // The scale in force: the last record of the history (a default record
    // while the axis has none).
    const CAxisRange& Current() const;
    bool HasScale() const { return m_pScales && !m_pScales->empty(); }
    bool IsHorizontal() const { return m_nOrientation == 0; }

    // Pixels farther out than this are clamped: values far outside a zoomed
    // range must not overflow the integer conversion or reach the drawing.
    static constexpr double kPixelLimit = 16384.0;

    int m_nOrientation = 0;
    CEngNum m_LabelFormat;
    CEngNum m_ReadoutFormat;
    LOGFONT* m_pCaptionFont = nullptr;
    LOGFONT* m_pLabelFont = nullptr;
    int m_bShowCaption = 1;
    int m_bShowLabels = 1;
    std::vector<std::string> m_Labels;
    std::vector<CAxisRange>* m_pScales = nullptr;
    plat::Rect m_rectCaption;
    plat::Rect m_rectLabel;
    plat::Rect m_rectAxis;
    std::string m_strName = "Heading";
    CUnitStr m_Unit;
    std::string m_strSuffix;
    int m_nPixelMin = 0;
    int m_nPixelMax = 0;
    const CTextMeasurer* m_pMeasurer = &CTextMeasurer::Default();

private:
    float TickValue(int i) const;
};
