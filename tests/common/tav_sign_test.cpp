/*
 * Exercises CSignalSelection, which turns the acquisition settings of a CAdc and a window kind
 * into menu lists and a valid choice of domain, channel, signal and display. A typical test
 * changes the settings, calls Init so that they take effect, sets a domain and then picks entries
 * by command id, as a menu click would. Init keeps an earlier choice that is still valid, so steps
 * within a test often build on each other. Further tests refill fake menus and check the unit,
 * derivative order and conversion factor that follow from the chosen signal.
 */
#include "common/tav_sign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/adc.h"

namespace {

using Codes = std::vector<u32>;

// Keeps the menu order, so a comparison with the result checks the sequence of the entries as well
// as their presence.
Codes CodesOf(const CSignalMenuList& list) {
    Codes codes;
    for (const auto& item : list) codes.push_back(item.code);
    return codes;
}

// A menu of the main window as the framework would hold it.
class FakeMenu : public CSignalMenu {
public:
    // An entry is a command with id and text, a popup if popup is set, or a separator. It owns its
    // submenu.
    struct Entry {
        u32 id = 0;
        std::string text;
        std::unique_ptr<FakeMenu> popup;
        bool separator = false;
    };
    // Growing the vector moves the entries but not the submenus on the heap, so pointers returned
    // by AddPopup survive later additions. RemoveAll destroys the submenus.
    std::vector<Entry> entries;

    // The placeholder carries the id by which the popup is searched for. With firstId 0 the popup
    // starts empty, which suits a menu whose first item is to be another popup. The returned
    // pointer stays owned by this menu.
    FakeMenu* AddPopup(u32 firstId) {
        Entry e;
        e.popup = std::make_unique<FakeMenu>();
        if (firstId) e.popup->AppendString(firstId, "placeholder");
        entries.push_back(std::move(e));
        return entries.back().popup.get();
    }
    int GetItemCount() const override { return static_cast<int>(entries.size()); }
    // A popup reports 0, so its position cannot be taken for a command; a separator also gives 0,
    // from the default id. A position out of range throws through at().
    u32 GetItemId(int pos) const override {
        const Entry& e = entries.at(static_cast<std::size_t>(pos));
        return e.popup ? 0 : e.id;
    }
    // Gives null for a command or a separator, which tells the caller that there is nothing to
    // descend into.
    CSignalMenu* GetSubMenu(int pos) override { return entries.at(static_cast<std::size_t>(pos)).popup.get(); }
    void RemoveAll() override { entries.clear(); }
    void AppendString(u32 id, const std::string& text) override {
        Entry e;
        e.id = id;
        e.text = text;
        entries.push_back(std::move(e));
    }
    void AppendSeparator() override {
        Entry e;
        e.separator = true;
        entries.push_back(std::move(e));
    }
};

class FakeCmdUI : public CSignalCmdUI {
public:
    // An int and not a bool, so that an explicit false, stored as 0, differs from no call at all.
    int enabled = -1;   // -1 not called
    int checked = -1;
    void Enable(bool e) override { enabled = e; }
    void SetCheck(bool c) override { checked = c; }
};

// Window kinds, handed to Init as plain numbers, so they have to agree with the values
// CSignalSelection expects.
constexpr int kLive = 0, kStored = 1, kArea = 2, kBand = 3;
// Values of CUnit::m_nQuantity. The first three follow each other by differentiation, so the
// distance between two of them is the number of steps that convert one into the other.
constexpr int kDisp = 0, kVel = 1, kAcc = 2, kForce = 3, kVolt = 4;

// The starting point is a two-channel set-up with force on A and velocity on B, a trigger source,
// no averaging and some third-octave bands. A test states just what differs from it. m_nChannels
// is 1 for both channels and 0 for channel B alone.
class SignalSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        messages.clear();
        SignalSelectionServices services;
        // Records the message ids instead of showing them, so a test can check both that a command
        // was refused with a message and that validation stayed silent.
        services.stopMessage = [this](int id) { messages.push_back(id); };
        SetSignalSelectionServices(services);
        adc.m_nTriggerSource = 1;
        adc.m_nAverageMode = 0;
        adc.m_nThirdOctaveCount = 13;
        adc.m_calib.m_nChannels = 1;
        adc.m_calib.m_unitA.m_nQuantity = kForce;
        adc.m_calib.m_unitB.m_nQuantity = kVel;
    }
    // The services hold callbacks that refer to this fixture, and in one test to local menu bars,
    // so they must not remain for the next test.
    void TearDown() override { SetSignalSelectionServices({}); }

    // Changes the settings alone; the tests call Init afterwards to rebuild the lists and the
    // choice from them.
    void Units(int a, int b) {
        adc.m_calib.m_unitA.m_nQuantity = a;
        adc.m_calib.m_unitB.m_nQuantity = b;
    }
    // The graph window's set-up: time, FFT and third octaves, no RMS.
    void InitGraph(int kind = kLive) { sel.Init(&adc, kind, true, true, true, false); }
    // The flags of Init are time, FFT, third octave and RMS, in this order. The area window is set
    // up with RMS where the graph window has time.
    void InitArea(bool fft = true, bool third = true, bool rms = true) {
        sel.Init(&adc, kArea, false, fft, third, rms);
    }
    // Returns the id of the menu the command belongs to, or 0 if it was refused. The null is fine
    // here because an execute has no UI object to update.
    u32 Execute(u32 id) { return sel.HandleCommand(id, CSignalSelection::kExecute, nullptr); }
    // A missing code records a failure and yields 0, an id that HandleCommand refuses, so the test
    // goes on without following a null pointer.
    u32 IdOf(u32 code, const CSignalMenuList& list) {
        const CSignalMenuItem* item = CSignalSelection::GetItemByCode(code, list);
        EXPECT_NE(item, nullptr) << code;
        return item ? item->commandId : 0;
    }
    // The id is fetched before the command runs, because the list is normally a member of sel that
    // the command may rebuild.
    void Choose(u32 code, const CSignalMenuList& list) { Execute(IdOf(code, list)); }

    CAdc adc;
    CSignalSelection sel;
    std::vector<int> messages;
};

