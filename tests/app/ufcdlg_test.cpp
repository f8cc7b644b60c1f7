// The universal-file options dialog: the data kinds the file can supply, the
// distance limits, the 3-D coordinates file and Browse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ufcdlg.h"
#include "app/uff.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"

namespace {

// Runs the universal-file options dialog modally under a scripted user and checks its controls
// while it is up and the caller's CUnvDialogData afterwards. A test fills the data and queues its
// answers in a ModalScript. CUfcDlg::Run then hands the open dialog to the test's callback, whose
// return value is the button that ends it. OK is expected to return true with the edits in the
// data, Cancel or a refused OK to return false with the data as it was. Answers must be queued
// before the dialog runs, since nothing can be added from outside while it is modal.
constexpr int kKinds[6] = {CUfcDlg::IDC_FRF, CUfcDlg::IDC_REFERENCE, CUfcDlg::IDC_AUTO,
                           CUfcDlg::IDC_COHERENCE, CUfcDlg::IDC_CROSS, CUfcDlg::IDC_MEASURED};

class UfcDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::ensureGuiApplication();
        // Turns a failure reported by the script into a failure of the running test.
        plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    }
    // The handler is static and would otherwise stay installed after this test.
    void TearDown() override { plat::ModalScript::setFailureHandler(nullptr); }
    // `refused`: OK meets the range message (and the run ends as cancelled).
    bool Run(CUnvDialogData& data, std::function<int(CUfcDlg&)> look, bool refused = false) {
        plat::ModalScript script;
        script.answerDialog(CUfcDlg::IDD, [&](plat::Window& w) { return look(dynamic_cast<CUfcDlg&>(w)); });
        // Queued after the dialog's answer because the message appears only once the callback has
        // returned OK.
        if (refused) script.answerMessage(plat::id::Ok);
        const bool ok = CUfcDlg::Run(data);
        EXPECT_TRUE(script.ok());
        // Calling back() on an empty list is undefined, so the text is compared only if something
        // was asked.
        if (refused && !script.asked().empty()) {
            EXPECT_EQ(script.asked().back().text, "Please enter a number between 0.01 and 25.");
        }
        return ok;
    }
};

struct EnableCase {
    bool noSpectra, noAveraging, oneChannel;
    std::vector<int> enabled;
};

class UfcEnableTest : public UfcDlgTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(UfcEnableTest, OnlyTheKindsTheFileCanSupplyAreEnabled) {
    CUnvDialogData data;
    data.bNoSpectra = GetParam().noSpectra;
    data.bNoAveraging = GetParam().noAveraging;
    data.bOneChannel = GetParam().oneChannel;
    // The result is ignored, as the callback always cancels. Each kind is compared both ways, so a
    // control that is enabled but not listed fails too.
    Run(data, [](CUfcDlg& d) {
        for (int id : kKinds) {
            const auto& on = GetParam().enabled;
            EXPECT_EQ(d.item(id)->isEnabled(), std::find(on.begin(), on.end(), id) != on.end()) << id;
        }
        return plat::id::Cancel;
    });
}

// The restrictions combine by intersection: without averaging FRF, reference and measured remain,
// with one channel auto and measured, so with both only measured is left.
INSTANTIATE_TEST_SUITE_P(
    Files, UfcEnableTest,
    ::testing::Values(EnableCase{false, false, false,
                                 {CUfcDlg::IDC_FRF, CUfcDlg::IDC_REFERENCE, CUfcDlg::IDC_AUTO, CUfcDlg::IDC_COHERENCE,
                                  CUfcDlg::IDC_CROSS, CUfcDlg::IDC_MEASURED}},
                      EnableCase{true, false, false, {}},
                      EnableCase{false, true, false, {CUfcDlg::IDC_FRF, CUfcDlg::IDC_REFERENCE, CUfcDlg::IDC_MEASURED}},
                      EnableCase{false, false, true, {CUfcDlg::IDC_AUTO, CUfcDlg::IDC_MEASURED}},
                      EnableCase{false, true, true, {CUfcDlg::IDC_MEASURED}}));

TEST_F(UfcDlgTest, TheDistanceMustLieBetweenOneCentimetreAndTwentyFiveMetres) {
    // One value below the lower limit of 0.01 and one above the upper limit of 25.
    for (const char* bad : {"0.005", "30"}) {
        CUnvDialogData data;
        EXPECT_FALSE(Run(data, [bad](CUfcDlg& d) {
            d.setItemText(CUfcDlg::IDC_DISTANCE, bad);
            return plat::id::Ok;   // refused with the range message; the script ends with Cancel
        }, true)) << bad;
        // Still the default of 1, so the refused text never reached the data.
        EXPECT_FLOAT_EQ(data.Distance, 1.0f);
    }
    // Both limits themselves are accepted.
    for (auto [good, value] : {std::pair{"0.01", 0.01f}, std::pair{"25", 25.0f}}) {
        CUnvDialogData data;
        // The init capture is needed because before C++20 a lambda cannot capture a structured
        // binding by name.
        EXPECT_TRUE(Run(data, [good = good](CUfcDlg& d) {
            d.setItemText(CUfcDlg::IDC_DISTANCE, good);
            return plat::id::Ok;
        })) << good;
        EXPECT_FLOAT_EQ(data.Distance, value);
    }
}

