// The user preferences sheet: the dB references as float bit patterns in the
// profile, the frame average method, and that only OK writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/prefdlg.h"
#include "app/resource.h"
#include "app/wiring.h"
#include "common/kestapp.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/real_widgets.h"
#include "support/tab_clicks.h"

namespace {

// Each test starts without stored settings and runs the real sheet through Run, which answers it
// by script; the tests then read the profile to see what was written.
class PrefSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        std::error_code ignored;
        // Values stored by an earlier test would otherwise show up as defaults. A missing file is
        // no error here, and without the variable nothing is removed.
        if (const char* path = std::getenv("TAV_USER_SETTINGS")) std::filesystem::remove(path, ignored);
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    }
    void TearDown() override { plat::ModalScript::setFailureHandler(nullptr); }
    // Runs the sheet as Setup > Preferences does; `look` acts on it.
    // `refused`: OK meets the range message (and the run ends as cancelled).
    bool Run(int& page, std::function<int(CPrefPropSheet&)> look, bool refused = false) {
        // The script has to be in place before the sheet opens, because the sheet is modal and
        // `look` runs inside that call. What `look` returns is the button that ends the sheet.
        plat::ModalScript script;
        script.answerDialog(CPrefPropSheet::kScriptId,
                            [&](plat::Window& w) { return look(dynamic_cast<CPrefPropSheet&>(w)); });
        // Queued after the dialog's answer, since it is pressing OK that raises the message.
        if (refused) script.answerMessage(plat::id::Ok);
        const bool ok = wiring::RunPreferencesSheet(page);
        EXPECT_TRUE(script.ok());
        return ok;
    }
};

TEST_F(PrefSheetTest, AFreshProfileIsAutomaticWithOnesAndMagnitude) {
    int page = 0;
    EXPECT_FALSE(Run(page, [](CPrefPropSheet& s) {
        EXPECT_EQ(s.text(), "User Preferences");
        EXPECT_FALSE(s.isButtonEnabled(plat::PropertySheet::kApplyNow) && s.isVisible());
        CRefDbPage& db = s.m_dbPage;
        EXPECT_EQ(db.checkedRadioButton(CRefDbPage::IDC_AUTOMATIC, CRefDbPage::IDC_FIXED), CRefDbPage::IDC_AUTOMATIC);
        for (int id : CRefDbPage::kEditIds) {
            EXPECT_EQ(db.itemText(id), "1") << id;
            EXPECT_FALSE(db.item(id)->isEnabled()) << id;
        }
        EXPECT_EQ(db.itemText(CRefDbPage::IDC_UNIT_LABEL), "m/s\xC2\xB2");
        return plat::id::Cancel;
    }));
    // The default of -1 comes back only because no value is stored, so Cancel has written nothing.
    EXPECT_EQ(CKestApp::GetRegInt("Preferences", "dB_Fixed", -1, true), -1);
}

TEST_F(PrefSheetTest, AFixedVelocityIsStoredAsItsBitPatternAndReadBackExactly) {
    int page = 0;
    EXPECT_TRUE(Run(page, [](CPrefPropSheet& s) {
        CRefDbPage& db = s.m_dbPage;
        db.itemAs<plat::Button>(CRefDbPage::IDC_FIXED)->click();
        EXPECT_TRUE(db.item(CRefDbPage::IDC_VELOCITY)->isEnabled());
        db.setItemText(CRefDbPage::IDC_VELOCITY, "2e-5");
        return plat::id::Ok;
    }));
    EXPECT_EQ(CKestApp::GetRegInt("Preferences", "dB_Fixed", -1, true), 1);
    // The profile holds integers, so the float's 32 bits are stored unchanged: 2e-5f is
    // 0x37A7C5AC. The cast to u32 compares them without regard to sign.
    EXPECT_EQ(u32(CKestApp::GetRegInt("Preferences", "dB_Velocity", 0, true)), BitsFromFloat(2e-5f));
    // OK also writes the references that were not edited; Force still holds 1, whose bits are
    // 0x3F800000.
    EXPECT_EQ(u32(CKestApp::GetRegInt("Preferences", "dB_Force", 0, true)), 0x3F800000u);
    // A new page has seen nothing of the sheet, so what Load gives it comes from the profile.
    CRefDbPage again;
    again.Load();
    EXPECT_EQ(BitsFromFloat(again.m_fVelocity), BitsFromFloat(2e-5f));
    EXPECT_EQ(again.m_nFixed, 1);
}