// The state before the first Init: channel 1, which is B, in the time domain and with no signal.
// An area window starts from here too, so its first Init has to replace the time domain if that is
// not offered.
TEST_F(SignalSelectionTest, NewSelection) {
    EXPECT_EQ(sel.m_nChannel, 1);
    EXPECT_EQ(sel.m_nSignal, CODE_NOT_AVAILABLE);
    EXPECT_EQ(sel.m_nDisplay, CODE_NOT_AVAILABLE);
    EXPECT_EQ(sel.m_nDomain, CODE_TIME);
    EXPECT_TRUE(sel.m_bTime);
    EXPECT_FALSE(sel.m_bFft || sel.m_bThirdOctave || sel.m_bRms || sel.m_bPhaseAvailable);
    EXPECT_TRUE(sel.m_bChannelBOffered);
    EXPECT_TRUE(sel.m_aDomain.empty() && sel.m_aDisplay.empty());
}

TEST_F(SignalSelectionTest, ChannelBOnlyLeavesPlaceholders) {
    adc.m_calib.m_nChannels = 0;
    InitGraph();
    sel.SetDomain(CODE_FFT);
    for (const CSignalMenuList* list : {&sel.m_aChannelA, &sel.m_aTwoChannel}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front().code, CODE_NOT_AVAILABLE);
        EXPECT_EQ(list->front().text, "Not available");
        FakeCmdUI ui;
        // The placeholder still belongs to its menu, so the answer is not 0, yet the entry is
        // greyed.
        EXPECT_NE(sel.HandleCommand(list->front().commandId, CSignalSelection::kUpdateUI, &ui), 0u);
        EXPECT_EQ(ui.enabled, 0);
    }
    // The placeholder sits at the base id of its menu, so the popup can be found again by its
    // first entry when real entries return.
    EXPECT_EQ(sel.m_aChannelA.front().commandId, CSignalSelection::kChannelABase);
    EXPECT_EQ(sel.m_aTwoChannel.front().commandId, CSignalSelection::kTwoChannelBase);
    EXPECT_FALSE(sel.m_bChannelAOffered);
    EXPECT_FALSE(sel.m_bTwoChannelOffered);
    EXPECT_TRUE(sel.m_bChannelBOffered);
    EXPECT_EQ(sel.m_nChannel, 1);
    // With channel A gone the choice rests on B, and the signal is B's measured quantity, velocity
    // in this set-up.
    EXPECT_EQ(sel.m_nSignal, CODE_VELOCITY);
}

// One row sets the quantity of channel A and lists the codes expected in A's menu; channel B stays
// at velocity throughout.
struct SignalItemsCase {
    int kind;
    u32 domain;
    int quantity;   // of channel A
    Codes codes;
};

