// Every file the program writes is refused when it is, under whatever name,
// the file of an open scan: the scan's file renamed to the chosen name
// outside the program, a hard link to it and a symbolic link to it. Each
// is refused with the message of a file that cannot be overwritten (a new
// scan's file with "already in use"), and the open file keeps every byte.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "app/support/older_files.h"
#include "app/ufcdlg.h"
#include "app/uff.h"
#include "areaview/animadlg.h"
#include "e2e/support/exports.h"
#include "e2e/support/file_open.h"
#include "e2e/support/view_probe.h"
#include "graphs/fbndmdi.h"
#include "graphs/fbndview.h"
#include "graphs/freqdlg.h"
#include "graphs/graph_ids.h"
#include "graphs/gview2.h"
#include "platform/grid/grid.h"
#include "platform/ui/frame.h"
#include "platform/ui/print.h"
#include "simulator/rig.h"
#include "simulator/station.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

constexpr u32 kSaveBands = 0x8124, kSaveAnalyzer = 0x8125, kSaveAnimation = 0x8013;
constexpr u32 kDisplaySpectrum = 0x811c;
constexpr int kCannotOverwrite = 6051, kFileInUse = 6050;
constexpr int kAskConvert = 6238, kInvalidFormat = 5002;

// How the chosen name comes to be the open scan's file.
enum class Alias { Renamed, HardLink, SymbolicLink };
const char* Name(Alias a) {
    return a == Alias::Renamed ? "renamed source" : a == Alias::HardLink ? "hard link" : "symbolic link";
}

class FileGuard : public ScannedFileTest {
protected:
    // `name` made the open scan's file in the way `alias` says.
    void MakeAlias(Alias alias, const std::string& name) {
        fs::remove(name);
        switch (alias) {
        case Alias::Renamed: fs::rename(opened, name); break;
        case Alias::HardLink: fs::create_hard_link(opened, name); break;
        case Alias::SymbolicLink: fs::create_symlink(opened, name); break;
        }
    }
    void RemoveAlias(Alias alias, const std::string& name) {
        if (alias == Alias::Renamed) fs::rename(name, opened);
        else fs::remove(name);
    }
    void Activate(plat::View* view) {
        auto* child = dynamic_cast<plat::MdiChild*>(view->parentFrame());
        ASSERT_NE(child, nullptr);
        child->activate();
        plat::pumpEvents();
    }
    // `command`, its file prompt answered with `answer`, `more` asked then,
    // and the refusal `refusal` expected.
    void Refused(u32 command, const std::string& answer, int refusal, const std::function<void(plat::ModalScript&)>& more = {}) {
        plat::ModalScript script;
        script.answerFile(answer);
        if (more) more(script);
        script.answerMessage(plat::id::Ok, refusal);
        Command(command);
        EXPECT_TRUE(script.ok());
    }
    // One band typed into the band editor around the plate's first natural
    // frequency; the window closed, its values computed and written into
    // the scan's file: the area view then animates.
    void DefineBand() {
        Command(ID_FREQUENCY_BANDS);
        ASSERT_NE(doc->m_pBandFrame, nullptr);
        auto* bandView = dynamic_cast<CFreqBandView*>(doc->m_pBandFrame->activeView());
        ASSERT_NE(bandView, nullptr);
        Command(ID_FREQUENCY_BAND_EDITOR);
        plat::Grid* grid = bandView->GetEditor().GetGrid();
        ASSERT_NE(grid, nullptr);
        const CAdc& adc = *doc->m_pAdc;
        const double df = adc.m_dBandwidth / adc.m_nFftLines, peak = sim::rig().modes()[0].frequency;
        const int start = int(std::lround(adc.m_dActualStart + df * std::round((peak - 15 - adc.m_dActualStart) / df)));
        ASSERT_TRUE(grid->userEdit(0, 0, std::to_string(start)));
        ASSERT_TRUE(grid->userEdit(0, 1, std::to_string(start + 30)));
        ASSERT_NO_FATAL_FAILURE(CloseBandWindow());
        ASSERT_EQ(doc->m_Bands.GetBandCount(), 1);
        plat::pumpEvents();
    }
    static void AnimationEachFrame(plat::ModalScript& script) {
        script.answerDialog(CAnimaDlg::IDD, [](plat::Window& w) {
            dynamic_cast<CAnimaDlg&>(w).itemAs<plat::Button>(CAnimaDlg::IDC_EACH_FRAME)->click();
            return plat::id::Ok;
        });
    }
};

struct Target {
    const char* name;
    const char* file;   // the name the write goes to, in the test's folder
    std::function<void(const std::string&)> write;
};

