#pragma once
// The signal choice of one data window: domain (time, RMS, FFT, third
// octaves), channel and signal, and display mode. The selection builds the
// five dynamic popup menus that offer only what makes sense for the data at
// hand, answers their commands and update requests, keeps the choice valid
// when the data or the domain changes, and derives from it the conversion
// between displacement, velocity and acceleration and the unit text.
//
// Domains, signals and display modes are named by the string id of their
// menu text (their "code"); frames, views, readouts and exports share them.
#include <functional>
#include <string>
#include <vector>

#include "common/complex.h"
#include "common/unitstr.h"
#include "platform/base/types.h"

class CAdc;
class CChannelCalib;
class CUnit;

// Codes (string ids of the menu texts).
enum : u32 {
    CODE_MAGNITUDE = 4400,
    CODE_PHASE = 4401,
    CODE_REAL = 4403,
    CODE_IMAGINARY = 4404,
    CODE_MAG_PHASE = 4405,
    CODE_REAL_IMAG = 4406,
    CODE_DISPLACEMENT = 4407,
    CODE_VELOCITY = 4408,
    CODE_FORCE = 4409,
    CODE_ACCELERATION = 4410,
    CODE_VOLTAGE = 4411,
    CODE_H1 = 4412,
    CODE_H2 = 4413,
    CODE_FRF = 4414,
    CODE_A_B = 4415,             // cross spectrum A* B
    CODE_B_A = 4416,             // cross spectrum B* A
    CODE_COHERENCE = 4417,
    CODE_AP_DISPLACEMENT = 4418,
    CODE_AP_VELOCITY = 4419,
    CODE_AP_FORCE = 4420,
    CODE_AP_ACCELERATION = 4421,
    CODE_AP_VOLTAGE = 4422,
    CODE_NOT_AVAILABLE = 4423,   // placeholder of an empty menu, and "nothing chosen"
    CODE_INST_VALUE = 4424,      // instantaneous value (area window only)
    CODE_RMS = 4425,
    CODE_MAGNITUDE_DB = 4426,
    CODE_MAG_DB_PHASE = 4427,
    CODE_FREQ_BAND_SEL = 4428,
    CODE_MAGNITUDE_DBA = 4429,
    CODE_NYQUIST = 4430,
    CODE_TIME = 4431,
    CODE_FFT = 4432,
    CODE_THIRD_OCTAVE = 4433,
    CODE_FFT_THIRD_OCTAVE = 4434,
};

// One menu entry.
struct CSignalMenuItem {
    std::string text;   // menu text from the string table
    u32 commandId = 0;
    u32 code = 0;
    bool enabled = true; // a disabled entry is shown grey and counts as missing
};

using CSignalMenuList = std::vector<CSignalMenuItem>;

// What an update request needs of the framework's command-UI object.
class CSignalCmdUI {
public:
    virtual ~CSignalCmdUI() = default;
    virtual void Enable(bool enable) = 0;
    virtual void SetCheck(bool check) = 0;
};

// One popup of the main window's menu, as the selection fills it.
class CSignalMenu {
public:
    virtual ~CSignalMenu() = default;
    virtual int GetItemCount() const = 0;
    // Command id of the entry; a popup entry or a separator has none (0).
    virtual u32 GetItemId(int position) const = 0;
    // The popup of the entry, or nullptr when the entry is no popup.
    virtual CSignalMenu* GetSubMenu(int position) = 0;
    virtual void RemoveAll() = 0;
    virtual void AppendString(u32 commandId, const std::string& text) = 0;
    virtual void AppendSeparator() = 0;
};

// The window framework's services the selection uses. The main frame installs
// them at start-up; tests install fakes. Without a menu bar the menus are only
// kept as lists; without a message hook the message goes to the layer's
// message box.
struct SignalSelectionServices {
    std::function<CSignalMenu*()> mainMenu;          // the main window's menu bar, or nullptr
    std::function<void(int stringId)> stopMessage;   // a message box with the stop icon
};
void SetSignalSelectionServices(SignalSelectionServices services);

class CKestSign {};

class CSignalSelection : public CKestSign {
public:
    // Menu command ids: each menu's entries count up from its base (16 at most).
    static constexpr u32 kDisplayBase = 0x801a;
    static constexpr u32 kChannelABase = 0x802a;
    static constexpr u32 kChannelBBase = 0x803a;
    static constexpr u32 kTwoChannelBase = 0x804a;
    static constexpr u32 kDomainBase = 0x8148;
    static constexpr int kMaxItems = 16;
    // Cascade commands (toolbar buttons) of the five menus.
    static constexpr u32 kCmdDisplayMode = 0x8016;
    static constexpr u32 kCmdChannelA = 0x8017;
    static constexpr u32 kCmdChannelB = 0x8018;
    static constexpr u32 kCmdTwoChannel = 0x8019;
    static constexpr u32 kCmdDomainMode = 0x8158;
    // First entry ("&Position") of the analyzer menu that holds the popups.
    static constexpr u32 kCmdPosition = 0x805e;
    // Notification codes of HandleCommand.
    static constexpr int kExecute = 0;
    static constexpr int kUpdateUI = -1;

