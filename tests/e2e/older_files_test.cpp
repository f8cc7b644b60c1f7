// Files of earlier layouts opened in the program through File Open, as a
// person opens them: the older area-scan layout and the previous
// generation's area files come up in a window of their own with their grid
// and a colour map.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "e2e/support/file_open.h"
#include "e2e/support/view_probe.h"
#include "support/test_files.h"

namespace {

// Each row pairs a writer, which creates a small file at a temporary path, with the grid size and
// version the opened document must report. The fixture starts the program with the area view
// installed, then the single test body runs once per row: write, open, compare. A further layout
// needs only another row.
struct EarlierFile {
    const char* name;
    const char* file;
    std::function<void(const std::string&)> write;
    i32 nx, ny;
    u32 version;
};

class EarlierLayouts : public TavAppTest, public ::testing::WithParamInterface<EarlierFile> {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        // A fatal failure here makes gtest skip the test body, so the body can use the program
        // without checking that it started.
        ASSERT_TRUE(Start());
    }
};

TEST_P(EarlierLayouts, FileOpenShowsTheGridAndItsColourMap) {
    const EarlierFile& c = GetParam();
    const std::string path = tempPath(c.file);
    c.write(path);
    CTavDoc* doc = e2e::OpenThroughFileOpen(*app, path);
    ASSERT_NE(doc, nullptr);
    // The document keeps the path it was opened from: plate.fld must not turn into a converted
    // plate.arz.
    EXPECT_EQ(doc->pathName(), path);
    EXPECT_EQ(doc->m_nFileVersion, c.version);
    EXPECT_EQ(doc->m_Grid.GetNx(), c.nx);
    EXPECT_EQ(doc->m_Grid.GetNy(), c.ny);
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(doc->views().empty());
    plat::View& view = *doc->views().front();
    EXPECT_TRUE(e2e::ValuesAvailable(view));
    EXPECT_TRUE(e2e::ColourMapVaries(view));
}

// The row's name ends the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, EarlierLayouts,
    ::testing::Values(EarlierFile{"OlderAreaScan", "older.arz",
                                  [](const std::string& p) {
                                      OlderAreaFile f;
                                      // Must agree with the 4, 3 that close the row; unequal sides
                                      // make swapped axes fail, as GetNx() would give 3.
                                      f.nx = 4;
                                      f.ny = 3;
                                      WriteOlderAreaFile(p, f);
                                  },
                                  4, 3, 0x501},
                      EarlierFile{"PreviousGeneration", "plate.fld",
                                  [](const std::string& p) {
                                      PrevAreaFile f;
                                      f.nx = 4;
                                      f.ny = 3;
                                      WritePrevAreaFile(p, f);
                                  },
                                  4, 3, 0x210}),
    [](const ::testing::TestParamInfo<EarlierFile>& info) { return std::string(info.param.name); });

} // namespace
