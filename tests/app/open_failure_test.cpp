// A file that does not open shows no window: its area window is shown only
// once the document has opened, whichever way the file was asked for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "support/real_widgets.h"
#include "support/screen_user.h"
#include "support/test_files.h"

namespace {

// The script answers a message only under the number it expects, so every way of opening has to
// end in this same message.
constexpr int kFileDoesNotExist = 6005;

struct OpenPath {
    const char* name;
    // The path then goes to Start as an argument, and `ask` stays empty and is not called.
    bool fromCommandLine;
    bool asksForTheFile;   // the file dialog comes first
    // Asks for `path` once the program runs.
    std::function<void(CTestTavApp& app, const std::string& path)> ask;
};

// googletest finds this by argument-dependent lookup and prints the row's name in its reports
// instead of raw bytes.
void PrintTo(const OpenPath& p, std::ostream* os) { *os << p.name; }

class OpenFailureTest : public TavAppTest, public ::testing::WithParamInterface<OpenPath> {};

TEST_P(OpenFailureTest, AFileThatIsGoneShowsNoWindowBehindItsMessage) {
    const std::string path = tempPath("gone.arz");
    // A file left by an earlier run would open and defeat the test; a failed remove does no harm.
    std::remove(path.c_str());
    ShowWatch watch;
    plat::ModalScript script;
    // Queued ahead of the message because the dialog comes first: "FileOpen" gets its path here,
    // not through `ask`.
    if (GetParam().asksForTheFile) script.answerFile(path);
    script.answerMessage(plat::id::Ok, kFileDoesNotExist);
    if (GetParam().fromCommandLine) {
        (void)Start({path});
    } else {
        ASSERT_TRUE(Start());
        GetParam().ask(*app, path);
    }
    // Runs what is still queued, so that a window shown late is counted before the checks.
    plat::pumpEvents();
    EXPECT_TRUE(script.ok()) << "the message was not shown";
    EXPECT_EQ(watch.shown, 0);
    ASSERT_NE(app->m_pMainFrame, nullptr);
    EXPECT_TRUE(app->m_pMainFrame->mdiChildren().empty());
}

const OpenPath kOpenPaths[] = {
    {"FileOpen", false, true, [](CTestTavApp& app, const std::string&) {
         // A failed ASSERT leaves only this lambda; the test body goes on to its own checks.
         ASSERT_TRUE(ScreenUser::chooseMenuItem(app.m_pMainFrame->widget(), "&File", "&Open...\tCtrl+O"));
     }},
    {"RecentFileList", false, false, [](CTestTavApp& app, const std::string& path) {
         app.addToRecentFileList(path);
         ASSERT_TRUE(ScreenUser::chooseInMenu(app.m_pMainFrame->widget(), "&File", '1'));
     }},
    {"CommandLine", true, false, {}},
    {"Drop", false, false, [](CTestTavApp& app, const std::string& path) { app.m_pMainFrame->dropFiles({path}); }},
    {"DdeOpen", false, false, [](CTestTavApp& app, const std::string& path) {
         EXPECT_FALSE(app.OnDDECommand("[open(\"" + path + "\")]"));
     }},
    {"OpenLater", false, false, [](CTestTavApp& app, const std::string& path) {
         // The message carries the address of the test's own string, which outlives the call.
         app.m_pMainFrame->send(UM_OPEN_DOCUMENT, 0, reinterpret_cast<plat::LParam>(&path));
     }},
};
INSTANTIATE_TEST_SUITE_P(Paths, OpenFailureTest, ::testing::ValuesIn(kOpenPaths),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
