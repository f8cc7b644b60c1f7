#pragma once
// The user preferences sheet: the dB reference values of the spectra shown in
// decibels (automatic, or seven fixed values) and the method of the average
// frame of multi-frame acquisitions. The values live in the per-user section
// "Preferences"; the sheet reads them before it opens and writes them only
// after OK.
#include "platform/ui/propsheet.h"

class CRefDbPage : public plat::PropertyPage {
public:
    static constexpr int IDD = 232;
    static constexpr int IDC_AUTOMATIC = 2184, IDC_FIXED = 2185;
    static constexpr int IDC_DISPLACEMENT = 2186, IDC_VELOCITY = 2191, IDC_UNIT_LABEL = 2193;
    static constexpr int IDC_ACCELERATION = 2194, IDC_FORCE = 2196, IDC_VOLTAGE = 2199;
    static constexpr int IDC_VEL_FORCE = 2202, IDC_DISP_FORCE = 2205;
    static constexpr int kEditIds[7] = {IDC_ACCELERATION, IDC_DISP_FORCE, IDC_DISPLACEMENT, IDC_FORCE,
                                        IDC_VEL_FORCE,    IDC_VELOCITY,   IDC_VOLTAGE};
    // A reference must be a positive number: decibels of a reference of 0 or
    // below are -inf or not a number.
    static constexpr float kMinReference = 1e-30f;

    CRefDbPage();
    void doDataExchange(plat::DataExchange& dx) override;
    bool onInitDialog() override;
    void OnFixedValue();
    void OnAutomatic();
    void Load();
    void Save() const;

    int m_nFixed = 0;
    float m_fAcceleration = 1.0f;
    float m_fDispForce = 1.0f;
    float m_fDisplacement = 1.0f;
    float m_fForce = 1.0f;
    float m_fVelForce = 1.0f;
    float m_fVelocity = 1.0f;
    float m_fVoltage = 1.0f;

private:
    void enableEdits(bool enable);
};

class CRefFramePage : public plat::PropertyPage {
public:
    static constexpr int IDD = 234;
    static constexpr int IDC_MAGNITUDE = 2207;

    CRefFramePage();
    void doDataExchange(plat::DataExchange& dx) override;
    void Load();
    void Save() const;

    int m_nAverageMethod = 0;
};

class CPrefPropSheet : public plat::PropertySheet {
public:
    static constexpr int kScriptId = 4613;

    CPrefPropSheet(int captionId, plat::Window* parent, int firstPage);
    // Loads the pages, runs the sheet, saves on OK; the sheet's result.
    int DoModal();
    void LoadAll();
    void SaveAll() const;
    int GetLastActivePage() const { return m_nLastActivePage; }

    CRefDbPage m_dbPage;
    CRefFramePage m_framePage;

private:
    int m_nLastActivePage = 0;
};

// The float a profile DWORD holds as its bit pattern, and back.
float FloatFromBits(u32 bits);
u32 BitsFromFloat(float value);
