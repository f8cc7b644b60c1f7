// Band areas several times the size of the file's write buffer whose writing
// ends part-way: on a disk that fills up (a file-size limit) and in a program
// killed at a chosen size. The new band area is written beside the old one,
// which the file names until the new one is whole: the file still opens
// through File Open with its spectra and its old bands, for the older layout
// (whose completion on opening is cut short) and for both layouts' new
// bands, written when the band window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "areaview/support/area_files.h"
#include "e2e/support/area_app.h"
#include "platform/base/text.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "support/killed_child.h"
#include "support/test_files.h"

namespace {

constexpr int kAskRecalculate = 6219;
constexpr int kFileWriteFailed = 6261;
constexpr u32 kOlderLayout = 0x500;
constexpr u32 kOlderLayoutCompleted = 0x501;
constexpr i32 kGridSide = 64;
// The write buffer of the file layer; the cut lies well past two of them.
constexpr u64 kWriteBuffer = 64 * 1024;
constexpr u64 kCutAfter = 2 * kWriteBuffer + 20000;

// An older 64 x 64 scan whose completed band area (six bands of complex
// values, powers and magnitudes of two channels) is several write buffers.
// Returns the offset of its band area.
u64 WriteLargeOlderFile(const std::string& path) {
    OlderAreaFile f;
    f.nx = f.ny = kGridSide;
    f.bandCentres = {10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f};
    std::filesystem::remove(path);
    return Get32(WriteOlderAreaFile(path, f), 0x48 + 4 * 11);
}

// A current-layout 64 x 64 scan with one band.
void WriteLargeCurrentFile(const std::string& path) {
    areatest::AreaFileSpec spec;
    spec.nx = spec.ny = kGridSide;
    spec.lines = 400;
    std::filesystem::remove(path);
    EXPECT_TRUE(areatest::WriteAreaFile(path, spec));
}

// The size of a file of `sizeBefore` bytes whose writes stopped at `limit`.
u64 SizeCutAt(u64 sizeBefore, u64 limit) { return std::max(sizeBefore, limit); }

// In a child process: from now on the file system lets no file grow beyond
// `bytes`; the write that reaches the limit has the child tell its parent,
// which kills it there.
void KillAtFileSize(u64 bytes) {
    std::signal(SIGXFSZ, [](int) { testsupport::TellParentAndWait(); });
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// What the child side of a test gets: the file and the size to kill at.
std::string ForChild(const std::string& path, u64 limit) { return path + "|" + std::to_string(limit); }
std::string ChildPath(const std::string& given) { return given.substr(0, given.rfind('|')); }
u64 ChildLimit(const std::string& given) { return std::stoull(given.substr(given.rfind('|') + 1)); }

class CutShort : public AreaAppTest {
protected:
    // The band window opened from the menu, five bands added as the band view
    // adds them, and the window closed again from the menu (by `close`,
    // which `during` runs): Yes to the question computes the bands and
    // writes them into the file.
    void AddBandsInTheBandWindow(CTavDoc& doc, const std::function<void(const std::function<void()>& close)>& during) {
        ASSERT_TRUE(Offered(ID_FREQUENCY_BANDS));
        Command(ID_FREQUENCY_BANDS);
        ASSERT_EQ(doc.m_bBandWindowOpen, 1);
        for (const float start : {5.0f, 10.0f, 15.0f, 20.0f, 25.0f})
            doc.m_EditBands.InsertBand(start, start + 10.0f, start + 5.0f);
        during([&] { Command(ID_FREQUENCY_BANDS); });
    }
    // The offset of the band area of a file, as File Open finds it.
    u64 BandAreaOffset(const std::string& path) {
        CTavDoc* doc = Open(path);
        EXPECT_NE(doc, nullptr);
        if (!doc) return 0;
        const u64 offset = doc->m_nBandsOffset;
        doc->onCloseDocument();
        return offset;
    }
    // The file opened again through File Open: with its spectra, and (the
    // new band area cut short) with the bands it had.
    CTavDoc* ExpectOpensWithItsOldBands(const std::string& path, i32 bands) {
        CTavDoc* doc = Open(path);
        EXPECT_NE(doc, nullptr) << path;
        if (!doc) return nullptr;
        EXPECT_EQ(doc->pathName(), path);
        EXPECT_NE(doc->m_nSpectraBase, 0);
        EXPECT_TRUE(Offered(ID_AREA_DISPLAY_SPECTRUM));
        EXPECT_EQ(doc->m_Grid.GetCount(), kGridSide * kGridSide);
        EXPECT_EQ(doc->m_Bands.GetBandCount(), bands);
        return doc;
    }
};

// An older file opened writable has its band values completed and written
// back. On a disk that fills up in the middle of that band area the program
// says the file could not be written (no scan runs), and the file opens with
// its spectra and the values computed. Opened again it opens with its own
// bands, which the cut left, and is completed then.
TEST_F(CutShort, AnOlderFileWhoseCompletionTheDiskCannotTakeStillOpens) {
    const std::string path = tempPath("older_full.arz");
    const u64 limit = WriteLargeOlderFile(path) + kCutAfter;
    const u64 sizeBefore = std::filesystem::file_size(path);
    {
        plat::ModalScript script;
        script.answerFile(path).answerMessage(plat::id::Ok, kFileWriteFailed);
        WithFileSizeLimit(limit, [&] { Command(plat::cmd::FileOpen); });
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(TextOf(script, 1), plat::loadString(kFileWriteFailed));
        auto* doc = dynamic_cast<CTavDoc*>(app->m_pMainFrame->activeDocument());
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->pathName(), path);
        EXPECT_NE(doc->m_nSpectraBase, 0);
        EXPECT_TRUE(Offered(ID_AREA_DISPLAY_SPECTRUM));
        EXPECT_EQ(doc->m_Bands.GetBandCount(), 6);
        EXPECT_TRUE(doc->m_Bands.AllComputed());
        doc->onCloseDocument();
    }
    const std::vector<u8> cut = readFile(path);
    ASSERT_EQ(cut.size(), SizeCutAt(sizeBefore, limit));
    EXPECT_EQ(Get32(cut, 0x44), kOlderLayout);   // not marked completed
    CTavDoc* doc = ExpectOpensWithItsOldBands(path, 6);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_nFileVersion, int(kOlderLayoutCompleted));
    EXPECT_EQ(Get32(readFile(path), 0x44), kOlderLayoutCompleted);
}

