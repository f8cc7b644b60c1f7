/*
 * Keeps one consistent choice of domain, channel, signal and display mode, together with the menus
 * that offer it. Changes enter through Init, SetDomain, SetDisplayMode or HandleCommand; where
 * other menus depend on the change, Rebuild runs from the first dependent menu to the last and
 * replaces choices no longer offered. The item lists are the primary data, and the main window's
 * popups are only refilled from them when they can be found. Init stores pointers into the
 * settings object, which must therefore stay alive while the selection is used. Channel, signal
 * and calibration finally give the derivative order, the conversion factor and the unit text.
 */
#include "common/tav_sign.h"

#include "common/adc.h"
#include "common/msg_ids.h"
#include "common/unit.h"
#include "common/units.h"
#include "common/utils.h"
#include "platform/base/text.h"
#include "platform/base/ui_services.h"

// ---- what the selection reads of the acquisition settings ------------------

namespace {

bool FastScanOn(const CAdc& adc) { return adc.m_fastScan.m_bOn != 0; }
// Fast scan has an averaging mode of its own. Init stores the chosen pointer, so after fast scan
// is switched on or off Init must run again for m_pAveragingMode to point at the mode in force.
const i32* AveragingModeOf(const CAdc& adc) {
    return FastScanOn(adc) ? &adc.m_fastScan.m_nAverageMode : &adc.m_nAverageMode;
}
bool TriggerOff(const CAdc& adc) { return adc.m_nTriggerSource == 0; }
int ThirdOctaveBandsOf(const CAdc& adc) { return adc.m_nThirdOctaveCount; }
const CChannelCalib* CalibOf(const CAdc& adc) { return &adc.m_calib; }
u32 ChannelsOf(const CChannelCalib& calib) { return calib.m_nChannels; }
const CUnit& UnitAOf(const CChannelCalib& calib) { return calib.m_unitA; }
const CUnit& UnitBOf(const CChannelCalib& calib) { return calib.m_unitB; }
int QuantityOf(const CUnit& unit) { return unit.m_nQuantity; }

// ---- services and small helpers --------------------------------------------

SignalSelectionServices& Services() {
    // A function-local static is constructed at its first use, so services can be installed
    // without depending on the initialization order of other globals.
    static SignalSelectionServices services;
    return services;
}

std::string Text(u32 code) {
    return plat::loadString(static_cast<int>(code));
}

// A menu text as a label: "M&ag. && Phase" -> "Mag. & Phase".
std::string WithoutAmpersands(std::string text) {
    RemoveAmpersands(text);
    return text;
}

// Index 0..3 of a motion or force quantity code, 4 for voltage.
int QuantityIndex(u32 quantityCode) {
    // The codes do not follow this order (force is 4409, acceleration 4410), so they are mapped
    // one by one. The order must match kOwn in BuildSignalItems, which is indexed with the result.
    switch (quantityCode) {
    case CODE_DISPLACEMENT: return 0;
    case CODE_VELOCITY: return 1;
    case CODE_ACCELERATION: return 2;
    case CODE_FORCE: return 3;
    default: return 4;
    }
}

bool IsSingleChannelSignal(u32 code) {
    return code == CODE_DISPLACEMENT || code == CODE_VELOCITY || code == CODE_ACCELERATION ||
           code == CODE_FORCE || code == CODE_VOLTAGE;
}

bool IsAutoPower(u32 code) {
    return code == CODE_AP_DISPLACEMENT || code == CODE_AP_VELOCITY ||
           code == CODE_AP_ACCELERATION || code == CODE_AP_FORCE || code == CODE_AP_VOLTAGE;
}

bool IsThirdOctaveDomain(u32 code) {
    return code == CODE_THIRD_OCTAVE || code == CODE_FFT_THIRD_OCTAVE;
}

} // namespace

// Replaces both hooks together: one left empty in the argument is removed, not kept from an
// earlier call.
void SetSignalSelectionServices(SignalSelectionServices services) {
    Services() = std::move(services);
}

// ---- construction and set-up ------------------------------------------------

CSignalSelection::CSignalSelection() = default;

