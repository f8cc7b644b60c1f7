#include "e2e/support/exports.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/leaveacq.h"
#include "graphs/baseview.h"
#include "support/test_files.h"

// The universal-file reader of the application tests, written from the
// dataset definitions independently of the export, and the picture readers
// of the area view's tests.
#include "app/support/unv_reader.cpp"
#include "areaview/support/decode.cpp"

namespace {

// The scan of this process, made by its first export test.
std::string& ScanFile() {
    static std::string path;
    return path;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

} // namespace

void ScannedFileTest::SetUp() {
    StationTest::SetUp();
    if (HasFatalFailure()) return;
    if (ScanFile().empty() || !std::filesystem::exists(ScanFile())) {
        const std::string path = tempPath("export_scan.arz");
        Scan(path);
        if (HasFatalFailure()) return;
        ScanFile() = path;
    }
    OpenCopy();
}

void ScannedFileTest::Scan(const std::string& path) {
    DefineGrid(kNx, kNy, 0.3, 0.3, 0.7, 0.7);
    Settings("100");
    Key(plat::key::F6);
    ASSERT_EQ(app->m_pFunGen->m_bOutputOn, 1);
    plat::pumpFor(plat::Clock::fromMs(3000));   // the start transient dies away
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, IDS_SELECT_ALL_POINTS).answerFile(path);
    script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
    Command(ID_START_AREA_SCAN);
    ASSERT_TRUE(app->m_bRunning);
    ASSERT_TRUE(PumpUntilIdle(600));
    ASSERT_TRUE(script.ok());
    ASSERT_TRUE(app->m_bScanFinished);
}

void ScannedFileTest::OpenCopy() {
    {
        // Presentation, without opening the last scan at once.
        plat::ModalScript script;
        script.answerDialog(CLeaveAcqDlg::IDD, [](plat::Window& w) {
            auto& d = dynamic_cast<CLeaveAcqDlg&>(w);
            auto* open = d.itemAs<plat::Button>(CLeaveAcqDlg::IDC_OPEN_LAST_SCAN);
            if (open->getCheck() == 1) open->click();
            return plat::id::Ok;
        });
        Command(ID_VIEW_PRESENTATION);
        ASSERT_TRUE(script.ok());
    }
    ASSERT_FALSE(app->m_bAcquisitionMode);
    // A copy of the test's own: band edits are written into the open file.
    static int copies = 0;
    opened = tempPath("plate" + std::to_string(++copies) + ".arz");
    std::filesystem::copy_file(ScanFile(), opened, std::filesystem::copy_options::overwrite_existing);
    {
        plat::ModalScript script;
        script.answerFile(opened);
        Command(plat::cmd::FileOpen);
        ASSERT_TRUE(script.ok());
    }
    plat::pumpEvents();
    doc = dynamic_cast<CTavDoc*>(app->m_pMainFrame->activeDocument());
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->pathName(), opened);
    ASSERT_EQ(doc->m_Grid.GetNx(), kNx);
    ASSERT_EQ(doc->m_Grid.GetNy(), kNy);
    ASSERT_FALSE(doc->views().empty());
    area = doc->views().front();
}

namespace e2e {

::testing::AssertionResult HaveTool(const std::string& tool, const std::string& package) {
    if (Run("command -v " + tool)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "'" << tool << "' is not installed: the export is checked with it (package "
                                         << package << ", see scripts/install-deps)";
}

bool Run(const std::string& command, std::string* out) {
    if (!out) return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    out->clear();
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out->append(buf, n);
    return pclose(pipe) == 0;
}

std::string ReadText(const std::string& path) {
    const std::vector<u8> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string PdfText(const std::string& pdf) {
    const std::string txt = pdf + ".txt";
    if (!Run("pdftotext -q -layout " + Quoted(pdf) + " " + Quoted(txt))) return "<pdftotext refused the file>";
    return ReadText(txt);
}

bool DecodePicture(const std::string& file, testsupport::RgbPicture& out) {
    std::string filter;
    std::vector<CFileFilter> filters;
    CBaseView::BuildExportFilters(filter, filters);
    const std::string ext = std::filesystem::path(file).extension().string();
    for (const CFileFilter& f : filters)
        if ("." + f.m_strExt == ext) return areatest::DecodePicture(file, f.m_nFormat, out);
    return false;
}

int ColourCount(const testsupport::RgbPicture& picture) {
    std::set<u32> colours;
    for (size_t i = 0; i + 2 < picture.data.size(); i += 3)
        colours.insert(u32(picture.data[i]) << 16 | u32(picture.data[i + 1]) << 8 | picture.data[i + 2]);
    return int(colours.size());
}

} // namespace e2e