// The same completion in a program killed when the file reaches a chosen
// size: just past the first write buffer of the band area, and far into it.
TEST_F(CutShort, AnOlderFileWhoseCompletionWasKilledOpensAndIsCompletedAgain) {
    for (const u64 cutAfter : {kWriteBuffer + 100, kCutAfter, 5 * kWriteBuffer}) {
        SCOPED_TRACE(cutAfter);
        const std::string path = tempPath("older_killed.arz");
        const u64 limit = WriteLargeOlderFile(path) + cutAfter;
        const u64 sizeBefore = std::filesystem::file_size(path);
        ASSERT_TRUE(testsupport::KillWhenReady("CutShort.ChildCompletesAnOlderFileUntilKilled", ForChild(path, limit)));
        const std::vector<u8> cut = readFile(path);
        ASSERT_EQ(cut.size(), SizeCutAt(sizeBefore, limit));
        EXPECT_EQ(Get32(cut, 0x44), kOlderLayout);
        CTavDoc* doc = ExpectOpensWithItsOldBands(path, 6);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Get32(readFile(path), 0x44), kOlderLayoutCompleted);
        doc->onCloseDocument();
    }
}

TEST_F(CutShort, ChildCompletesAnOlderFileUntilKilled) {
    const std::string given = testsupport::ChildFile();
    if (given.empty()) GTEST_SKIP() << "the killed side of the test above";
    KillAtFileSize(ChildLimit(given));
    Open(ChildPath(given));
    ADD_FAILURE() << "the completion was not cut short";
}

// Closing the band window with new bands on a disk that fills up in the
// middle of them: the band values cannot be written, and the message is
// about that file, not about a scan. The new band area, larger, is cut
// short: the file opens again all the same, with its spectra and old bands.
TEST_F(CutShort, NewBandsTheDiskCannotTakeAreReportedAsTheFilesWriteError) {
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older layout" : "current layout");
        const std::string path = tempPath(older ? "older_bands_full.arz" : "bands_full.arz");
        if (older) {
            WriteLargeOlderFile(path);
        } else {
            WriteLargeCurrentFile(path);
        }
        const u64 sizeBefore = std::filesystem::file_size(path);
        CTavDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        const u64 limit = doc->m_nBandsOffset + kCutAfter;
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, kAskRecalculate).answerMessage(plat::id::Ok, kFileWriteFailed);
        AddBandsInTheBandWindow(*doc, [&](const std::function<void()>& close) { WithFileSizeLimit(limit, close); });
        EXPECT_TRUE(script.ok());
        EXPECT_EQ(TextOf(script, 1), plat::loadString(kFileWriteFailed));
        EXPECT_EQ(doc->m_bBandWindowOpen, 0);
        doc->onCloseDocument();
        // An older file was completed when it opened: at least as long now.
        ASSERT_GE(std::filesystem::file_size(path), SizeCutAt(sizeBefore, limit));
        doc = ExpectOpensWithItsOldBands(path, older ? 6 : 1);
        ASSERT_NE(doc, nullptr);
        doc->onCloseDocument();
    }
}

// New bands of a current-layout file in a program killed when the file
// reaches a chosen size.
TEST_F(CutShort, NewBandsOfAKilledProgramLeaveAFileThatOpens) {
    for (const u64 cutAfter : {kWriteBuffer + 100, kCutAfter, 5 * kWriteBuffer}) {
        SCOPED_TRACE(cutAfter);
        const std::string path = tempPath("bands_killed.arz");
        WriteLargeCurrentFile(path);
        const u64 sizeBefore = std::filesystem::file_size(path);
        const u64 limit = BandAreaOffset(path) + cutAfter;
        ASSERT_TRUE(testsupport::KillWhenReady("CutShort.ChildWritesNewBandsUntilKilled", ForChild(path, limit)));
        ASSERT_EQ(std::filesystem::file_size(path), SizeCutAt(sizeBefore, limit));
        CTavDoc* doc = ExpectOpensWithItsOldBands(path, 1);
        ASSERT_NE(doc, nullptr);
        doc->onCloseDocument();
    }
}

TEST_F(CutShort, ChildWritesNewBandsUntilKilled) {
    const std::string given = testsupport::ChildFile();
    if (given.empty()) GTEST_SKIP() << "the killed side of the test above";
    CTavDoc* doc = Open(ChildPath(given));
    ASSERT_NE(doc, nullptr);
    plat::ModalScript script;
    script.answerMessage(plat::id::Yes, kAskRecalculate);
    AddBandsInTheBandWindow(*doc, [&](const std::function<void()>& close) {
        KillAtFileSize(ChildLimit(given));
        close();
    });
    ADD_FAILURE() << "the band area was not cut short";
}

} // namespace