// The channel quantities are set before the rebuild because the channel menus are built from them.
// With null settings the quantities keep their earlier values, and the channel and two-channel
// menus hold only the placeholder.
void CSignalSelection::Init(CAdc* settings, int dataKind, bool time, bool fft, bool thirdOctave,
                            bool rms) {
    m_pAdc = settings;
    m_pCalib = settings ? CalibOf(*settings) : nullptr;
    m_pAveragingMode = settings ? AveragingModeOf(*settings) : nullptr;
    m_nDataKind = dataKind;
    m_bTime = time;
    m_bFft = fft;
    m_bThirdOctave = thirdOctave;
    m_bRms = rms;
    SetChannelQuantities();
    Rebuild(kCmdDomainMode);
}

// The domain list depends only on what Init was given, not on the chosen domain, so rebuilding can
// start at channel A.
void CSignalSelection::SetDomain(u32 code) {
    m_nDomain = code;
    Rebuild(kCmdChannelA);
}

// No list depends on the display mode. A mode that the display list does not hold is replaced at
// the next rebuild.
void CSignalSelection::SetDisplayMode(u32 code) {
    m_nDisplay = code;
}

// Translates the calibration's quantity numbers 0 to 3 into signal codes; any other number counts
// as voltage. Without a calibration the earlier codes stay.
void CSignalSelection::SetChannelQuantities() {
    if (!m_pCalib) return;
    auto codeOf = [](const CUnit& unit) -> u32 {
        switch (QuantityOf(unit)) {
        case 0: return CODE_DISPLACEMENT;
        case 1: return CODE_VELOCITY;
        case 2: return CODE_ACCELERATION;
        case 3: return CODE_FORCE;
        default: return CODE_VOLTAGE;
        }
    };
    m_nQuantityA = codeOf(UnitAOf(*m_pCalib));
    m_nQuantityB = codeOf(UnitBOf(*m_pCalib));
}

u32 CSignalSelection::ChannelSelection() const {
    // Without settings nothing is recorded on channel A.
    return m_pCalib ? ChannelsOf(*m_pCalib) : 0;
}

int CSignalSelection::ThirdOctaveBandCount() const {
    return m_pAdc ? ThirdOctaveBandsOf(*m_pAdc) : 0;
}

bool CSignalSelection::PhaseLost() const {
    // Magnitude averaging, fast scan and a free-running acquisition all lose
    // the phase relation of a single channel's spectrum.
    if (!m_pAdc) return false;
    // Only mode 1 is tested, not every nonzero mode, because complex averaging (2) keeps the
    // phase.
    return (m_pAveragingMode && *m_pAveragingMode == 1) || FastScanOn(*m_pAdc) ||
           TriggerOff(*m_pAdc);
}

// ---- building the menus -------------------------------------------------------

void CSignalSelection::Rebuild(u32 fromCascade) {
    // Each case falls through to the menus that depend on it, so the order of the cases is the
    // order of dependence. A new domain enters at kCmdChannelA and renews everything but the
    // domain menu; a new signal enters at kCmdDisplayMode and renews only the display menu. Any
    // other value does nothing.
    switch (fromCascade) {
    case kCmdDomainMode:
        BuildDomainMenu();
        ValidateDomain();
        [[fallthrough]];
    case kCmdChannelA:
        BuildChannelMenu(0);
        [[fallthrough]];
    case kCmdChannelB:
        BuildChannelMenu(1);
        [[fallthrough]];
    case kCmdTwoChannel:
        BuildTwoChannelMenu();
        // Needs all three signal lists finished, since it may move the choice from one list to
        // another. It must also precede the display menu, which is built from the resulting
        // channel and signal.
        ValidateSignal();
        [[fallthrough]];
    case kCmdDisplayMode:
        BuildDisplayMenu();
        ValidateDisplay();
        break;
    default:
        break;
    }
}

void CSignalSelection::ClearList(CSignalMenuList& list) {
    list.clear();
}

void CSignalSelection::AddItem(CSignalMenuList& list, u32 code, u32 commandId) {
    CSignalMenuItem item;
    item.text = Text(code);
    item.commandId = commandId;
    item.code = code;
    item.enabled = true;
    list.push_back(std::move(item));
}

