/*
 * Checks that CSignalSelection works with the platform's own Menu and CmdUI classes, connected
 * through InstallSignalMenuBar and HandleSignalCommand. The fixture owns a menu bar with five
 * signal popups and installs a callback that hands out the current bar. Init and SetDomain build
 * the entry lists and refill the popups, which the tests compare with those lists. Other tests
 * replace or drop the bar between two calls, or send update and execute commands by the ids found
 * in the lists.
 */
#include "common/tav_sign_menu.h"

#include <gtest/gtest.h>

#include "common/adc.h"
#include "platform/ui/command.h"
#include "platform/ui/menu.h"

namespace {

using plat::Menu;
using plat::MenuDef;

// The analyzer's menu bar as the resources define it: the signal popups each
// start with a placeholder entry at their base id.
std::unique_ptr<Menu> AnalyzerMenuBar() {
    // A popup is looked up by the id of its first entry, not by its text or its own id, which is 0
    // here. The placeholder supplies that id until the real entries replace it.
    auto popup = [](u32 first) { return MenuDef{"popup", 0, {MenuDef{"placeholder", first, {}}}}; };
    return Menu::fromDefinition({
        MenuDef{"&File", 0, {MenuDef{"&Open", 0x9000, {}}}},
        MenuDef{"&Signal", 0,
                {popup(CSignalSelection::kDomainBase), popup(CSignalSelection::kChannelABase),
                 popup(CSignalSelection::kChannelBBase), popup(CSignalSelection::kTwoChannelBase),
                 popup(CSignalSelection::kDisplayBase)}},
    });
}

class SignalMenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        adc.m_nTriggerSource = 1;
        adc.m_nThirdOctaveCount = 13;
        adc.m_calib.m_nChannels = 1;
        adc.m_calib.m_unitA.m_nQuantity = 3;   // force
        adc.m_calib.m_unitB.m_nQuantity = 1;   // velocity
        // The callback reads bar at each call, so a test can replace or reset the menu without
        // installing it again.
        InstallSignalMenuBar([this] { return bar.get(); });
    }
    // The installed callback captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { SetSignalSelectionServices({}); }

    std::unique_ptr<Menu> bar = AnalyzerMenuBar();
    CAdc adc;
    CSignalSelection sel;
};

TEST_F(SignalMenuBar, FillsTheFrameworkPopupsWithTheSelectionLists) {
    sel.Init(&adc, 1, true, true, true, false);
    sel.SetDomain(CODE_FFT);

    const std::pair<u32, const CSignalMenuList*> popups[] = {
        {CSignalSelection::kDomainBase, &sel.m_aDomain},       {CSignalSelection::kChannelABase, &sel.m_aChannelA},
        {CSignalSelection::kChannelBBase, &sel.m_aChannelB},   {CSignalSelection::kTwoChannelBase, &sel.m_aTwoChannel},
        {CSignalSelection::kDisplayBase, &sel.m_aDisplay}};
    for (const auto& [base, list] : popups) {
        SCOPED_TRACE(base);
        // The search still works after the refill because the first real entry takes over the base
        // id of the placeholder.
        Menu* popup = bar->findPopupByFirstCommand((*list)[0].commandId);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->itemCount(), static_cast<int>(list->size()));
        for (int i = 0; i < popup->itemCount(); ++i) {
            EXPECT_EQ(popup->itemId(i), (*list)[static_cast<std::size_t>(i)].commandId);
            EXPECT_EQ(popup->item(i).text, (*list)[static_cast<std::size_t>(i)].text);
        }
    }
}

TEST_F(SignalMenuBar, FollowsAReplacedMenuBarAndToleratesNone) {
    sel.Init(&adc, 1, true, true, true, false);
    // The assignment destroys the old menu tree, so a popup pointer kept from Init would dangle.
    // SetDomain has to search the new bar.
    bar = AnalyzerMenuBar();   // a new frame menu: the old views must not be used
    sel.SetDomain(CODE_TIME);
    EXPECT_NE(CSignalSelection::FindMenuPopup(CSignalSelection::kDomainBase), nullptr);

    bar.reset();
    EXPECT_EQ(CSignalSelection::FindMenuPopup(CSignalSelection::kDomainBase), nullptr);
    sel.SetDomain(CODE_FFT);   // no menu bar: the lists are still kept
    EXPECT_FALSE(sel.m_aDisplay.empty());
}

TEST_F(SignalMenuBar, FrameworkUpdateObjectsAreAnsweredDirectly) {
    sel.Init(&adc, 1, true, true, true, false);
    sel.SetDomain(CODE_FFT);
    const CSignalMenuItem* fft = CSignalSelection::GetItemByCode(CODE_FFT, sel.m_aDomain);
    const CSignalMenuItem* time = CSignalSelection::GetItemByCode(CODE_TIME, sel.m_aDomain);
    ASSERT_NE(fft, nullptr);
    ASSERT_NE(time, nullptr);

    plat::CmdUI current(fft->commandId);
    EXPECT_EQ(HandleSignalCommand(sel, fft->commandId, CSignalSelection::kUpdateUI, &current),
              CSignalSelection::kCmdDomainMode);
    // Checks that the handler set the state explicitly; enabled() alone could also report a
    // default.
    EXPECT_TRUE(current.enableChanged());
    EXPECT_TRUE(current.enabled());
    EXPECT_EQ(current.check(), 1);

    plat::CmdUI other(time->commandId);
    HandleSignalCommand(sel, time->commandId, CSignalSelection::kUpdateUI, &other);
    // An entry that is not the choice needs its check mark cleared explicitly, or a mark from an
    // earlier choice could stay.
    EXPECT_TRUE(other.checkChanged());
    EXPECT_EQ(other.check(), 0);

    // Executing through the same entry point changes the choice.
    EXPECT_EQ(HandleSignalCommand(sel, time->commandId, CSignalSelection::kExecute, nullptr),
              CSignalSelection::kCmdDomainMode);
    EXPECT_EQ(sel.m_nDomain, CODE_TIME);

    // "Not available" is greyed.
    CAdc one;
    // With m_nChannels at 0 there is only channel B, so the two-channel menu holds one placeholder
    // entry at its base id.
    one.m_calib.m_nChannels = 0;
    CSignalSelection single;
    single.Init(&one, 1, true, true, true, false);
    plat::CmdUI missing(CSignalSelection::kTwoChannelBase);
    HandleSignalCommand(single, CSignalSelection::kTwoChannelBase, CSignalSelection::kUpdateUI, &missing);
    EXPECT_FALSE(missing.enabled());
}

} // namespace
