/*
 * Declares the page with its settings as public members, so that other code can fill them before
 * the dialog opens and read the edits afterwards.
 */
#pragma once
// The General page: grid, title and plot background.
#include <string>

#include "common/kestapp.h"
#include "common/ownercombo.h"
#include "platform/ui/propsheet.h"

class CGeneralPage : public plat::PropertyPage {
public:
    CGeneralPage();

    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;

    void OnModified();
    void OnSelEndOkGridColor();
    void OnKillFocusBackground();
    void OnTitleFont();

    int m_nGridStyle = -1;
    int m_bShowGrid = 0;
    int m_bShowTitle = 0;
    std::string m_strTitle;
    LOGFONT m_lfTitle{};
    COLORREF m_crTitle = 0;
    // This and the background colour change only in their selection handlers.
    COLORREF m_crGrid = 0x808080;
    COLORREF m_crBackground = 0xFFFFFF;
    CColorComboBox m_GridColorCombo;
    CColorComboBox m_BackgroundCombo;
};