// Guarantees at least one entry carrying the base id. FindMenuPopup recognizes a popup by the id
// of its first entry, so a popup left empty could not be found again for the next filling.
void CSignalSelection::FinishList(CSignalMenuList& list, u32 base) {
    if (list.empty()) AddItem(list, CODE_NOT_AVAILABLE, base);
    FillMenu(list);
}

// Ids are given without gaps, so an id does not identify a domain by itself. With time and FFT
// only, FFT gets 0x8149; with RMS added it gets 0x814a. Commands must therefore be resolved
// through the item's code.
void CSignalSelection::BuildDomainMenu() {
    CSignalMenuList& list = m_aDomain;
    ClearList(list);
    u32 id = kDomainBase;
    if (m_bTime) AddItem(list, CODE_TIME, id++);
    if (m_bRms) AddItem(list, CODE_RMS, id++);
    if (m_bFft) AddItem(list, CODE_FFT, id++);
    if (m_bThirdOctave) {
        AddItem(list, CODE_THIRD_OCTAVE, id++);
        if (m_nDataKind == 0 || m_nDataKind == 1) AddItem(list, CODE_FFT_THIRD_OCTAVE, id++);
    }
    FinishList(list, kDomainBase);
}

// Appends the signals the current domain allows for a channel measuring quantityCode, and returns
// false when it added none. A live velocity channel in the FFT domain gets three motion signals,
// voltage, three motion auto powers and the voltage auto power: eight entries, within the 16 ids
// of a menu.
bool CSignalSelection::BuildSignalItems(CSignalMenuList& list, u32 base, u32 quantityCode) {
    static const u32 kOwn[] = {CODE_DISPLACEMENT, CODE_VELOCITY, CODE_ACCELERATION, CODE_FORCE};
    static const u32 kMotion[] = {CODE_DISPLACEMENT, CODE_VELOCITY, CODE_ACCELERATION};
    static const u32 kApMotion[] = {CODE_AP_DISPLACEMENT, CODE_AP_VELOCITY,
                                    CODE_AP_ACCELERATION};
    const int q = QuantityIndex(quantityCode);
    // In the spectral domains voltage is offered for live data, or when the channel itself
    // measures voltage. The time domain offers it without this condition.
    const bool voltage = m_nDataKind == 0 || q == 4;
    const std::size_t before = list.size();
    u32 id = base;
    auto add = [&](u32 code) { AddItem(list, code, id++); };

    switch (m_nDomain) {
    case CODE_TIME:
        // Index 4 (voltage) lies past the end of kOwn, and voltage is added by the next statement
        // anyway.
        if (q <= 3) add(kOwn[q]);
        add(CODE_VOLTAGE);
        break;
    case CODE_RMS:
        add(q <= 3 ? kOwn[q] : CODE_VOLTAGE);
        break;
    case CODE_FFT:
        // The frequency domains offer all three motion quantities whichever one is measured,
        // because GetConversionFactor can convert between them at each frequency. Time and RMS
        // offer no converted motion quantity.
        if (q <= 2) for (u32 c : kMotion) add(c);
        if (q == 3) add(CODE_FORCE);
        if (voltage) add(CODE_VOLTAGE);
        if (q <= 2) for (u32 c : kApMotion) add(c);
        if (q == 3) add(CODE_AP_FORCE);
        if (voltage) add(CODE_AP_VOLTAGE);
        break;
    case CODE_THIRD_OCTAVE:
    case CODE_FFT_THIRD_OCTAVE:
        if (q <= 2) for (u32 c : kMotion) add(c);
        if (q == 3) add(CODE_FORCE);
        if (voltage) add(CODE_VOLTAGE);
        break;
    default:
        break;
    }
    return list.size() != before;
}

void CSignalSelection::BuildChannelMenu(int channel) {
    CSignalMenuList& list = channel == 0 ? m_aChannelA : m_aChannelB;
    const u32 base = channel == 0 ? kChannelABase : kChannelBBase;
    bool& offered = channel == 0 ? m_bChannelAOffered : m_bChannelBOffered;
    ClearList(list);
    const u32 channels = ChannelSelection();
    // Channel A needs the value 1, channel B accepts 0 or 1. With any other value neither is
    // offered alone, although BuildTwoChannelMenu takes every nonzero value as two channels.
    const bool recorded = m_pCalib && (channel == 0 ? channels == 1 : (channels == 0 || channels == 1));
    // An unrecorded channel skips the item building, so its list stays empty and receives the
    // placeholder. BuildDisplayMenu later reads the flag of channel A.
    offered = recorded && BuildSignalItems(list, base, channel == 0 ? m_nQuantityA : m_nQuantityB);
    FinishList(list, base);
}