TEST_F(PrefSheetTest, CancelLeavesEveryValueAlone) {
    // Seeded with 0.5 so that a kept value differs from a lost one (0) and from the typed one (3).
    CKestApp::SetRegInt("Preferences", "dB_Voltage", int(BitsFromFloat(0.5f)), true);
    int page = 0;
    EXPECT_FALSE(Run(page, [](CPrefPropSheet& s) {
        s.m_dbPage.itemAs<plat::Button>(CRefDbPage::IDC_FIXED)->click();
        s.m_dbPage.setItemText(CRefDbPage::IDC_VOLTAGE, "3");
        return plat::id::Cancel;
    }));
    EXPECT_EQ(u32(CKestApp::GetRegInt("Preferences", "dB_Voltage", 0, true)), BitsFromFloat(0.5f));
    EXPECT_EQ(CKestApp::GetRegInt("Preferences", "dB_Fixed", -1, true), -1);
}

// A reference of 0 or below would make every dB value -inf or not a number.
TEST_F(PrefSheetTest, AFixedReferenceMustBePositive) {
    // Zero is the limit itself and -1 lies below it. SetUp runs once for both, so the second pass
    // relies on the first having stored nothing.
    for (const char* bad : {"0", "-1"}) {
        int page = 0;
        EXPECT_FALSE(Run(page, [bad](CPrefPropSheet& s) {
            s.m_dbPage.itemAs<plat::Button>(CRefDbPage::IDC_FIXED)->click();
            s.m_dbPage.setItemText(CRefDbPage::IDC_FORCE, bad);
            return plat::id::Ok;   // refused: the script ends with Cancel
        }, true)) << bad;
        // A stored -1.0f would read as 0xBF800000, not as the integer -1, so the default cannot be
        // mistaken for it.
        EXPECT_EQ(CKestApp::GetRegInt("Preferences", "dB_Force", -1, true), -1) << bad;
    }
}

TEST_F(PrefSheetTest, TheFrameMethodAndTheLastPageAreKept) {
    // The page index goes in and comes out: 1 opens the sheet on its second page, and the same
    // index is expected back after OK.
    int page = 1;
    EXPECT_TRUE(Run(page, [](CPrefPropSheet& s) {
        EXPECT_EQ(s.activeIndex(), 1);
        s.m_framePage.checkRadioButton(CRefFramePage::IDC_MAGNITUDE, CRefFramePage::IDC_MAGNITUDE + 1,
                                       CRefFramePage::IDC_MAGNITUDE + 1);
        return plat::id::Ok;
    }));
    EXPECT_EQ(page, 1);
    // The stored mode matches the button's distance from IDC_MAGNITUDE, here 1.
    EXPECT_EQ(CKestApp::GetRegInt("Preferences", "Frame Average Mode", -1, true), 1);
}

// 1.0f has sign 0, biased exponent 127 and an empty fraction, which gives 0x3F800000. Exact
// comparison is right because the bits are only copied, with no arithmetic.
TEST(PrefBits, FloatsRoundTripThroughTheirBitPatterns) {
    EXPECT_EQ(BitsFromFloat(1.0f), 0x3F800000u);
    EXPECT_EQ(FloatFromBits(0x3F800000u), 1.0f);
    EXPECT_EQ(FloatFromBits(BitsFromFloat(2e-5f)), 2e-5f);
}

// The sheet opens at the size of its largest page and keeps it over real
// clicks on every tab.
TEST_F(PrefSheetTest, KeepsItsSizeOverClicksOnEveryTab) {
    int page = 0;
    std::vector<QSize> sizes;
    int pages = 0;
    Run(page, [&](CPrefPropSheet& s) {
        EXPECT_TRUE(ActivateForReal(s));
        pages = s.pageCount();
        sizes = SizesOverTabClicks(s);
        return plat::id::Cancel;
    });
    EXPECT_GE(pages, 2);
    // Two sizes are expected for each page, so 3 pages give 6. This must hold before the loop,
    // which takes the first size as the measure for the rest.
    ASSERT_EQ(sizes.size(), 2u * std::size_t(pages));
    for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_EQ(sizes[i], sizes[0]) << "click " << i;
}

} // namespace
