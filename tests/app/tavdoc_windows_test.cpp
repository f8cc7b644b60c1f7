// The band selection and spectrum readout windows of a stored area scan in
// the running program: opened and closed by their commands, closed by the
// user, and the document's flags kept in step with its views.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "app/viewkind.h"
#include "common/point.h"
#include "platform/ui/frame.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

class DocWindowsTest : public TavAppTest {
protected:
    CTavDoc* OpenScan() {
        EXPECT_TRUE(Start());
        const std::string path = tempPath("windows.arz");
        WriteOlderAreaFile(path, OlderAreaFile{});
        return dynamic_cast<CTavDoc*>(app->openDocumentFile(path));
    }
};

TEST_F(DocWindowsTest, SpectrumReadoutOpensClosesAndFollowsTheUser) {
    CTavDoc* doc = OpenScan();
    ASSERT_NE(doc, nullptr);
    const size_t views = doc->views().size();
    doc->OnAreaDisplaySpectrum();
    ASSERT_EQ(doc->m_bSpectrumWindowOpen, 1);
    ASSERT_NE(doc->m_pSpectrumFrame, nullptr);
    EXPECT_EQ(doc->views().size(), views + 1);
    doc->SelectPoint(plat::Point{1, 0});
    EXPECT_TRUE(doc->HasSpectrumData());
    // The command again closes it.
    doc->OnAreaDisplaySpectrum();
    EXPECT_EQ(doc->m_bSpectrumWindowOpen, 0);
    EXPECT_EQ(doc->m_pSpectrumFrame, nullptr);
    EXPECT_EQ(doc->views().size(), views);
    // Closed by the user: the flag follows.
    doc->OnAreaDisplaySpectrum();
    ASSERT_NE(doc->m_pSpectrumFrame, nullptr);
    doc->m_pSpectrumFrame->destroy();
    EXPECT_EQ(doc->m_bSpectrumWindowOpen, 0);
    EXPECT_EQ(doc->m_pSpectrumFrame, nullptr);
    Stop();
}

TEST_F(DocWindowsTest, BandWindowOpensAndClosesWithItsCommand) {
    CTavDoc* doc = OpenScan();
    ASSERT_NE(doc, nullptr);
    doc->OnSetupFrequencyBands();
    ASSERT_EQ(doc->m_bBandWindowOpen, 1);
    ASSERT_NE(doc->m_pBandFrame, nullptr);
    EXPECT_EQ(doc->m_EditBands.GetSize(), doc->m_Bands.GetSize());
    doc->OnSetupFrequencyBands();   // unchanged: no question
    EXPECT_EQ(doc->m_bBandWindowOpen, 0);
    EXPECT_EQ(doc->m_pBandFrame, nullptr);
    // Closed by the user after an edit: the close path asks.
    doc->OnSetupFrequencyBands();
    ASSERT_NE(doc->m_pBandFrame, nullptr);
    doc->m_EditBands.InsertBand(30.0f, 35.0f, 32.0f);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, 6219);
    doc->m_pBandFrame->destroy();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(doc->m_bBandWindowOpen, 0);
    EXPECT_EQ(doc->m_Bands.GetBandCount(), 2);
    EXPECT_TRUE(doc->m_Bands.AllComputed());
    Stop();
}

// The band window and the spectrum readout open together; closing either one
// (by the user or by its command) leaves the other open and the flags in step,
// and the next point selected reaches only windows that still exist.
TEST_F(DocWindowsTest, BandWindowAndReadoutCloseOneWithoutTheOther) {
    struct Case {
        const char* what;
        bool readout;     // the readout is closed, else the band window
        bool byCommand;   // by its command, else by the user
    };
    const Case cases[] = {{"readout closed by the user", true, false},
                          {"readout closed by its command", true, true},
                          {"band window closed by the user", false, false},
                          {"band window closed by its command", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTavDoc* doc = OpenScan();
        ASSERT_NE(doc, nullptr);
        doc->OnSetupFrequencyBands();
        doc->OnAreaDisplaySpectrum();
        ASSERT_NE(doc->m_pBandFrame, nullptr);
        ASSERT_NE(doc->m_pSpectrumFrame, nullptr);
        if (c.readout)
            c.byCommand ? doc->OnAreaDisplaySpectrum() : doc->m_pSpectrumFrame->destroy();
        else
            c.byCommand ? doc->OnSetupFrequencyBands() : doc->m_pBandFrame->destroy();
        const auto viewsOf = [&](int kind) {
            return std::count_if(doc->views().begin(), doc->views().end(),
                                 [&](plat::View* v) { return v->viewKind() == kind; });
        };
        EXPECT_EQ(doc->m_bSpectrumWindowOpen, c.readout ? 0 : 1);
        EXPECT_EQ(doc->m_pSpectrumFrame != nullptr, !c.readout);
        EXPECT_EQ(viewsOf(kGraphView), c.readout ? 0 : 1);
        EXPECT_EQ(doc->m_bBandWindowOpen, c.readout ? 1 : 0);
        EXPECT_EQ(doc->m_pBandFrame != nullptr, c.readout);
        EXPECT_EQ(viewsOf(kBandView), c.readout ? 1 : 0);
        doc->SelectPoint(plat::Point{1, 0});
        // The command toggles the window that is still open: it closes it
        // rather than opening a second one.
        c.readout ? doc->OnSetupFrequencyBands() : doc->OnAreaDisplaySpectrum();
        EXPECT_EQ(viewsOf(kBandView) + viewsOf(kGraphView), 0);
        EXPECT_EQ(doc->m_pBandFrame, nullptr);
        EXPECT_EQ(doc->m_pSpectrumFrame, nullptr);
        Stop();
    }
}

} // namespace