void CSignalSelection::BuildTwoChannelMenu() {
    CSignalMenuList& list = m_aTwoChannel;
    ClearList(list);
    m_bTwoChannelOffered = false;
    if (m_pCalib && ChannelSelection() != 0 && m_nDomain == CODE_FFT) {
        m_bTwoChannelOffered = true;
        u32 id = kTwoChannelBase;
        if (m_nDataKind != 3) {
            AddItem(list, CODE_A_B, id++);
            AddItem(list, CODE_B_A, id++);
        }
        // Coherence is offered only with averaging, since for a single spectrum it is 1 at every
        // frequency. Live data with complex averaging gets A_B, B_A, H1, H2 and coherence as
        // 0x804a to 0x804e; without averaging, FRF follows the two cross spectra.
        const bool averaging = m_pAveragingMode && *m_pAveragingMode != 0;
        if (!averaging) {
            AddItem(list, CODE_FRF, id++);
        } else {
            AddItem(list, CODE_H1, id++);
            if (m_nDataKind != 3) {
                AddItem(list, CODE_H2, id++);
                AddItem(list, CODE_COHERENCE, id++);
            }
        }
    }
    FinishList(list, kTwoChannelBase);
}

// Works in two steps: domain, data kind, channel and signal decide how much can be shown, then the
// data kind picks the area or the analyzer variant of that list. Time and RMS stay at None and end
// up with the placeholder alone.
void CSignalSelection::BuildDisplayMenu() {
    static const u32 kFull[] = {CODE_MAG_PHASE, CODE_MAG_DB_PHASE, CODE_MAGNITUDE,
                                CODE_MAGNITUDE_DB, CODE_MAGNITUDE_DBA, CODE_PHASE,
                                CODE_REAL_IMAG, CODE_REAL, CODE_IMAGINARY, CODE_NYQUIST};
    static const u32 kFullArea[] = {CODE_MAGNITUDE, CODE_PHASE, CODE_REAL, CODE_IMAGINARY,
                                    CODE_INST_VALUE};
    static const u32 kMagnitudes[] = {CODE_MAGNITUDE, CODE_MAGNITUDE_DB, CODE_MAGNITUDE_DBA};
    static const u32 kMagnitudeArea[] = {CODE_MAGNITUDE};

    enum class Choice { None, MagnitudeOnly, Full };
    Choice choice = Choice::None;
    const bool lost = PhaseLost();
    if (IsThirdOctaveDomain(m_nDomain)) {
        choice = Choice::MagnitudeOnly;
    } else if (m_nDomain == CODE_FFT) {
        if (m_nDataKind == 3) {
            choice = Choice::MagnitudeOnly;
        } else {
            choice = Choice::Full;
            // A lost phase counts against channel A, and against channel B only when channel A is
            // not offered. BuildChannelMenu must have set m_bChannelAOffered before this point.
            const bool singleChannelLoses =
                m_nChannel == 0 || (m_nChannel == 1 && !m_bChannelAOffered);
            // Stored analyzer data (kind 1) is left out, so it keeps the full list even when its
            // settings say the phase is lost.
            if ((m_nDataKind == 0 || m_nDataKind == 2) && IsSingleChannelSignal(m_nSignal) &&
                lost && singleChannelLoses)
                choice = Choice::MagnitudeOnly;
            // Auto powers and coherence are real, non-negative quantities and have no phase to
            // show.
            if (IsAutoPower(m_nSignal) || m_nSignal == CODE_COHERENCE)
                choice = Choice::MagnitudeOnly;
        }
    }

    CSignalMenuList& list = m_aDisplay;
    ClearList(list);
    u32 id = kDisplayBase;
    auto addAll = [&](const u32* codes, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) AddItem(list, codes[i], id++);
    };
    const bool area = m_nDataKind == 2;
    if (choice == Choice::Full) {
        if (area) addAll(kFullArea, std::size(kFullArea));
        else addAll(kFull, std::size(kFull));
    } else if (choice == Choice::MagnitudeOnly) {
        if (area) addAll(kMagnitudeArea, std::size(kMagnitudeArea));
        else addAll(kMagnitudes, std::size(kMagnitudes));
    }

    // This is decided apart from the list: stored data on channel A with the trigger off has the
    // full menu but no available phase. Two-channel signals, and channel B when channel A is
    // recorded too, keep their phase.
    if (choice == Choice::Full)
        m_bPhaseAvailable = !(lost && (m_nChannel == 0 || ChannelSelection() == 0));
    else
        m_bPhaseAvailable = false;
    FinishList(list, kDisplayBase);
}

