#pragma once
// CColorGaugeBar: the narrow child window at the left of the area view. In
// the presentation modes it shows the colour scale of the picture (the ramp
// colours bottom-up, the displayed range at its ends, rounded ticks and the
// common power of ten with the unit); in the video modes a legend of the six
// scan-point states in their marker colours. The same drawing goes into the
// window, into a printer page and into export pictures.
#include <string>

#include "common/unitstr.h"
#include "platform/base/color.h"
#include "platform/ui/window.h"

class CColorPalettes;
class CTavViewPicture;

class CColorGaugeBar : public plat::Window {
public:
    static constexpr int kChildId = 0xa5;
    static constexpr int kScreenCharHeight = 8;
    static constexpr int kPrintCharHeight = 33;

    explicit CColorGaugeBar(const CColorPalettes* palettes = nullptr);

    void SetPalettes(const CColorPalettes* palettes) { m_pPalettes = palettes; }
    void SetView(const CTavViewPicture* view) { m_pView = view; }
    const CTavViewPicture* GetView() const { return m_pView; }
    void SetUnit(const CUnitStr& unit) { m_Unit = unit; }
    const CUnitStr& GetUnit() const { return m_Unit; }

    void DrawForPrint(plat::Dc& dc) { Draw(dc, kPrintCharHeight); }
    void DrawInto(plat::Dc& dc) { Draw(dc, kScreenCharHeight); }
    void Draw(plat::Dc& dc, int charHeight);
    void DrawScale(plat::Dc& dc, const plat::Rect& rc, int cw, int ch);
    void DrawStateLegend(plat::Dc& dc, const plat::Rect& rc, int cw, int ch);
    void DrawTick(plat::Dc& dc, const std::string& label, int y, int x);
    static int ValueToY(double value, double minimum, double maximum, int bottom, int top);
    // Width of "0" in the gauge font at character height 11 x scale.
    int GetCharWidth(int scale);
    // The gauge font at a character height.
    static plat::LogFont GaugeFont(int charHeight);

protected:
    void onPaint(plat::Dc& dc) override { Draw(dc, kScreenCharHeight); }

private:
    const CColorPalettes* m_pPalettes = nullptr;
    const CTavViewPicture* m_pView = nullptr;
    CUnitStr m_Unit;
    plat::ColorRef m_BkColor;
};