TEST_F(FileGuard, EveryWriteOntoTheOpenScansFileUnderAnotherNameIsRefused) {
    ASSERT_NO_FATAL_FAILURE(DefineBand());
    // The spectrum window holds a point's data (Save Analyzer) and is the
    // graph of the graph's own exports.
    Click(*area, e2e::GridPoint(*area, 1, 1));
    plat::pumpEvents();
    Command(kDisplaySpectrum);
    plat::pumpEvents();
    ASSERT_NE(doc->m_pSpectrumFrame, nullptr);
    plat::View* graph = doc->m_pSpectrumFrame->activeView();
    ASSERT_NE(graph, nullptr);

    const Target targets[] = {
        {"Save Bands", "guard_b.arz", [this](const std::string& f) { Refused(kSaveBands, f, kCannotOverwrite); }},
        {"Save Analyzer", "guard.ptz", [this](const std::string& f) { Refused(kSaveAnalyzer, f, kCannotOverwrite); }},
        {"universal file", "guard.unv",
         [this](const std::string& f) {
             Refused(ID_FILE_EXPORT_UNIVERSAL_FILE, f, kCannotOverwrite, [](plat::ModalScript& s) {
                 s.answerDialog(CUfcDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
             });
         }},
        {"area ASCII", "guard_area.txt",
         [this](const std::string& f) {
             Activate(area);
             Refused(ID_FILE_EXPORT_ASCII, f, kCannotOverwrite);
         }},
        {"area picture", "guard_area.bmp",
         [this](const std::string& f) {
             Activate(area);
             Refused(ID_FILE_SAVE_GRAPHICS, f, kCannotOverwrite);
         }},
        {"animation picture", "guard_tiled.png",
         [this](const std::string& f) {
             Activate(area);
             Refused(kSaveAnimation, f, kCannotOverwrite, [](plat::ModalScript& s) {
                 s.answerDialog(CAnimaDlg::IDD, [](plat::Window&) { return plat::id::Ok; });
             });
         }},
        {"animation frame", "guard_frame_1.bmp",
         [this](const std::string&) {
             Activate(area);
             Refused(kSaveAnimation, tempPath("guard_frame.bmp"), kCannotOverwrite, AnimationEachFrame);
         }},
        {"print to file", "guard.pdf",
         [this](const std::string& f) {
             Activate(area);
             plat::ModalScript script;
             script.answerDialog(plat::kPrintDialogId, [&](plat::Window& w) {
                 dynamic_cast<plat::PrintDialog&>(w).settings.outputFile = f;
                 return plat::id::Ok;
             });
             script.answerMessage(plat::id::Ok, kCannotOverwrite);
             Command(plat::cmd::FilePrint);
             EXPECT_TRUE(script.ok());
             plat::printSettings() = plat::PrintSettings();
         }},
        {"graph ASCII", "guard_graph.txt",
         [this, graph](const std::string& f) {
             Activate(graph);
             Refused(ID_FILE_EXPORT_ASCII, f, kCannotOverwrite);
         }},
        {"graph picture", "guard_graph.bmp",
         [this, graph](const std::string& f) {
             Activate(graph);
             Refused(ID_FILE_SAVE_GRAPHICS, f, kCannotOverwrite);
         }},
        {"new scan's file", "guard_scan.arz",
         [](const std::string& f) {
             CTavDoc scan;
             scan.SetGridSize(1, 1);
             scan.m_Grid.SetStatus(0, SPS_SELECTED);
             plat::ModalScript script;
             script.answerFile(f).answerMessage(plat::id::Ok, kFileInUse);
             EXPECT_FALSE(scan.CreateAreaScanFile(nullptr, true));
             EXPECT_TRUE(script.ok());
         }},
        {"converted file", "guard_converted.arz",
         [this](const std::string&) {
             const std::string older = tempPath("guard_converted.fld");
             PrevAreaFile prev;
             prev.fullSpectra = true;
             WritePrevAreaFile(older, prev);
             plat::ModalScript script;
             script.answerFile(older)
                 .answerMessage(plat::id::Yes, kAskConvert)
                 .answerMessage(plat::id::Yes)   // "... already exist. Do you want to replace it?"
                 .answerMessage(plat::id::Ok, kFileInUse)
                 .answerMessage(plat::id::Ok, kInvalidFormat);
             Command(plat::cmd::FileOpen);
             plat::pumpEvents();
             EXPECT_TRUE(script.ok());
         }},
    };
    for (const Target& target : targets) {
        for (const Alias alias : {Alias::Renamed, Alias::HardLink, Alias::SymbolicLink}) {
            SCOPED_TRACE(std::string(target.name) + ", " + Name(alias));
            const std::string file = tempPath(target.file);
            const std::vector<u8> before = readFile(opened);
            MakeAlias(alias, file);
            target.write(file);
            RemoveAlias(alias, file);
            EXPECT_EQ(readFile(opened), before);
        }
    }
}

// The band editor's Save writes its table: onto the open scan's file
// under another name it is refused the same way.
TEST_F(FileGuard, TheBandTableIsNotSavedOntoTheOpenScansFile) {
    Command(ID_FREQUENCY_BANDS);
    ASSERT_NE(doc->m_pBandFrame, nullptr);
    auto* bandView = dynamic_cast<CFreqBandView*>(doc->m_pBandFrame->activeView());
    ASSERT_NE(bandView, nullptr);
    Command(ID_FREQUENCY_BAND_EDITOR);
    CFreqDlg* editor = &bandView->GetEditor();
    ASSERT_TRUE(editor->isCreated());
    for (const Alias alias : {Alias::Renamed, Alias::HardLink, Alias::SymbolicLink}) {
        SCOPED_TRACE(Name(alias));
        const std::string file = tempPath("guard_bands.txt");
        const std::vector<u8> before = readFile(opened);
        MakeAlias(alias, file);
        plat::ModalScript script;
        script.answerFile(file).answerMessage(plat::id::Ok, kCannotOverwrite);
        editor->itemAs<plat::Button>(IDC_BAND_SAVE)->click();
        EXPECT_TRUE(script.ok());
        RemoveAlias(alias, file);
        EXPECT_EQ(readFile(opened), before);
    }
}

} // namespace