// ---- validation ------------------------------------------------------------------

bool CSignalSelection::Holds(const CSignalMenuList& list, u32 code) {
    const CSignalMenuItem* item = GetItemByCode(code, list);
    return item && item->enabled;
}

void CSignalSelection::ValidateDomain() {
    // The band count is also 0 without settings, so m_pAdc is tested to leave a third-octave
    // domain alone in that case.
    if (IsThirdOctaveDomain(m_nDomain) && m_pAdc && ThirdOctaveBandCount() == 0)
        m_nDomain = CODE_FFT;
    if (FindItemByCode(m_nDomain, m_aDomain) >= 0) return;
    // Falls back to the first domain provided, in the order FFT, third octave, RMS, time. If none
    // is provided the domain stays as it was.
    if (m_bFft) m_nDomain = CODE_FFT;
    else if (m_bThirdOctave) m_nDomain = CODE_THIRD_OCTAVE;
    else if (m_bRms) m_nDomain = CODE_RMS;
    else if (m_bTime) m_nDomain = CODE_TIME;
}

// Keeps the signal if its list still holds it, otherwise takes the nearest substitute and finally
// channel B. For example, displacement on a velocity channel A becomes velocity when the domain
// changes from FFT to time, because the time list holds only velocity and voltage.
void CSignalSelection::ValidateSignal() {
    switch (m_nChannel) {
    case 0:
        if (Holds(m_aChannelA, m_nSignal)) break;
        if (Holds(m_aChannelA, m_nQuantityA)) {
            m_nSignal = m_nQuantityA;
            break;
        }
        m_nChannel = 1;
        m_nSignal = m_nQuantityB;
        break;
    case 1:
        if (!Holds(m_aChannelB, m_nSignal)) m_nSignal = m_nQuantityB;
        break;
    default:
        if (Holds(m_aTwoChannel, m_nSignal)) break;
        // When averaging is turned on, FRF leaves the list and the choice moves to A_B. Outside
        // the FFT domain, and for band selection data, A_B is missing as well and channel B takes
        // over.
        if (Holds(m_aTwoChannel, CODE_A_B)) {
            m_nSignal = CODE_A_B;
            break;
        }
        m_nChannel = 1;
        m_nSignal = m_nQuantityB;
        break;
    }
    // The order depends on channel and signal, so it is computed after any correction above.
    UpdateDerivativeOrder();
}

void CSignalSelection::ValidateDisplay() {
    // The earlier mode is overwritten here, so returning from time to FFT starts with the default
    // below.
    if (FindItemByCode(CODE_NOT_AVAILABLE, m_aDisplay) >= 0) {
        m_nDisplay = CODE_NOT_AVAILABLE;
        return;
    }
    // The default is present in whichever list was built: both area lists contain plain magnitude,
    // both analyzer lists contain magnitude in dB.
    if (!Holds(m_aDisplay, m_nDisplay))
        m_nDisplay = m_nDataKind == 2 ? CODE_MAGNITUDE : CODE_MAGNITUDE_DB;
}

// ---- commands ----------------------------------------------------------------------

