#pragma once
// The "Presentation Properties" sheet of the area view and its four pages:
// General (display style, transparency, background, title), Ranges (the
// colour range), 3D Mesh (rotation, tilt, size, colours, coordinate symbol)
// and Isolines. The pages are plain data holders: the view fills their
// members before the sheet opens and reads them back on Apply and OK. The
// 3D Mesh and Isolines pages apply every change at once.
#include <string>

#include "common/ownercombo.h"
#include "common/textctrl.h"
#include "platform/ui/propsheet.h"


class CAreaGeneralPage : public plat::PropertyPage {
public:
    static constexpr int IDD = 159;
    CAreaGeneralPage();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void OnSelChangeDisplay();
    void OnBackgroundSelEndOk();
    void OnBackgroundKillFocus();
    void OnFont();
    // Read the data and mark the page modified.
    void OnChanged();
    // Transparency applies to the colour map and the isolines only.
    static bool TransparencyEnabled(int display) { return display == 1 || display == 2; }

    bool m_bShowTitle = false;
    std::string m_strTitle;
    LOGFONT m_lfTitle{};
    int m_nDisplay = -1;
    int m_nTransparency = -1;
    COLORREF m_crTitle = 0;
    COLORREF m_crBackground = 0xFFFFFF;
    CColorComboBox m_BackgroundCombo;

private:
    void TakeBackground();
    // The combo shows the background or the user's choice. A colour that is
    // none of its entries shows as the first one, which is no choice.
    bool m_bBackgroundShown = false;
};

class CAreaRangePage : public plat::PropertyPage {
public:
    static constexpr int IDD = 160;
    CAreaRangePage();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnChangeValue();
    void OnAutoRange();

    CNumEdit m_MaxEdit, m_MinEdit;
    float m_fMax = 0.0f;
    float m_fMin = 0.0f;
    float m_fAutoMax = 0.0f;
    float m_fAutoMin = 0.0f;
    bool m_bAutoRange = false;
    std::string m_strUnit;   // the unit of the values, without a prefix
};

class CAreaMeshPage : public plat::PropertyPage {
public:
    static constexpr int IDD = 180;
    CAreaMeshPage();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void OnChangeValue();

    CNumEdit m_RotationEdit, m_TiltEdit, m_SizeEdit;
    int m_nRotation = 30;
    int m_nTilt = 50;
    int m_nSize = 100;
    int m_nLineColor = -1;
    int m_nFill = -1;
    bool m_bCoordinate = true;
};

class CAreaIsoPage : public plat::PropertyPage {
public:
    static constexpr int IDD = 192;
    CAreaIsoPage();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    bool onSetActive() override;
    void OnChangeCount();

    CNumEdit m_CountEdit;
    int m_nIsolines = 0;
};

class CAreaPropSheet : public plat::PropertySheet {
public:
    static constexpr int kScriptId = 0x6151;
    // UM_APPLY_PROPERTIES, which the sheet sends its view on Apply.
    static constexpr u32 kApplyProperties = plat::msg::App + 0x00;
    enum : unsigned { PAGE_GENERAL = 0x1, PAGE_RANGES = 0x2, PAGE_MESH = 0x4, PAGE_ISOLINES = 0x8 };

    // `view` receives kApplyProperties on Apply.
    CAreaPropSheet(const std::string& caption, plat::Window* parent, int startPage, unsigned pageMask,
                   plat::Window* view = nullptr);
    ~CAreaPropSheet() override;

    // The active page's data read and checked, then the view told.
    bool OnApplyNow();
    plat::LResult windowProc(u32 message, plat::WParam wParam, plat::LParam lParam) override;

    CAreaMeshPage m_MeshPage;
    CAreaGeneralPage m_GeneralPage;
    CAreaRangePage m_RangePage;
    CAreaIsoPage m_IsoPage;
    unsigned m_nPageMask = 0;
    plat::Window* m_pView = nullptr;

protected:
    bool onApplyNow() override { return OnApplyNow(); }
};