    CSignalSelection();

    // Takes the settings of the window's document (not owned) and the domains
    // its data provides, and rebuilds every menu from the domain menu on,
    // keeping the choice as far as it is still offered.
    // dataKind: 0 live analyzer, 1 stored analyzer, 2 area, 3 band selection.
    void Init(CAdc* settings, int dataKind, bool time, bool fft, bool thirdOctave, bool rms);
    void SetDomain(u32 code);        // no checks; rebuilds from channel A on
    void SetDisplayMode(u32 code);   // no checks, no rebuilding

    // code 0 executes the command, -1 updates the entry's user interface
    // (ui may be null). Returns the cascade command of the menu that holds
    // the id, or 0 when no menu holds it or the command was refused.
    u32 HandleCommand(u32 id, int code, CSignalCmdUI* ui);

    // Texts without mnemonic ampersands, for titles, captions and exports.
    std::string GetChannelLabel() const;
    std::string GetDomainLabel() const;
    std::string GetDisplayLabel() const;

    // Signal conversion.
    void UpdateDerivativeOrder();
    CPolarComplex GetConversionFactor(float frequency) const;   // (jw)^order
    CUnitStr GetUnitText() const;
    static int ChannelLevel(const CUnit& unit);
    static int SignalLevel(u32 code);
    static int SignalUnitCode(u32 code);

    // The popup of the main window's menu whose first entry has firstId
    // (the frames pop it up under the cascade buttons), or nullptr.
    static CSignalMenu* FindMenuPopup(u32 firstId);

    static int FindItemById(u32 id, const CSignalMenuList& list);
    static int FindItemByCode(u32 code, const CSignalMenuList& list);
    static const CSignalMenuItem* GetItemByCode(u32 code, const CSignalMenuList& list);

    // The current menus.
    CSignalMenuList m_aChannelA;
    CSignalMenuList m_aChannelB;
    CSignalMenuList m_aTwoChannel;
    CSignalMenuList m_aDisplay;
    CSignalMenuList m_aDomain;

    int m_nChannel = 1;               // 0 channel A, 1 channel B, 2 channels A and B
    u32 m_nDisplay = CODE_NOT_AVAILABLE;
    u32 m_nSignal = CODE_NOT_AVAILABLE;
    u32 m_nDomain = CODE_TIME;
    u32 m_nQuantityA = CODE_VOLTAGE;  // signal code of each channel's measured quantity
    u32 m_nQuantityB = CODE_VOLTAGE;
    bool m_bChannelAOffered = false;
    bool m_bChannelBOffered = true;
    bool m_bTwoChannelOffered = false;
    bool m_bPhaseAvailable = false;
    bool m_bTime = true;
    bool m_bFft = false;
    bool m_bThirdOctave = false;
    bool m_bRms = false;
    CAdc* m_pAdc = nullptr;
    const CChannelCalib* m_pCalib = nullptr;
    const i32* m_pAveragingMode = nullptr;   // 0 off, 1 magnitude, 2 complex
    int m_nDataKind = 0;
    int m_nDerivativeOrder = 0;

private:
    void Rebuild(u32 fromCascade);
    void BuildDomainMenu();
    void BuildChannelMenu(int channel);
    void BuildTwoChannelMenu();
    void BuildDisplayMenu();
    bool BuildSignalItems(CSignalMenuList& list, u32 base, u32 quantityCode);
    void ValidateDomain();
    void ValidateSignal();
    void ValidateDisplay();
    void SetChannelQuantities();
    void UpdateMenuItem(const CSignalMenuItem& item, const CSignalMenuList& list,
                        CSignalCmdUI* ui) const;
    bool PhaseLost() const;
    u32 ChannelSelection() const;    // calibration's channels: 1 A and B, 0 B only
    int ThirdOctaveBandCount() const;

    static void ClearList(CSignalMenuList& list);
    static void AddItem(CSignalMenuList& list, u32 code, u32 commandId);
    static void FinishList(CSignalMenuList& list, u32 base);
    static void FillMenu(const CSignalMenuList& list);
    static CSignalMenu* FindSignalMenu();
    static bool Holds(const CSignalMenuList& list, u32 code);   // present and enabled
};