u32 CSignalSelection::HandleCommand(u32 id, int code, CSignalCmdUI* ui) {
    // The display, channel A, channel B and two-channel blocks of 16 ids adjoin, so one range from
    // 0x801a to 0x8059 covers them. The domain block is separate, from 0x8148 to 0x8157.
    const bool inMenus = (id >= kDisplayBase && id <= kTwoChannelBase + kMaxItems - 1) ||
                         (id >= kDomainBase && id <= kDomainBase + kMaxItems - 1);
    if (!inMenus) return 0;

    struct Menu {
        CSignalMenuList* list;
        u32 cascade;
    };
    const Menu menus[] = {{&m_aDomain, kCmdDomainMode},
                          {&m_aChannelA, kCmdChannelA},
                          {&m_aChannelB, kCmdChannelB},
                          {&m_aTwoChannel, kCmdTwoChannel},
                          {&m_aDisplay, kCmdDisplayMode}};
    const Menu* menu = nullptr;
    int index = -1;
    // The id blocks do not overlap, so the first list holding the id is the only one.
    for (const Menu& m : menus) {
        index = FindItemById(id, *m.list);
        if (index >= 0) {
            menu = &m;
            break;
        }
    }
    if (!menu) return 0;
    // Copy: executing a command rebuilds the lists.
    const CSignalMenuItem item = (*menu->list)[static_cast<std::size_t>(index)];

    if (code == kUpdateUI) {
        UpdateMenuItem(item, *menu->list, ui);
        return menu->cascade;
    }
    // Other notification codes change nothing but still report the menu that owns the id.
    if (code != kExecute) return menu->cascade;

    switch (menu->cascade) {
    case kCmdDomainMode:
        // Checked before the domain is stored, so a refused command leaves the choice and the
        // menus untouched. Missing settings count as zero bands and are refused too.
        if (IsThirdOctaveDomain(item.code) && ThirdOctaveBandCount() == 0) {
            if (Services().stopMessage) Services().stopMessage(msgid::kThirdOctaveUnavailable);
            else plat::messageBoxId(msgid::kThirdOctaveUnavailable, plat::mb::Ok | plat::mb::IconStop);
            return 0;
        }
        m_nDomain = item.code;
        Rebuild(kCmdChannelA);
        break;
    case kCmdDisplayMode:
        m_nDisplay = item.code;
        break;
    default:
        // The same signal code can appear in the lists of both channels, so the menu that holds
        // the entry decides the channel.
        m_nChannel = menu->cascade == kCmdChannelA ? 0 : menu->cascade == kCmdChannelB ? 1 : 2;
        m_nSignal = item.code;
        // Only the display menu depends on the chosen signal. Entering here bypasses
        // ValidateSignal, which otherwise updates the derivative order, hence the separate call
        // that follows.
        Rebuild(kCmdDisplayMode);
        UpdateDerivativeOrder();
        break;
    }
    return menu->cascade;
}

// The list is recognized by its address, so callers must pass the member list itself; the item may
// be a copy. Velocity chosen on channel B is checked in that menu only, because the channel is
// compared along with the code.
void CSignalSelection::UpdateMenuItem(const CSignalMenuItem& item, const CSignalMenuList& list,
                                      CSignalCmdUI* ui) const {
    if (!ui) return;
    // The placeholder is stored as enabled like any other item, so it has to be greyed here.
    if (item.code == CODE_NOT_AVAILABLE) {
        ui->Enable(false);
        return;
    }
    ui->Enable(item.enabled);
    bool checked = false;
    if (&list == &m_aDomain) checked = item.code == m_nDomain;
    else if (&list == &m_aDisplay) checked = item.code == m_nDisplay;
    else if (&list == &m_aChannelA) checked = m_nChannel == 0 && item.code == m_nSignal;
    else if (&list == &m_aChannelB) checked = m_nChannel == 1 && item.code == m_nSignal;
    else checked = m_nChannel == 2 && item.code == m_nSignal;
    ui->SetCheck(checked);
}

// ---- menus of the main window ---------------------------------------------------

CSignalMenu* CSignalSelection::FindSignalMenu() {
    CSignalMenu* bar = Services().mainMenu ? Services().mainMenu() : nullptr;
    if (!bar) return nullptr;
    for (int i = bar->GetItemCount() - 1; i >= 0; --i) {
        CSignalMenu* popup = bar->GetSubMenu(i);
        // The popup is identified by its first entry, so an empty one cannot match.
        if (!popup || popup->GetItemCount() == 0) continue;
        // The area menu begins with the domain popup, the analyzer menu
        // with its "Position" entry.
        CSignalMenu* first = popup->GetSubMenu(0);
        if (first && first->GetItemCount() > 0 && first->GetItemId(0) == kDomainBase)
            return popup;
        if (!first && popup->GetItemId(0) == kCmdPosition) return popup;
    }
    return nullptr;
}

