/*
 * Brings a test to an opened scan copy: SetUp scans when no remembered file exists, then the copy
 * is made and opened through File Open. The checking helpers stand apart: they pass exported files
 * to command-line tools and go by the exit status, or pick a picture decoder by extension and
 * count colours.
 */
#include "e2e/support/exports.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>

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
    // A fatal assertion in the base SetUp returns only from that function, so this one has to stop
    // itself.
    if (HasFatalFailure()) return;
    if (ScanFile().empty() || !std::filesystem::exists(ScanFile())) {
        const std::string path = tempPath("export_scan.arz");
        Scan(path);
        if (HasFatalFailure()) return;
        // Stored only after a scan without fatal failure: if the first scan fails, the path stays
        // empty and the next test scans again.
        ScanFile() = path;
    }
    OpenCopy();
}

void ScannedFileTest::Scan(const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(DefineGrid(kNx, kNy, 0.3, 0.3, 0.7, 0.7));
    Settings("100");
    ASSERT_NO_FATAL_FAILURE(Excite());
    ASSERT_NO_FATAL_FAILURE(ScanToTheEnd(path, 600));
}

void ScannedFileTest::OpenCopy() {
    ASSERT_NO_FATAL_FAILURE(LeaveAcquisition());
    // A copy of the test's own: band edits are written into the open file.
    static int copies = 0;
    // The counter lasts for the whole process, giving plate1.arz, then plate2.arz, so tests do not
    // share a name.
    opened = tempPath("plate" + std::to_string(++copies) + ".arz");
    std::filesystem::copy_file(ScanFile(), opened, std::filesystem::copy_options::overwrite_existing);
    doc = e2e::OpenThroughFileOpen(*app, opened);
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
    // Reading to the end lets the command finish writing before pclose waits for it and returns
    // its status, 0 for success.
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
    // extension() keeps its dot, so one is put before the filter's; case matters, and the first
    // match decides the format.
    for (const CFileFilter& f : filters)
        if ("." + f.m_strExt == ext) return areatest::DecodePicture(file, f.m_nFormat, out);
    return false;
}

int ColourCount(const testsupport::RgbPicture& picture) {
    std::set<u32> colours;
    // Each pixel packs into one key, so bytes 1, 2, 3 give 0x010203; a trailing partial pixel is
    // skipped, and empty data counts 0.
    for (size_t i = 0; i + 2 < picture.data.size(); i += 3)
        colours.insert(u32(picture.data[i]) << 16 | u32(picture.data[i + 1]) << 8 | picture.data[i + 2]);
    return int(colours.size());
}

} // namespace e2e
