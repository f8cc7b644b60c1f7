// The leave-acquisition dialog: which check boxes it offers, and what the
// mode switch does with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/leaveacq.h"
#include "app/wiring.h"
#include "platform/base/text.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"

namespace {

// Each test fills a wiring::LeaveAcquisition, passes it to Run with a callback, and checks the
// struct again once the dialog has ended. The callback plays the user: it inspects and clicks the
// boxes, and the id it returns is the dialog's answer. The struct carries both the offer and the
// result, so a test picks starting values that differ from the outcome it wants to prove.
class LeaveAcqTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        // Set through a static call, so it outlives the fixture object unless TearDown clears it.
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    }
    void TearDown() override { plat::ModalScript::setFailureHandler(nullptr); }
    // Runs the wiring's dialog on `choice`; `look` sees it initialised.
    bool Run(wiring::LeaveAcquisition& choice, std::function<int(CLeaveAcqDlg&)> look) {
        plat::ModalScript script;
        // The answer has to be queued before the wiring runs, since the dialog is answered during
        // that call. Casting to a reference throws std::bad_cast if another kind of window turns
        // up.
        script.answerDialog(CLeaveAcqDlg::IDD, [&](plat::Window& w) { return look(dynamic_cast<CLeaveAcqDlg&>(w)); });
        const bool ok = wiring::RunLeaveAcquisition(choice);
        EXPECT_TRUE(script.ok());
        return ok;
    }
    static bool enabled(CLeaveAcqDlg& d, int id) { return d.item(id)->isEnabled(); }
};

TEST_F(LeaveAcqTest, WithoutALastScanBothBoxesAreDisabled) {
    wiring::LeaveAcquisition choice{.textId = 7001};
    EXPECT_TRUE(Run(choice, [](CLeaveAcqDlg& d) {
        EXPECT_EQ(d.itemText(CLeaveAcqDlg::IDC_QUESTION), "Do you want to leave the acquisition mode?");
        EXPECT_FALSE(enabled(d, CLeaveAcqDlg::IDC_OPEN_LAST_SCAN));
        EXPECT_FALSE(enabled(d, CLeaveAcqDlg::IDC_OPEN_BANDS));
        return plat::id::Ok;
    }));
    EXPECT_FALSE(choice.reopenFile);
}

TEST_F(LeaveAcqTest, WithoutBandsTheBandBoxStaysDisabledAndUnchecked) {
    // reopenBands starts true although no bands are offered, so the final false shows that the
    // dialog drops the request and Ok writes that back.
    wiring::LeaveAcquisition choice{.textId = 7005, .fileOffered = true, .reopenFile = true, .bandsOffered = false,
                                    .reopenBands = true};
    EXPECT_TRUE(Run(choice, [](CLeaveAcqDlg& d) {
        EXPECT_EQ(d.itemText(CLeaveAcqDlg::IDC_QUESTION), plat::loadString(7005));
        EXPECT_TRUE(enabled(d, CLeaveAcqDlg::IDC_OPEN_LAST_SCAN));
        EXPECT_EQ(d.isItemChecked(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN), 1);
        EXPECT_FALSE(enabled(d, CLeaveAcqDlg::IDC_OPEN_BANDS));
        EXPECT_EQ(d.isItemChecked(CLeaveAcqDlg::IDC_OPEN_BANDS), 0);
        return plat::id::Ok;
    }));
    EXPECT_TRUE(choice.reopenFile);
    EXPECT_FALSE(choice.reopenBands);
}

TEST_F(LeaveAcqTest, UncheckingTheFirstBoxUnchecksAndDisablesTheSecond) {
    wiring::LeaveAcquisition choice{.textId = 7001, .fileOffered = true, .reopenFile = true, .bandsOffered = true,
                                    .reopenBands = true};
    EXPECT_TRUE(Run(choice, [](CLeaveAcqDlg& d) {
        EXPECT_TRUE(enabled(d, CLeaveAcqDlg::IDC_OPEN_BANDS));
        EXPECT_EQ(d.isItemChecked(CLeaveAcqDlg::IDC_OPEN_BANDS), 1);
        d.itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN)->click();
        EXPECT_EQ(d.isItemChecked(CLeaveAcqDlg::IDC_OPEN_BANDS), 0);
        EXPECT_FALSE(enabled(d, CLeaveAcqDlg::IDC_OPEN_BANDS));
        // Checking the first box again only enables the second; its tick is not restored, so
        // reopenBands goes from true to false.
        d.itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN)->click();
        EXPECT_TRUE(enabled(d, CLeaveAcqDlg::IDC_OPEN_BANDS));
        return plat::id::Ok;
    }));
    EXPECT_TRUE(choice.reopenFile);
    EXPECT_FALSE(choice.reopenBands);
}

TEST_F(LeaveAcqTest, NoKeepsTheModeAndTheChoices) {
    // reopenFile starts false and the click ticks its box, so a Cancel that still stored the boxes
    // would show up as true.
    wiring::LeaveAcquisition choice{.textId = 7001, .fileOffered = true, .reopenFile = false, .bandsOffered = true};
    EXPECT_FALSE(Run(choice, [](CLeaveAcqDlg& d) {
        d.itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN)->click();
        return plat::id::Cancel;
    }));
    EXPECT_FALSE(choice.reopenFile);
}

} // namespace