CSignalMenu* CSignalSelection::FindMenuPopup(u32 firstId) {
    CSignalMenu* menu = FindSignalMenu();
    if (!menu) return nullptr;
    for (int i = menu->GetItemCount() - 1; i >= 0; --i) {
        CSignalMenu* popup = menu->GetSubMenu(i);
        // Popups that begin with a nested popup are passed over, since such an entry has no
        // command id to compare.
        if (popup && popup->GetItemCount() > 0 && !popup->GetSubMenu(0) &&
            popup->GetItemId(0) == firstId)
            return popup;
    }
    return nullptr;
}

void CSignalSelection::FillMenu(const CSignalMenuList& list) {
    if (list.empty()) return;
    // The popup must be found before it is emptied, because its first entry is what identifies it.
    // Without a popup the list remains valid for lookups and commands.
    CSignalMenu* popup = FindMenuPopup(list.front().commandId);
    if (!popup) return;
    popup->RemoveAll();
    for (const CSignalMenuItem& item : list) {
        if (item.text == "SEPARATOR") popup->AppendSeparator();
        else popup->AppendString(item.commandId, item.text);
    }
}

// ---- lookup and labels -----------------------------------------------------------

int CSignalSelection::FindItemById(u32 id, const CSignalMenuList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].commandId == id) return static_cast<int>(i);
    return -1;
}

int CSignalSelection::FindItemByCode(u32 code, const CSignalMenuList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code) return static_cast<int>(i);
    return -1;
}

// The pointer leads into the list and is valid only until that list is rebuilt.
const CSignalMenuItem* CSignalSelection::GetItemByCode(u32 code, const CSignalMenuList& list) {
    const int i = FindItemByCode(code, list);
    return i < 0 ? nullptr : &list[static_cast<std::size_t>(i)];
}

// Signals of both channels get no suffix.
std::string CSignalSelection::GetChannelLabel() const {
    std::string label = WithoutAmpersands(Text(m_nSignal));
    if (m_nChannel == 0) label += " A";
    else if (m_nChannel == 1) label += " B";
    return label;
}

std::string CSignalSelection::GetDomainLabel() const {
    return WithoutAmpersands(Text(m_nDomain));
}

std::string CSignalSelection::GetDisplayLabel() const {
    if (m_nSignal == CODE_NOT_AVAILABLE) return std::string();
    // The time domain has no display modes, so its placeholder is replaced by the amplitude text;
    // elsewhere the placeholder gives an empty label.
    if (m_nDisplay == CODE_NOT_AVAILABLE)
        return m_nDomain == CODE_TIME ? WithoutAmpersands(Text(msgid::kAmplitude)) : std::string();
    return WithoutAmpersands(Text(m_nDisplay));
}

// ---- signal conversion ---------------------------------------------------------

int CSignalSelection::ChannelLevel(const CUnit& unit) {
    // Levels count integrations starting from velocity, so the difference between two levels is
    // the number of differentiations that lead from one to the other.
    switch (QuantityOf(unit)) {
    case 0: return 1;    // displacement: one integral of velocity
    case 2: return -1;   // acceleration: one derivative of velocity
    default: return 0;
    }
}

// Uses the scale of ChannelLevel. An auto power has the level of the quantity it is formed from,
// and codes without a motion quantity give 0.
int CSignalSelection::SignalLevel(u32 code) {
    switch (code) {
    case CODE_DISPLACEMENT:
    case CODE_AP_DISPLACEMENT: return 1;
    case CODE_ACCELERATION:
    case CODE_AP_ACCELERATION: return -1;
    default: return 0;
    }
}

// GetUnitText passes the same numbers 3 to 7 as literals for the auto powers, so both places must
// change together.
int CSignalSelection::SignalUnitCode(u32 code) {
    switch (code) {
    case CODE_DISPLACEMENT: return 3;
    case CODE_VELOCITY: return 4;
    case CODE_ACCELERATION: return 5;
    case CODE_FORCE: return 6;
    case CODE_VOLTAGE: return 7;
    default: return 0;
    }
}

