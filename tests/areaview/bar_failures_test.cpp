// An area window whose dialog bar's template the program's resources lack
// goes on without the bar, and says so in the debug trace only.
#include <gtest/gtest.h>

#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/adlgbar.h"
#include "areaview/areawiring.h"
#include "areaview/tavmdi.h"
#include "support/resource_faults.h"
#include "support/test_files.h"

namespace {

class BarFailureTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
    }
};

TEST_F(BarFailureTest, AnAreaWindowWithoutItsDialogBarsTemplateWorksWithoutIt) {
    ASSERT_TRUE(Start());
    TraceCapture trace;
    HiddenTemplates hidden({CAreaDlgBar::IDD_WITHOUT_FRAMES, CAreaDlgBar::IDD_WITH_FRAMES});
    const std::string path = tempPath("no_bar.arz");
    WriteOlderAreaFile(path, OlderAreaFile{});
    auto* doc = dynamic_cast<CTavDoc*>(app->openDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->views().empty());
    auto* frame = dynamic_cast<CTavMDIChildWnd*>(doc->views().front()->parentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->GetDlgBar(), nullptr);
    EXPECT_TRUE(frame->GetToolBar().isCreated());
    EXPECT_EQ(trace.text(), "Failed to create dialog bar\n");
    Stop();
}

} // namespace