TEST_F(UfcDlgTest, TheOptionsGoInAndComeBackOnOk) {
    CUnvDialogData data;
    // Coherence, ticked below, is enabled only when none of these three restrictions is set.
    data.bNoSpectra = data.bNoAveraging = data.bOneChannel = false;
    data.Vibration_direction = 1;
    data.Compatible = 2;
    data.Frf = 1;
    EXPECT_TRUE(Run(data, [](CUfcDlg& d) {
        // The direction is an offset from the first radio button: 1 selects 1172 + 1 = 1173, and
        // choosing 1174 below comes back as 2.
        EXPECT_EQ(d.checkedRadioButton(1172, 1174), 1173);
        EXPECT_EQ(d.isItemChecked(2053), 1);
        EXPECT_EQ(d.isItemChecked(CUfcDlg::IDC_SDRC), 0);
        EXPECT_EQ(d.isItemChecked(CUfcDlg::IDC_FRF), 1);
        d.checkRadioButton(1172, 1174, 1174);
        d.checkItem(CUfcDlg::IDC_COHERENCE, 1);
        d.checkItem(CUfcDlg::IDC_DISPLAY_OBJECT, 1);
        return plat::id::Ok;
    }));
    EXPECT_EQ(data.Vibration_direction, 2);
    EXPECT_EQ(data.Coherence, 1);
    EXPECT_EQ(data.Elements, 1);
    EXPECT_EQ(data.Compatible, 2);
}

TEST_F(UfcDlgTest, TheCoordinatesBoxEnablesTheFileAndBrowse) {
    CUnvDialogData data;
    plat::ModalScript script;
    script.answerDialog(CUfcDlg::IDD, [](plat::Window& w) {
        auto& d = dynamic_cast<CUfcDlg&>(w);
        EXPECT_FALSE(d.item(CUfcDlg::IDC_FILE)->isEnabled());
        EXPECT_FALSE(d.item(CUfcDlg::IDC_BROWSE)->isEnabled());
        d.itemAs<plat::Button>(CUfcDlg::IDC_3D)->click();
        EXPECT_TRUE(d.item(CUfcDlg::IDC_FILE)->isEnabled());
        EXPECT_TRUE(d.item(CUfcDlg::IDC_BROWSE)->isEnabled());
        d.itemAs<plat::Button>(CUfcDlg::IDC_BROWSE)->click();
        EXPECT_EQ(d.itemText(CUfcDlg::IDC_FILE), "/new/GeoData.bin");
        return plat::id::Ok;
    });
    // Consumed by the Browse click inside the callback, while the options dialog is still open.
    script.answerFile(std::string("/new/GeoData.bin"));
    EXPECT_TRUE(CUfcDlg::Run(data));
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(data.b3dCoordinates, 1);
    EXPECT_EQ(data.strGeometryFile, "/new/GeoData.bin");
}

TEST_F(UfcDlgTest, BrowseStartsFromTheFieldAndCancelAfterItChangesNothing) {
    CUnvDialogData data;
    // With the box already set, Browse is enabled from the start and needs no click on it.
    data.b3dCoordinates = 1;
    data.strGeometryFile = "/geo/GeoData.bin";
    plat::ModalScript script;
    script.answerDialog(CUfcDlg::IDD, [](plat::Window& w) {
        auto& d = dynamic_cast<CUfcDlg&>(w);
        EXPECT_TRUE(d.item(CUfcDlg::IDC_BROWSE)->isEnabled());
        d.itemAs<plat::Button>(CUfcDlg::IDC_BROWSE)->click();
        return plat::id::Cancel;
    });
    script.answerFile(std::string("/other/coords.bin"));
    EXPECT_FALSE(CUfcDlg::Run(data));
    // Entry 0 is the options dialog and entry 1 the file dialog; the assertion guards the indexing
    // below.
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].file.initialName, "/geo/GeoData.bin");
    EXPECT_EQ(script.asked()[1].file.filter, "All Files (*.*)|*.*||");
    EXPECT_EQ(data.strGeometryFile, "/geo/GeoData.bin");
}

} // namespace
