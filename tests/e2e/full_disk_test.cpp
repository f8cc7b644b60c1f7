// Every writer of the program on a disk that takes nothing: each command,
// given a file whose writes fail, says so with its message instead of
// passing a short or empty file for a saved one. The file is a link to
// /dev/full, or, for the writers that write only regular files, a file on a
// file system full after its first bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/anadoc.h"
#include "app/support/doc_fixture.h"
#include "app/ufcdlg.h"
#include "app/uff.h"
#include "e2e/support/exports.h"
#include "graphs/fbndview.h"
#include "graphs/fbndmdi.h"
#include "graphs/freqdlg.h"
#include "graphs/graph_ids.h"
#include "graphs/gview2.h"
#include "platform/base/text.h"
#include "platform/imaging/imaging.h"
#include "platform/ui/print.h"
#include "support/test_files.h"

namespace {

constexpr u32 kSaveBands = 0x8124;
constexpr u32 kDisplaySpectrum = 0x811c;
constexpr int kCannotCreateBandFile = 6069;
constexpr int kUnvWriteFailed = 6280;
constexpr u64 kFullAfter = 64;   // bytes a file may have on the full disk

// The text of string `id` with its "%d" replaced by `code`.
std::string WithCode(int id, int code) {
    std::string text = plat::loadString(id);
    if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(code));
    return text;
}

enum class Window { Area, Spectrum, BandEditor };

struct Writer {
    const char* name;
    Window window;       // whose command it is
    const char* file;    // the name given to it
    bool devFull;        // a link to /dev/full, else a regular file on a full disk
    u32 command;         // 0: the band editor's Save button
    // What it asks before it writes, answered (nothing: the file dialog
    // alone, answered with the file), and the message it then shows.
    std::function<void(plat::ModalScript&, const std::string& path)> asks;
    std::function<std::string(const std::string& path)> message;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

class FullDisk : public ScannedFileTest, public ::testing::WithParamInterface<Writer> {
protected:
    void Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }
    // The window of `w` made the active one; the band editor is returned.
    CFreqDlg* Show(Window w) {
        if (w == Window::Spectrum) {
            Click(*area, e2e::GridPoint(*area, 1, 1));
            plat::pumpEvents();
            Command(kDisplaySpectrum);
            plat::pumpEvents();
            EXPECT_NE(doc->m_pSpectrumFrame, nullptr);
        }
        if (w != Window::BandEditor) return nullptr;
        Command(ID_FREQUENCY_BANDS);
        if (!doc->m_pBandFrame) return nullptr;
        auto* bands = dynamic_cast<CFreqBandView*>(doc->m_pBandFrame->activeView());
        if (!bands) return nullptr;
        Command(ID_FREQUENCY_BAND_EDITOR);
        return bands->GetEditor().isCreated() ? &bands->GetEditor() : nullptr;
    }
};

TEST_P(FullDisk, TheWriteErrorIsReported) {
    const Writer& w = GetParam();
    if (w.devFull && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string path = tempPath(w.file);
    std::filesystem::remove(path);
    if (w.devFull) std::filesystem::create_symlink("/dev/full", path);
    CFreqDlg* editor = Show(w.window);
    if (w.window == Window::BandEditor) {
        ASSERT_NE(editor, nullptr);
    }

    plat::ModalScript script;
    if (w.asks)
        w.asks(script, path);
    else
        script.answerFile(path);
    script.answerMessage(plat::id::Ok);
    const auto write = [&] {
        if (editor) {
            editor->itemAs<plat::Button>(IDC_BAND_SAVE)->click();
        } else {
            Command(w.command);
        }
    };
    if (w.devFull) {
        write();
    } else {
        WithFileSizeLimit(kFullAfter, write);
    }
    EXPECT_TRUE(script.ok());
    ASSERT_FALSE(script.asked().empty());
    EXPECT_EQ(script.asked().back().text, w.message(path));
    plat::printSettings() = plat::PrintSettings();
}

const auto kAsciiMessage = [](const std::string& path) { return plat::formatMessageId(IDS_CANNOT_CREATE_ASCII, {path}); };
const auto kPictureMessage = [](const std::string&) { return WithCode(IDS_SAVE_GRAPHICS_ERROR, plat::imaging::kErrFileWrite); };
const auto kNotWritten = [](const std::string&) { return plat::loadString(IDS_FILE_WRITE_FAILED); };
const auto kUnvOptions = [](plat::ModalScript& s, const std::string& path) {
    s.answerFile(path).answerDialog(CUfcDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
};
const auto kPrintToFile = [](plat::ModalScript& s, const std::string& path) {
    s.answerDialog(plat::kPrintDialogId, [path](plat::Window& w) {
        dynamic_cast<plat::PrintDialog&>(w).settings.outputFile = path;
        return plat::id::Ok;
    });
};
const auto kNotPrinted = [](const std::string& path) {
    return "The document could not be printed: the file " + path + " could not be written.";
};

INSTANTIATE_TEST_SUITE_P(
    Writers, FullDisk,
    ::testing::Values(
        Writer{"AreaAscii", Window::Area, "area.txt", true, ID_FILE_EXPORT_ASCII, {}, kAsciiMessage},
        Writer{"SpectrumAscii", Window::Spectrum, "spectrum.txt", true, ID_FILE_EXPORT_ASCII, {}, kAsciiMessage},
        Writer{"BandTable", Window::BandEditor, "bands.txt", true, 0, {},
               [](const std::string& path) { return plat::formatMessageId(kCannotCreateBandFile, {path}); }},
        Writer{"AreaPicture", Window::Area, "area.bmp", false, ID_FILE_SAVE_GRAPHICS, {}, kPictureMessage},
        Writer{"SpectrumPicture", Window::Spectrum, "spectrum.bmp", false, ID_FILE_SAVE_GRAPHICS, {}, kPictureMessage},
        Writer{"SaveAnalyzer", Window::Spectrum, "point.ptz", false, ID_FILE_SAVE_ANALYZER, {}, kNotWritten},
        Writer{"SaveBands", Window::Area, "copy.arz", false, kSaveBands, {}, kNotWritten},
        Writer{"UniversalFile", Window::Area, "scan.unv", false, ID_FILE_EXPORT_UNIVERSAL_FILE, kUnvOptions,
               [](const std::string& path) { return plat::formatMessageId(kUnvWriteFailed, {path}); }},
        Writer{"AreaPrintout", Window::Area, "area.pdf", true, plat::cmd::FilePrint, kPrintToFile, kNotPrinted},
        Writer{"SpectrumPrintout", Window::Spectrum, "spectrum.pdf", true, plat::cmd::FilePrint, kPrintToFile, kNotPrinted}),
    [](const ::testing::TestParamInfo<Writer>& info) { return std::string(info.param.name); });

} // namespace