TEST_F(SignalSelectionTest, SignalEntriesByDomainQuantityAndWindow) {
    // Time and RMS list the measured quantity alone, while the spectral domains list all three
    // motion quantities, since each can be derived from the others. Force has no such relatives.
    // The live window adds voltage, but once only if voltage is what is measured. The AP entries
    // appear in the plain FFT domain and not with third octaves.
    const SignalItemsCase cases[] = {
        {kLive, CODE_TIME, kVel, {CODE_VELOCITY, CODE_VOLTAGE}},
        {kArea, CODE_RMS, kVel, {CODE_VELOCITY}},
        {kLive, CODE_TIME, kVolt, {CODE_VOLTAGE}},
        {kArea, CODE_RMS, kVolt, {CODE_VOLTAGE}},
        {kLive, CODE_FFT, kDisp,
         {CODE_DISPLACEMENT, CODE_VELOCITY, CODE_ACCELERATION, CODE_VOLTAGE, CODE_AP_DISPLACEMENT,
          CODE_AP_VELOCITY, CODE_AP_ACCELERATION, CODE_AP_VOLTAGE}},
        {kStored, CODE_FFT, kDisp,
         {CODE_DISPLACEMENT, CODE_VELOCITY, CODE_ACCELERATION, CODE_AP_DISPLACEMENT,
          CODE_AP_VELOCITY, CODE_AP_ACCELERATION}},
        {kStored, CODE_FFT, kForce, {CODE_FORCE, CODE_AP_FORCE}},
        {kStored, CODE_FFT, kVolt, {CODE_VOLTAGE, CODE_AP_VOLTAGE}},
        {kLive, CODE_FFT, kForce, {CODE_FORCE, CODE_VOLTAGE, CODE_AP_FORCE, CODE_AP_VOLTAGE}},
        {kStored, CODE_THIRD_OCTAVE, kAcc, {CODE_DISPLACEMENT, CODE_VELOCITY, CODE_ACCELERATION}},
        {kLive, CODE_FFT_THIRD_OCTAVE, kForce, {CODE_FORCE, CODE_VOLTAGE}},
        {kArea, CODE_THIRD_OCTAVE, kForce, {CODE_FORCE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " domain " << c.domain << " q "
                                        << c.quantity);
        Units(c.quantity, kVel);
        // Area cases are offered RMS and the others time, so that the domain of the row is
        // available. sel is shared by all rows and keeps its last domain, hence the explicit
        // SetDomain that follows.
        sel.Init(&adc, c.kind, c.kind != kArea, true, true, c.kind == kArea);
        sel.SetDomain(c.domain);
        EXPECT_EQ(CodesOf(sel.m_aChannelA), c.codes);
        EXPECT_TRUE(sel.m_bChannelAOffered);
        for (std::size_t i = 0; i < sel.m_aChannelA.size(); ++i)
            EXPECT_EQ(sel.m_aChannelA[i].commandId, CSignalSelection::kChannelABase + i);
    }
}

TEST_F(SignalSelectionTest, DomainMenuByOfferedDomains) {
    InitGraph(kLive);
    EXPECT_EQ(CodesOf(sel.m_aDomain),
              (Codes{CODE_TIME, CODE_FFT, CODE_THIRD_OCTAVE, CODE_FFT_THIRD_OCTAVE}));
    // The area window gets no combined FFT and third-octave entry, although it offers both
    // domains; the live window above does.
    InitArea();
    EXPECT_EQ(CodesOf(sel.m_aDomain), (Codes{CODE_RMS, CODE_FFT, CODE_THIRD_OCTAVE}));
    EXPECT_EQ(sel.m_aDomain[1].commandId, CSignalSelection::kDomainBase + 1);
    // With no domain offered the menu still holds one placeholder and is not empty.
    sel.Init(&adc, kBand, false, false, false, false);
    EXPECT_EQ(CodesOf(sel.m_aDomain), (Codes{CODE_NOT_AVAILABLE}));
}

// The field averaging goes into m_nAverageMode: 0 is off, 1 is magnitude averaging, and 2 is a
// mode that keeps the phase.
struct TwoChannelCase {
    int kind;
    int averaging;
    Codes codes;
};

TEST_F(SignalSelectionTest, TwoChannelEntriesByAveraging) {
    // Without averaging the plain FRF is offered; either averaging mode replaces it by H1, H2 and
    // coherence. These are estimates over several measurements, and the coherence of a single one
    // would be 1 at every frequency. The band window has one entry, H1 or FRF by the same rule.
    const TwoChannelCase cases[] = {
        {kLive, 0, {CODE_A_B, CODE_B_A, CODE_FRF}},
        {kLive, 1, {CODE_A_B, CODE_B_A, CODE_H1, CODE_H2, CODE_COHERENCE}},
        {kArea, 2, {CODE_A_B, CODE_B_A, CODE_H1, CODE_H2, CODE_COHERENCE}},
        {kBand, 2, {CODE_H1}},
        {kBand, 0, {CODE_FRF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " averaging " << c.averaging);
        adc.m_nAverageMode = c.averaging;
        sel.Init(&adc, c.kind, false, true, false, false);
        // No SetDomain is needed: FFT is the one domain offered, so Init has to move the selection
        // there by itself.
        EXPECT_EQ(sel.m_nDomain, CODE_FFT);
        EXPECT_EQ(CodesOf(sel.m_aTwoChannel), c.codes);
        EXPECT_TRUE(sel.m_bTwoChannelOffered);
    }
    // Only in the FFT domain.
    InitGraph();
    sel.SetDomain(CODE_THIRD_OCTAVE);
    EXPECT_EQ(CodesOf(sel.m_aTwoChannel), (Codes{CODE_NOT_AVAILABLE}));
    EXPECT_FALSE(sel.m_bTwoChannelOffered);
}

TEST_F(SignalSelectionTest, FastScanAveragingModeDecides) {
    adc.m_nAverageMode = 0;
    // The two modes differ on purpose. The outer mode 0 would list FRF, so H1, H2 and coherence
    // can only come from the fast scan's mode 1.
    adc.m_fastScan.m_bOn = 1;
    adc.m_fastScan.m_nAverageMode = 1;
    sel.Init(&adc, kLive, false, true, true, false);
    EXPECT_EQ(CodesOf(sel.m_aTwoChannel), (Codes{CODE_A_B, CODE_B_A, CODE_H1, CODE_H2, CODE_COHERENCE}));
}

const Codes kFullList = {CODE_MAG_PHASE, CODE_MAG_DB_PHASE, CODE_MAGNITUDE, CODE_MAGNITUDE_DB,
                         CODE_MAGNITUDE_DBA, CODE_PHASE, CODE_REAL_IMAG, CODE_REAL,
                         CODE_IMAGINARY, CODE_NYQUIST};
// There are no dB and no paired displays here, so a choice such as CODE_MAG_PHASE made elsewhere
// becomes invalid in an area window.
const Codes kAreaList = {CODE_MAGNITUDE, CODE_PHASE, CODE_REAL, CODE_IMAGINARY, CODE_INST_VALUE};
// What remains where phase has no meaning. The same list also serves the third-octave domain.
const Codes kMagnitudes = {CODE_MAGNITUDE, CODE_MAGNITUDE_DB, CODE_MAGNITUDE_DBA};

struct DisplayCase {
    const char* name;
    int kind;
    u32 channels;
    int trigger, averaging;
    int channel;   // 0 A, 1 B, 2 A and B
    u32 signal;
    Codes display;
    bool phase;
};

TEST_F(SignalSelectionTest, DisplayListAndPhaseByPhaseLoss) {
    // Display list and phase flag are separate results: stored A with the trigger off has the full
    // list but no phase, while area B in the same state is cut down to magnitude. Phase needs a
    // reference, which is the trigger or, for channel B, the other channel. A* B and H1 keep it
    // without a trigger, because they compare the two channels with each other. Auto power and
    // coherence have none.
    const DisplayCase cases[] = {
        {"area B both channels", kArea, 1, 0, 1, 1, CODE_VELOCITY, kAreaList, true},
        {"area B both channels kept", kArea, 1, 1, 0, 1, CODE_VELOCITY, kAreaList, true},
        {"area B only, trigger off", kArea, 0, 0, 0, 1, CODE_VELOCITY, {CODE_MAGNITUDE}, false},
        {"area B only, triggered", kArea, 0, 1, 2, 1, CODE_VELOCITY, kAreaList, true},
        {"live A, magnitude averaging", kLive, 1, 1, 1, 0, CODE_FORCE, kMagnitudes, false},
        {"live A, triggered", kLive, 1, 1, 2, 0, CODE_FORCE, kFullList, true},
        {"stored A, trigger off", kStored, 1, 0, 0, 0, CODE_FORCE, kFullList, false},
        {"stored B both channels", kStored, 1, 0, 0, 1, CODE_VELOCITY, kFullList, true},
        {"live auto power", kLive, 1, 1, 0, 1, CODE_AP_VELOCITY, kMagnitudes, false},
        {"stored coherence", kStored, 1, 1, 1, 2, CODE_COHERENCE, kMagnitudes, false},
        {"live H1 phase lost", kLive, 1, 0, 1, 2, CODE_H1, kFullList, true},
        {"live cross trigger off", kLive, 1, 0, 0, 2, CODE_A_B, kFullList, true},
        {"band window", kBand, 1, 1, 0, 1, CODE_VELOCITY, kMagnitudes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        adc.m_calib.m_nChannels = c.channels;
        adc.m_nTriggerSource = c.trigger;
        adc.m_nAverageMode = c.averaging;
        sel.Init(&adc, c.kind, false, true, false, false);
        ASSERT_EQ(sel.m_nDomain, CODE_FFT);
        // The row names the expected channel, and the entry is chosen from that channel's own
        // menu, since codes such as CODE_VELOCITY can occur in more than one.
        const CSignalMenuList& list = c.channel == 0 ? sel.m_aChannelA
                                      : c.channel == 1 ? sel.m_aChannelB
                                                       : sel.m_aTwoChannel;
        Choose(c.signal, list);
        EXPECT_EQ(sel.m_nChannel, c.channel);
        EXPECT_EQ(sel.m_nSignal, c.signal);
        EXPECT_EQ(CodesOf(sel.m_aDisplay), c.display);
        EXPECT_EQ(sel.m_bPhaseAvailable, c.phase);
    }
}

TEST_F(SignalSelectionTest, DisplayModeFollowsTheDomain) {
    InitGraph();
    EXPECT_EQ(sel.m_nDomain, CODE_TIME);
    EXPECT_EQ(CodesOf(sel.m_aDisplay), (Codes{CODE_NOT_AVAILABLE}));
    EXPECT_EQ(sel.m_nDisplay, CODE_NOT_AVAILABLE);
    // The label is not taken from the list: the time domain offers no display choice, yet its axis
    // still has a name.
    EXPECT_EQ(sel.GetDisplayLabel(), "Amplitude");

    EXPECT_EQ(Execute(IdOf(CODE_FFT, sel.m_aDomain)), CSignalSelection::kCmdDomainMode);
    EXPECT_EQ(sel.m_nDisplay, CODE_MAGNITUDE_DB);   // fallback outside the area window
    EXPECT_EQ(Execute(IdOf(CODE_MAG_PHASE, sel.m_aDisplay)), CSignalSelection::kCmdDisplayMode);
    EXPECT_EQ(sel.m_nDisplay, CODE_MAG_PHASE);

    EXPECT_EQ(Execute(IdOf(CODE_THIRD_OCTAVE, sel.m_aDomain)), CSignalSelection::kCmdDomainMode);
    EXPECT_EQ(sel.m_nDomain, CODE_THIRD_OCTAVE);
    // The magnitude and phase display chosen above is not in this shorter list, so the choice
    // drops back to magnitude in dB.
    EXPECT_EQ(CodesOf(sel.m_aDisplay), kMagnitudes);
    EXPECT_EQ(sel.m_nDisplay, CODE_MAGNITUDE_DB);

    InitArea();
    sel.SetDomain(CODE_FFT);
    sel.SetDisplayMode(CODE_MAG_PHASE);   // not in the area list
    // This second Init validates the display mode as well. The area list has no dB entry, so the
    // fallback used by the other windows would not be valid here.
    sel.Init(&adc, kArea, false, true, true, true);
    EXPECT_EQ(sel.m_nDisplay, CODE_MAGNITUDE);   // the area window's fallback
}

TEST_F(SignalSelectionTest, ValidationKeepsOrReplacesTheChoice) {
    // H2 falls back to A* B when averaging goes off.
    adc.m_nAverageMode = 2;
    InitGraph();
    sel.SetDomain(CODE_FFT);
    Choose(CODE_H2, sel.m_aTwoChannel);
    EXPECT_EQ(sel.m_nSignal, CODE_H2);
    adc.m_nAverageMode = 0;
    // The two-channel menu still has entries, so the choice stays on channel 2 and takes the first
    // of them instead of moving to another channel.
    InitGraph();
    EXPECT_EQ(sel.m_nChannel, 2);
    EXPECT_EQ(sel.m_nSignal, CODE_A_B);
    EXPECT_EQ(sel.m_nDomain, CODE_FFT);   // kept

    // Two-channel signals vanish outside FFT: channel B with its quantity.
    sel.SetDomain(CODE_TIME);
    EXPECT_EQ(sel.m_nChannel, 1);
    EXPECT_EQ(sel.m_nSignal, CODE_VELOCITY);

    // Channel A loses its signal: its own quantity, else channel B.
    sel.SetDomain(CODE_FFT);
    Choose(CODE_AP_FORCE, sel.m_aChannelA);
    // AP Force is listed under FFT alone. Channel A still offers plain force here, so the channel
    // is kept and only the signal changes.
    sel.SetDomain(CODE_THIRD_OCTAVE);
    EXPECT_EQ(sel.m_nChannel, 0);
    EXPECT_EQ(sel.m_nSignal, CODE_FORCE);
    // Now channel A disappears altogether, which leaves channel B as the last resort.
    adc.m_calib.m_nChannels = 0;
    InitGraph();
    EXPECT_EQ(sel.m_nChannel, 1);
    EXPECT_EQ(sel.m_nSignal, CODE_VELOCITY);

    // An area window whose domain was Time gets FFT.
    CSignalSelection area;
    // A new selection starts in Time, which is not offered here. The same object goes through the
    // next calls, each of which withdraws the domain just chosen and so forces the next one in the
    // order.
    area.Init(&adc, kArea, false, true, false, true);
    EXPECT_EQ(area.m_nDomain, CODE_FFT);
    // FFT first, then third octave, RMS, time.
    area.Init(&adc, kArea, false, false, true, true);
    EXPECT_EQ(area.m_nDomain, CODE_THIRD_OCTAVE);
    area.Init(&adc, kArea, false, false, false, true);
    EXPECT_EQ(area.m_nDomain, CODE_RMS);
    area.Init(&adc, kArea, false, false, false, false);   // nothing offered: stays
    EXPECT_EQ(area.m_nDomain, CODE_RMS);
}

TEST_F(SignalSelectionTest, ThirdOctaveNeedsBands) {
    InitGraph();
    sel.SetDomain(CODE_FFT_THIRD_OCTAVE);
    // The bands vanish while a third-octave domain is chosen. Init corrects this silently; a
    // message is due only when the user asks for such a domain.
    adc.m_nThirdOctaveCount = 0;
    InitGraph();
    EXPECT_EQ(sel.m_nDomain, CODE_FFT);   // validation falls back
    EXPECT_TRUE(messages.empty());

    // The entry stays in the menu without bands, which is why the command itself has to refuse it,
    // with a message and the result 0.
    const u32 third = IdOf(CODE_THIRD_OCTAVE, sel.m_aDomain);
    EXPECT_EQ(Execute(third), 0u);
    EXPECT_EQ(sel.m_nDomain, CODE_FFT);
    EXPECT_EQ(messages, (std::vector<int>{6240}));
    EXPECT_EQ(Execute(IdOf(CODE_FFT_THIRD_OCTAVE, sel.m_aDomain)), 0u);
    EXPECT_EQ(messages.size(), 2u);
    // After two refusals a domain that needs no bands can still be chosen, so a refusal leaves
    // nothing blocked.
    EXPECT_EQ(Execute(IdOf(CODE_TIME, sel.m_aDomain)), CSignalSelection::kCmdDomainMode);
    EXPECT_EQ(sel.m_nDomain, CODE_TIME);
}

TEST_F(SignalSelectionTest, CommandsOutsideTheMenusAreRefused) {
    InitGraph();
    const u32 before = sel.m_nDomain;
    for (u32 id : {0x8019u, 0x805au, 0x8147u, 0x8158u, 0x815fu, 0u})
        EXPECT_EQ(Execute(id), 0u) << id;
    // Inside a range but past the entries of its menu.
    EXPECT_EQ(Execute(CSignalSelection::kDomainBase + 10), 0u);
    EXPECT_EQ(Execute(CSignalSelection::kChannelBBase + 15), 0u);
    // The result 0 alone would not show that a refused command left the choice untouched.
    EXPECT_EQ(sel.m_nDomain, before);
    // Another notification code: the cascade, nothing done.
    const u32 fft = IdOf(CODE_FFT, sel.m_aDomain);
    // The id is known, so its menu is reported, but 7 is neither an execute nor an update and must
    // not change the domain.
    EXPECT_EQ(sel.HandleCommand(fft, 7, nullptr), CSignalSelection::kCmdDomainMode);
    EXPECT_EQ(sel.m_nDomain, before);
}

TEST_F(SignalSelectionTest, UpdateChecksTheCurrentChoice) {
    InitGraph();
    sel.SetDomain(CODE_FFT);
    Choose(CODE_VELOCITY, sel.m_aChannelB);
    Choose(CODE_PHASE, sel.m_aDisplay);
    // The list is held by pointer, so the id is looked up in the menu as it stands when the probe
    // runs. cascade is the menu id that HandleCommand must return for the entry.
    struct Probe {
        u32 code;
        const CSignalMenuList* list;
        u32 cascade;
        int checked;
    };
    const Probe probes[] = {
        {CODE_FFT, &sel.m_aDomain, CSignalSelection::kCmdDomainMode, 1},
        {CODE_TIME, &sel.m_aDomain, CSignalSelection::kCmdDomainMode, 0},
        {CODE_PHASE, &sel.m_aDisplay, CSignalSelection::kCmdDisplayMode, 1},
        {CODE_VELOCITY, &sel.m_aChannelB, CSignalSelection::kCmdChannelB, 1},
        // The same signal in channel A's menu is not the choice.
        {CODE_FORCE, &sel.m_aChannelA, CSignalSelection::kCmdChannelA, 0},
        {CODE_A_B, &sel.m_aTwoChannel, CSignalSelection::kCmdTwoChannel, 0},
    };
    for (const auto& p : probes) {
        // A new object for each probe, so that a state left over from the previous one cannot pass
        // for a call.
        FakeCmdUI ui;
        EXPECT_EQ(sel.HandleCommand(IdOf(p.code, *p.list), CSignalSelection::kUpdateUI, &ui), p.cascade);
        EXPECT_EQ(ui.enabled, 1) << p.code;
        EXPECT_EQ(ui.checked, p.checked) << p.code;
    }
    FakeCmdUI ui;
    // Moving the choice to the two-channel menu must move the check mark too: A* B was unchecked
    // in the probes above.
    Choose(CODE_A_B, sel.m_aTwoChannel);
    sel.HandleCommand(IdOf(CODE_A_B, sel.m_aTwoChannel), CSignalSelection::kUpdateUI, &ui);
    EXPECT_EQ(ui.checked, 1);
}

TEST_F(SignalSelectionTest, Labels) {
    InitGraph();
    sel.SetDomain(CODE_FFT_THIRD_OCTAVE);
    Choose(CODE_ACCELERATION, sel.m_aChannelB);
    EXPECT_EQ(sel.GetDomainLabel(), "FFT & 3rd Octave");
    EXPECT_EQ(sel.GetChannelLabel(), "Acceleration B");
    // No display was chosen, so this is the fallback, magnitude in dB.
    EXPECT_EQ(sel.GetDisplayLabel(), "Magnitude [dB]");
    sel.SetDomain(CODE_FFT);
    Choose(CODE_AP_FORCE, sel.m_aChannelA);
    EXPECT_EQ(sel.GetChannelLabel(), "AP Force A");
    Choose(CODE_B_A, sel.m_aTwoChannel);
    Choose(CODE_MAG_DB_PHASE, sel.m_aDisplay);
    // Signals of one channel end in the channel's letter; a two-channel signal already names both
    // and gets no suffix.
    EXPECT_EQ(sel.GetChannelLabel(), "B* A");
    EXPECT_EQ(sel.GetDisplayLabel(), "Mag. [dB] & Phase");
    CSignalSelection fresh;
    EXPECT_EQ(fresh.GetDisplayLabel(), "");   // no signal chosen
    // The suffix comes from the channel, which is B in a new selection, even with no signal
    // chosen.
    EXPECT_EQ(fresh.GetChannelLabel(), "Not available B");
}

// The popups are found in the menu bar and refilled.
TEST_F(SignalSelectionTest, FillsTheAnalyzerAndAreaMenus) {
    FakeMenu bar;
    bar.AddPopup(0x9000);                          // "&File"
    // This menu begins with an ordinary command and has the signal popups behind it, so the search
    // has to look past the first item.
    FakeMenu* analyzer = bar.AddPopup(CSignalSelection::kCmdPosition);
    const u32 bases[] = {CSignalSelection::kDomainBase, CSignalSelection::kChannelABase,
                         CSignalSelection::kChannelBBase, CSignalSelection::kTwoChannelBase,
                         CSignalSelection::kDisplayBase};
    FakeMenu* popups[5];
    for (int i = 0; i < 5; ++i) popups[i] = analyzer->AddPopup(bases[i]);
    bar.AddPopup(0x9100);                          // "&Window"
    SignalSelectionServices services;
    // The callback refers to the local bar. It has to be installed before Init and SetDomain, as
    // those calls refill the popups.
    services.mainMenu = [&bar] { return &bar; };
    SetSignalSelectionServices(services);

    InitGraph(kStored);
    sel.SetDomain(CODE_FFT);
    const CSignalMenuList* lists[] = {&sel.m_aDomain, &sel.m_aChannelA, &sel.m_aChannelB,
                                      &sel.m_aTwoChannel, &sel.m_aDisplay};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // By now the placeholders are gone. The popup is still found because the first new entry
        // carries the base id again.
        EXPECT_EQ(CSignalSelection::FindMenuPopup(bases[i]), popups[i]);
        ASSERT_EQ(popups[i]->entries.size(), lists[i]->size());
        for (std::size_t k = 0; k < lists[i]->size(); ++k) {
            EXPECT_EQ(popups[i]->entries[k].id, (*lists[i])[k].commandId);
            EXPECT_EQ(popups[i]->entries[k].text, (*lists[i])[k].text);
        }
    }
    // Menu text uses a single ampersand to mark the access key and a doubled one for a visible
    // ampersand. The labels tested above carry no such marks.
    EXPECT_EQ(popups[1]->entries[0].text, "&Force");
    EXPECT_EQ(popups[4]->entries[0].text, "M&ag. && Phase");

    // The area window's menu begins with the domain popup.
    FakeMenu areaBar;
    // Created with 0 and thus without a command of its own, so its first item is itself a popup,
    // whose id reads as 0.
    FakeMenu* areaMenu = areaBar.AddPopup(0);
    FakeMenu* areaPopups[5];
    for (int i = 0; i < 5; ++i) areaPopups[i] = areaMenu->AddPopup(bases[i]);
    services.mainMenu = [&areaBar] { return &areaBar; };
    SetSignalSelectionServices(services);
    InitArea();
    EXPECT_EQ(areaPopups[0]->entries.size(), sel.m_aDomain.size());
    EXPECT_EQ(areaPopups[4]->entries.size(), kAreaList.size());
    EXPECT_EQ(CSignalSelection::FindMenuPopup(0x1234), nullptr);

    // A menu bar without the signal popups changes nothing.
    FakeMenu other;
    other.AddPopup(0x9000);
    services.mainMenu = [&other] { return &other; };
    SetSignalSelectionServices(services);
    InitGraph();
    // The foreign menu keeps its one popup: the lists are built, but nothing is added to a bar
    // that has no place for them.
    EXPECT_EQ(other.entries.size(), 1u);
    EXPECT_EQ(CSignalSelection::FindMenuPopup(CSignalSelection::kDomainBase), nullptr);
}

// ---- signal conversion -----------------------------------------------------

struct ConversionCase {
    const char* name;
    int unitA, unitB;
    int channel;
    u32 signal;
    // How often the measured signal is differentiated to get the chosen one; negative numbers mean
    // integration.
    int order;
    const char* unit;
};

TEST_F(SignalSelectionTest, DerivativeOrderAndUnit) {
    // The orders equal the level of the channel minus the level of the signal, with 1 for
    // displacement, 0 for velocity and -1 for acceleration. Displacement shown as acceleration
    // gives 1 - (-1) = 2, and acceleration as displacement gives -1 - 1 = -2. A ratio of two
    // motion quantities takes B minus A, so velocity over acceleration gives 0 - (-1) = 1, which
    // leaves a number without a unit.
    const ConversionCase cases[] = {
        {"B vel as displacement", kForce, kVel, 1, CODE_DISPLACEMENT, -1, "m"},
        {"B vel as velocity", kForce, kVel, 1, CODE_VELOCITY, 0, "m/s"},
        {"B vel as acceleration", kForce, kVel, 1, CODE_ACCELERATION, 1, "m/s\u00b2"},
        {"B vel AP acceleration", kForce, kVel, 1, CODE_AP_ACCELERATION, 1, "(m/s\u00b2) \u00b2"},
        {"B vel AP displacement", kForce, kVel, 1, CODE_AP_DISPLACEMENT, -1, "m \u00b2"},
        {"B disp as acceleration", kForce, kDisp, 1, CODE_ACCELERATION, 2, "m/s\u00b2"},
        {"A acc as displacement", kAcc, kVel, 0, CODE_DISPLACEMENT, -2, "m"},
        {"A acc as acceleration", kAcc, kVel, 0, CODE_ACCELERATION, 0, "m/s\u00b2"},
        {"B voltage", kForce, kVel, 1, CODE_VOLTAGE, 0, "V"},
        {"B AP voltage", kForce, kVel, 1, CODE_AP_VOLTAGE, 0, "V \u00b2"},
        {"A force", kForce, kVel, 0, CODE_FORCE, 0, "N"},
        {"A AP force", kForce, kVel, 0, CODE_AP_FORCE, 0, "N \u00b2"},
        {"A disp voltage", kDisp, kVel, 0, CODE_VOLTAGE, 0, "V"},
        {"FRF vel over force", kForce, kVel, 2, CODE_FRF, 0, "(m/s)/ N"},
        {"H1 vel over voltage", kVolt, kVel, 2, CODE_H1, 0, "(m/s)/ V"},
        {"FRF vel over acc", kAcc, kVel, 2, CODE_FRF, 1, ""},
        {"H2 disp over vel", kVel, kDisp, 2, CODE_H2, 1, ""},
        {"A*B force vel", kForce, kVel, 2, CODE_A_B, 0, "N m/s"},
        {"B*A acc vel", kAcc, kVel, 2, CODE_B_A, 0, "m/s\u00b2 m/s"},
        {"coherence", kForce, kVel, 2, CODE_COHERENCE, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Units(c.unitA, c.unitB);
        // The averaging mode decides which entries exist: H1, H2 and coherence need it on, FRF
        // needs it off. With the wrong mode Choose would not find its code.
        adc.m_nAverageMode =
            c.signal == CODE_H1 || c.signal == CODE_H2 || c.signal == CODE_COHERENCE ? 2 : 0;
        sel.Init(&adc, kLive, true, true, true, false);
        sel.SetDomain(CODE_FFT);
        const CSignalMenuList& list = c.channel == 0 ? sel.m_aChannelA
                                      : c.channel == 1 ? sel.m_aChannelB
                                                       : sel.m_aTwoChannel;
        Choose(c.signal, list);
        ASSERT_EQ(sel.m_nSignal, c.signal);
        EXPECT_EQ(sel.m_nDerivativeOrder, c.order);
        // Auto power is a squared amplitude, so its unit is the plain one followed by a
        // superscript two.
        EXPECT_EQ(sel.GetUnitText().GetText(), c.unit);
        // The same order after a fresh validation.
        sel.Init(&adc, kLive, true, true, true, false);
        EXPECT_EQ(sel.m_nDerivativeOrder, c.order);
    }
    sel.m_nSignal = CODE_NOT_AVAILABLE;
    EXPECT_EQ(sel.GetUnitText().GetText(), "");
}

TEST(SignalConversion, FactorByOrder) {
    CSignalSelection sel;
    // The angular frequency at 100 Hz, about 628.32. For a sinusoidal signal one differentiation
    // multiplies by this value and turns the phase forward by a quarter turn.
    const float w = 100.0f * 2.0f * 3.1415927f;
    struct Case {
        int order;
        float magnitude;
        u16 phase;
    };
    // A full turn is 65536 phase units, so 16384 is 90 degrees, 32768 is 180 and 49152 is 270, the
    // same as -90 for one integration. Orders outside -2 to 2, such as 3 and -7, give the neutral
    // factor 1 with phase 0.
    const Case cases[] = {
        {0, 1.0f, 0},          {1, w, 16384},         {2, w * w, 32768},
        {-1, 1.0f / w, 49152}, {-2, 1.0f / (w * w), 32768}, {3, 1.0f, 0}, {-7, 1.0f, 0},
    };
    for (const auto& c : cases) {
        sel.m_nDerivativeOrder = c.order;
        const CPolarComplex f = sel.GetConversionFactor(100.0f);
        EXPECT_FLOAT_EQ(f.GetMagnitude(), c.magnitude) << c.order;
        EXPECT_EQ(f.GetPhase().GetUnits(), c.phase) << c.order;
    }
    sel.m_nDerivativeOrder = -1;
    // Checked against a plain number as well, independent of w: 1 / 628.32 is about 0.0015915.
    EXPECT_NEAR(sel.GetConversionFactor(100.0f).GetMagnitude(), 0.0015915, 1e-7);

    // At 0 Hz.
    sel.m_nDerivativeOrder = 1;
    EXPECT_EQ(sel.GetConversionFactor(0).GetMagnitude(), 0.0f);
    // The phase at 0 Hz differs from that at other frequencies, 49152 here against 16384 in the
    // table, so it is pinned separately.
    EXPECT_EQ(sel.GetConversionFactor(0).GetPhase().GetUnits(), 49152);
    sel.m_nDerivativeOrder = 2;
    EXPECT_EQ(sel.GetConversionFactor(0).GetMagnitude(), 0.0f);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(sel.GetConversionFactor(0).GetMagnitude()));
    EXPECT_EQ(sel.GetConversionFactor(0).GetPhase().GetUnits(), 0);
    for (int order : {-1, -2}) {
        sel.m_nDerivativeOrder = order;
        // Integration divides by the angular frequency, which is 0 here. The factor is then
        // infinite and is not limited, so a caller has to reckon with it at 0 Hz.
        EXPECT_TRUE(std::isinf(sel.GetConversionFactor(0).GetMagnitude())) << order;
    }
}

TEST(SignalConversion, Levels) {
    const std::pair<u32, int> signals[] = {
        {CODE_DISPLACEMENT, 1}, {CODE_AP_DISPLACEMENT, 1}, {CODE_ACCELERATION, -1},
        {CODE_AP_ACCELERATION, -1}, {CODE_VELOCITY, 0}, {CODE_FORCE, 0}, {CODE_H1, 0}};
    for (const auto& [code, level] : signals) EXPECT_EQ(CSignalSelection::SignalLevel(code), level);
    // Indexed by m_nQuantity: displacement is 1, velocity 0 and acceleration -1. Force, voltage
    // and quantity 5 take no part in differentiation and also give 0.
    const int units[] = {1, 0, -1, 0, 0, 0};
    for (int q = 0; q < 6; ++q) {
        CUnit unit;
        unit.m_nQuantity = q;
        EXPECT_EQ(CSignalSelection::ChannelLevel(unit), units[q]) << q;
    }
    // The unit code belongs to the plain signal; AP voltage gives 0 although plain voltage gives
    // 7.
    const std::pair<u32, int> codes[] = {{CODE_DISPLACEMENT, 3}, {CODE_VELOCITY, 4},
                                         {CODE_ACCELERATION, 5}, {CODE_FORCE, 6},
                                         {CODE_VOLTAGE, 7},       {CODE_AP_VOLTAGE, 0}};
    for (const auto& [code, unit] : codes) EXPECT_EQ(CSignalSelection::SignalUnitCode(code), unit);
}

} // namespace
