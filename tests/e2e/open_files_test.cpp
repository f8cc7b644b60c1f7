// Files that are open in the program's windows, as a person meets them
// through File Open and the menus: one file under two spellings of its path,
// a copy or a conversion aimed at the file of another window, and what a
// freshly opened scan offers. (Files whose writing the disk or the program's
// end cuts short are in cut_short_test.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "e2e/support/area_app.h"
#include "platform/base/text.h"
#include "platform/system/paths.h"
#include "platform/ui/frame.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

namespace {

constexpr u32 kSaveBands = 0x8124;
constexpr u32 kSaveAnalyzer = 0x8125;
constexpr int kCannotOverwrite = 6051;
constexpr int kFileInUse = 6050;
constexpr int kAskConvert = 6238;
constexpr int kAskReplace = 6225;
constexpr int kInvalidFormat = 5002;

class OpenFiles : public AreaAppTest {
protected:
    size_t Windows() const { return app->m_pMainFrame->mdiChildren().size(); }
    // Another spelling of `path`: through "." in its folder.
    static std::string OtherSpelling(const std::string& path) {
        return plat::directoryPart(path) + "./" + plat::filePart(path);
    }
};

// Two documents on one file would each overwrite what the other writes: a
// second opening of the file, spelt otherwise (or through a hard link),
// comes back to the window already open.
TEST_F(OpenFiles, OneFileUnderTwoSpellingsIsOneWindow) {
    const std::string path = tempPath("spelt.arz");
    WriteOlderAreaFile(path, OlderAreaFile{});
    CTavDoc* first = Open(OtherSpelling(path));
    ASSERT_NE(first, nullptr);
    const std::string linked = tempPath("linked.arz");
    std::filesystem::create_hard_link(path, linked);
    for (const std::string& spelling : {path, linked, OtherSpelling(path)}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(Open(spelling), first);
        EXPECT_EQ(Windows(), 1u);
    }
}

// Save Bands onto the file of a scan open in another window would rewrite
// that file under it: refused with "File cannot be overwritten", under
// either spelling, and the other file keeps every byte.
TEST_F(OpenFiles, SaveBandsOntoTheFileOfAnotherWindowIsRefused) {
    const std::string other = tempPath("other.arz");
    const std::string source = tempPath("source.arz");
    WriteOlderAreaFile(other, OlderAreaFile{});
    WriteOlderAreaFile(source, OlderAreaFile{});
    ASSERT_NE(Open(other), nullptr);
    CTavDoc* doc = Open(source);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(Offered(kSaveBands));
    const std::vector<u8> before = readFile(other);
    for (const std::string& target : {other, OtherSpelling(other)}) {
        SCOPED_TRACE(target);
        plat::ModalScript script;
        script.answerFile(target).answerMessage(plat::id::Ok, kCannotOverwrite);
        Command(kSaveBands);
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(TextOf(script, 1), "File cannot be overwritten.\n\nOperation will be aborted.");
        EXPECT_EQ(readFile(other), before);
    }
    // Elsewhere the copy is written.
    plat::ModalScript script;
    script.answerFile(tempPath("source_b.arz"));
    Command(kSaveBands);
    EXPECT_TRUE(script.ok());
    EXPECT_TRUE(std::filesystem::exists(tempPath("source_b.arz")));
}

// A previous-generation file converts into the file of its name with ".arz":
// when that file is open in another window the conversion cannot create it
// ("already in use") and the opening ends with its message; the open file
// keeps every byte and stays the one window.
TEST_F(OpenFiles, AConversionOntoTheFileOfAnotherWindowIsRefused) {
    const std::string converted = tempPath("plate.arz");
    WriteOlderAreaFile(converted, OlderAreaFile{});
    CTavDoc* open = Open(converted);
    ASSERT_NE(open, nullptr);
    const std::vector<u8> before = readFile(converted);
    PrevAreaFile prev;
    prev.fullSpectra = true;
    WritePrevAreaFile(tempPath("plate.fld"), prev);

    plat::ModalScript script;
    script.answerFile(tempPath("plate.fld"))
        .answerMessage(plat::id::Yes, kAskConvert)
        .answerMessage(plat::id::Yes)   // "... already exist. Do you want to replace it?"
        .answerMessage(plat::id::Ok, kFileInUse)
        .answerMessage(plat::id::Ok, kInvalidFormat);
    Command(plat::cmd::FileOpen);
    plat::pumpEvents();
    EXPECT_TRUE(script.ok());
    EXPECT_EQ(TextOf(script, 2), plat::formatMessageId(kAskReplace, {converted}));
    EXPECT_EQ(TextOf(script, 3), "Specified file is already in use. File cannot be opened.");
    EXPECT_EQ(readFile(converted), before);
    EXPECT_EQ(Windows(), 1u);
    EXPECT_EQ(app->m_pMainFrame->activeDocument(), open);
}

// A scan just opened has loaded no point's data: Save Analyzer is not offered
// until the readout loads a point (selecting one with the readout closed
// only selects it).
TEST_F(OpenFiles, AFreshlyOpenedScanHoldsNoPointData) {
    const std::string path = tempPath("fresh.arz");
    WriteOlderAreaFile(path, OlderAreaFile{});
    CTavDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->HasSpectrumData());
    EXPECT_FALSE(doc->HasTimeData());
    EXPECT_FALSE(Offered(kSaveAnalyzer));
    doc->SelectPoint(plat::Point{1, 0});
    EXPECT_FALSE(Offered(kSaveAnalyzer));
    Command(ID_AREA_DISPLAY_SPECTRUM);
    ASSERT_EQ(doc->m_bSpectrumWindowOpen, 1);
    EXPECT_TRUE(doc->HasSpectrumData());
    EXPECT_TRUE(Offered(kSaveAnalyzer));
}

} // namespace