// The order is the measured level minus the wanted level; positive means differentiate, negative
// integrate. An acceleration channel (-1) shown as displacement (1) gives -2, two integrations.
// Voltage and force are not converted and keep 0.
void CSignalSelection::UpdateDerivativeOrder() {
    m_nDerivativeOrder = 0;
    if (!m_pCalib) return;
    const bool unconverted = m_nSignal == CODE_VOLTAGE || m_nSignal == CODE_AP_VOLTAGE ||
                             m_nSignal == CODE_FORCE || m_nSignal == CODE_AP_FORCE;
    switch (m_nChannel) {
    case 0:
        if (!unconverted)
            m_nDerivativeOrder = ChannelLevel(UnitAOf(*m_pCalib)) - SignalLevel(m_nSignal);
        break;
    case 1:
        if (!unconverted)
            m_nDerivativeOrder = ChannelLevel(UnitBOf(*m_pCalib)) - SignalLevel(m_nSignal);
        break;
    default:
        // For transfer functions the order brings channel B to the level of channel A:
        // displacement on B (1) and velocity on A (0) give 1, one differentiation. The other
        // two-channel signals keep 0.
        if (m_nSignal == CODE_H1 || m_nSignal == CODE_H2 || m_nSignal == CODE_FRF)
            m_nDerivativeOrder = ChannelLevel(UnitBOf(*m_pCalib)) - ChannelLevel(UnitAOf(*m_pCalib));
        break;
    }
}

CPolarComplex CSignalSelection::GetConversionFactor(float frequency) const {
    // Angular frequency: 50 Hz gives about 314.16. Order 1 then yields j314.16, and order -1
    // yields -j0.00318, because 1/(jw) equals -j/w.
    const float w = frequency * 2.0f * 3.1415927f;
    float re = 0.0f;
    float im = 0.0f;
    switch (m_nDerivativeOrder) {
    case 1:
        im = w;
        return CPolarComplex(re, im);
    case -1:
        im = -1.0f / w;
        return CPolarComplex(re, im);
    case 2:
        // -0 at 0 Hz is a magnitude of +0 with phase 0.
        return CPolarComplex::FromReal(w == 0 ? 0.0f : -(w * w));
    // Two integrations give 1/(jw)^2, which is real and negative: about -0.0000101 at 50 Hz.
    case -2:
        return CPolarComplex::FromReal(-1.0f / (w * w));
    default:
        return CPolarComplex::FromReal(1.0f);
    }
}

CUnitStr CSignalSelection::GetUnitText() const {
    CUnitStr unit;
    const int a = SignalUnitCode(m_nQuantityA);
    const int b = SignalUnitCode(m_nQuantityB);
    switch (m_nSignal) {
    case CODE_DISPLACEMENT:
    case CODE_VELOCITY:
    case CODE_ACCELERATION:
    case CODE_FORCE:
    case CODE_VOLTAGE:
        unit.Set(SignalUnitCode(m_nSignal));
        break;
    case CODE_AP_DISPLACEMENT: unit.SetSquare(3, 2); break;
    case CODE_AP_VELOCITY: unit.SetSquare(4, 2); break;
    case CODE_AP_ACCELERATION: unit.SetSquare(5, 2); break;
    case CODE_AP_FORCE: unit.SetSquare(6, 2); break;
    case CODE_AP_VOLTAGE: unit.SetSquare(7, 2); break;
    case CODE_H1:
    case CODE_H2:
    case CODE_FRF: {
        const auto forceOrVoltage = [](u32 q) { return q == CODE_FORCE || q == CODE_VOLTAGE; };
        // If neither channel measures force or voltage, both carry motion quantities.
        // UpdateDerivativeOrder brings these to the same level, so the ratio takes unit code 0
        // instead of a compound unit.
        if (forceOrVoltage(m_nQuantityA) || forceOrVoltage(m_nQuantityB))
            unit.SetCompound(b, a, 1);
        else
            unit.Set(0);
        break;
    }
    case CODE_A_B:
    case CODE_B_A:
        // The unit of a product does not depend on the order of its factors, so both cross spectra
        // pass the channels alike.
        unit.SetCompound(a, b, 0);
        break;
    default:
        unit.Set(0);
        break;
    }
    return unit;
}
