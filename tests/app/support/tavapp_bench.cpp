/*
 * Runs the program's application object in a test. SetUp prepares the surroundings (empty settings
 * files, virtual clock, scripted modal guard, simulated station, private settings folder), Start
 * builds and initialises the application, and Stop takes it apart. Values from SetMachine that
 * start-up should see belong between SetUp and Start, because SetUp removes the settings files
 * first.
 */
#include "app/support/tavapp_bench.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/mainfrm.h"
#include "app/tavdoc.h"
#include "common/kestapp.h"
#include "graphs/graphwiring.h"
#include "platform/system/clock.h"
#include "platform/system/paths.h"
#include "platform/ui/loop.h"
#include "platform/ui/document.h"
#include "platform/ui/modal.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

// A document that only notes that it was opened.
class CTraceDoc : public plat::Document {
public:
    bool onOpenDocument(const std::string& path) override {
        // The trace is the only mark an opening leaves: a path ending in b.tst gives "Opened
        // b.tst", whatever the file holds.
        if (CTavApp* a = TavApp()) a->TraceEvent("Opened " + plat::filePart(path));
        return true;
    }
};

} // namespace

void CTestTavApp::RegisterDocTemplates() {
    // The program's own templates go first, so the test type stands behind them and their
    // positions in the list stay unchanged.
    CTavApp::RegisterDocTemplates();
    addDocTemplate(std::make_unique<plat::DocTemplate>(
        0x7F, "\nTest\n\nTest (*.tst)\n.TST\n\n", [] { return std::make_unique<CTraceDoc>(); },
        [] { return new plat::MdiChild; }, [] { return new plat::View; }));
}

std::string TestDocumentFile(const std::string& name) {
    const std::string path = tempPath(name);
    writeFile(path, {'t', 's', 't'});
    return path;
}

void TavAppTest::SetUp() {
    // Every test starts from the built-in station and an empty profile.
    std::error_code ignored;
    for (const char* file : {"TAV_MACHINE_SETTINGS", "TAV_USER_SETTINGS"})
        if (const char* path = std::getenv(file)) std::filesystem::remove(path, ignored);
    plat::Clock::setVirtual(true);
    plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    guard = std::make_unique<plat::ModalScript>();
    sim::offerStation();
    // The program's graph windows, as its start installs them.
    InstallGraphViews();
    // "Last.set" of this test alone.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised tests carry slashes in their names, which would nest folders: "A/B.C/0"
    // becomes "A_B.C_0".
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string folder = tempPath(name) + "/";
    std::filesystem::create_directories(folder, ignored);
    CTavDoc::SetSettingsFolder(folder);
}

void TavAppTest::TearDown() {
    // The program stops while the guard and the virtual clock still stand, so a message box during
    // shutdown is still caught.
    Stop();
    guard.reset();
    plat::ModalScript::setFailureHandler(nullptr);
    plat::Clock::setVirtual(false);
}

bool TavAppTest::Start(std::vector<std::string> args) {
    app = std::make_unique<CTestTavApp>();
    app->SetCommandLine(std::move(args));
    return app->initInstance();
}

void TavAppTest::Stop() {
    // Makes a second call harmless: a test may stop the program itself, and TearDown calls this
    // again.
    if (!app) return;
    if (app->m_pMainFrame) app->m_pMainFrame->destroy();
    app->exitInstance();
    app.reset();
    plat::clearQuit();
}

int TavAppTest::TraceIndex(const std::string& prefix) const {
    const auto& t = app->Trace();
    // Searching backwards from position 0 can match only there, so this tests for a beginning.
    const auto it = std::find_if(t.begin(), t.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    return it == t.end() ? -1 : int(it - t.begin());
}

void TavAppTest::SetMachine(const char* section, const char* entry, const char* value) {
    CKestApp::SetRegString(section, entry, value, false);
}

void TavAppTest::SetMachine(const char* section, const char* entry, int value) {
    CKestApp::SetRegInt(section, entry, value, false);
}

bool TavAppTest::FindSpot(float rel[2]) const {
    int w = 0, h = 0;
    app->m_LiveVideo.GetFrameSize(w, h);
    std::vector<u8> frame(size_t(w) * size_t(h));
    app->m_LiveVideo.GrabGreyFrame(frame.data(), w, h);
    // Averages the centres of all pixels at full grey 255. In a picture 100 wide, lit columns 49
    // and 50 average to 50.0, hence 0.5.
    double su = 0, sv = 0;
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (frame[size_t(j) * size_t(w) + size_t(i)] == 255) su += i + 0.5, sv += j + 0.5, ++n;
    // Leaves `rel` untouched and avoids dividing by zero.
    if (n == 0) return false;
    rel[0] = float(su / n / w);
    rel[1] = float(sv / n / h);
    return true;
}
