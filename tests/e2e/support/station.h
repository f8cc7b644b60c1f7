#pragma once
// Shared by the end-to-end tests: the whole program (area view included) on
// the simulated station with the virtual clock, acquisition mode entered
// through its command and the scanner aligned by clicking the laser spot on
// the camera picture, as a person does it.
#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/fungen.h"
#include "app/acqpage_fft.h"
#include "app/acqpage_freq.h"
#include "app/acqpage_gen.h"
#include "app/acqpage_general.h"
#include "app/acqprop.h"
#include "app/mainfrm.h"
#include "common/window.h"
#include "app/resource.h"
#include "acquisition/hpfungen.h"
#include "app/support/acqsheet_bench.h"
#include "app/leaveacq.h"
#include "app/support/modal_assurance.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "areaview/areawiring.h"
#include "e2e/support/file_open.h"
#include "e2e/support/view_probe.h"
#include "platform/system/clock.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"
#include "simulator/rig.h"
#include "simulator/station.h"

// Acquisition mode entered through its command, with OK to "Alignment not
// valid" as a person answers it first; `view` becomes the acquisition
// document's area view.
inline void EnterAcquisitionMode(CTavApp& app, plat::View*& view) {
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
    app.m_pMainFrame->send(plat::msg::Command, ID_VIEW_ACQUISITION, 0);
    ASSERT_TRUE(script.ok());
    ASSERT_TRUE(app.m_pAcqDoc);
    view = app.m_pAcqDoc->views().front();
    ASSERT_NE(view, nullptr);
}

class StationTest : public AcqSheetTest {
protected:
    static constexpr int kAskRecalculate = 6219;   // "Band selection has changed..."

    void SetUp() override {
        CHPFunGen::SetRandomSeed(1);   // the same pseudo-random phases in every run
        TavAppTest::SetUp();
        InstallAreaView();
        // The area view draws each marker, then a test may inject its fault.
        wiring::DrawPointMarker = [area = wiring::DrawPointMarker, this](plat::View& v, plat::Point cell, int index) {
            area(v, cell, index);
            if (onMarker) onMarker(index);
        };
        ASSERT_TRUE(Start());
        ASSERT_NO_FATAL_FAILURE(EnterAcquisitionMode(*app, view));
        Align();
    }
    void TearDown() override {
        plat::Window::clipCursor(plat::Rect());
        TavAppTest::TearDown();
        onMarker = nullptr;
        InstallAreaView();
        CHPFunGen::SetRandomSeed(0);
    }

    void Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }
    void Key(u32 key) {
        plat::input::keyDown(*app->m_pMainFrame, key);
        plat::input::keyUp(*app->m_pMainFrame, key);
        plat::pumpEvents();   // an accelerator's command runs from the loop
    }
    // A click at `p` of `on` (of the acquisition view when not given).
    void Click(plat::Point p) { Click(*view, p); }
    static void Click(plat::View& on, plat::Point p) {
        plat::input::mouse(on, plat::msg::LButtonDown, 0, p);
        plat::input::mouse(on, plat::msg::LButtonUp, 0, p);
    }
    void Drag(plat::Point a, plat::Point b) {
        plat::input::mouse(*view, plat::msg::LButtonDown, 0, a);
        plat::input::mouse(*view, plat::msg::MouseMove, 0, b);
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, b);
    }
    // A point of the video picture, relative (0..1) to it.
    plat::Point OnPicture(double x, double y) const {
        const plat::Rect r = e2e::VideoRect(*view);
        return {r.left + int(r.width() * x), r.top + int(r.height() * y)};
    }
    // Lays an nx x ny grid from picture point (x0, y0) to (x1, y1) and
    // returns to ready, where a click on a point sends the beam there.
    void DefineGrid(short nx, short ny, double x0, double y0, double x1, double y1) {
        Command(ID_SETUP_SCANNING_AREA);
        ASSERT_EQ(e2e::ViewMode(*view), 5);
        app->SetGridSize(nx, ny);   // what the point bar's size fields set
        Drag(OnPicture(x0, y0), OnPicture(x1, y1));
        Command(ID_SETUP_SCANNING_AREA);
        ASSERT_EQ(e2e::ViewMode(*view), 3);
    }
    // Settings (F5) as a person sets them for a measurement with the
    // generator: both channels, two averages of magnitudes, 1 kHz, `lines`
    // lines, no window, pseudo-random excitation.
    // `more` changes the sheet further before OK.
    void Settings(const char* lines, const std::function<void(CAcqPropSheet&)>& more = {}) {
        plat::ModalScript script;
        script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) {
            auto& s = dynamic_cast<CAcqPropSheet&>(w);
            CAcqPage& general = Show(s, "General");
            general.itemAs<plat::Button>(CAcqPageGeneral::IDC_CHANNEL_AB)->click();
            general.itemAs<plat::Button>(CAcqPageGeneral::IDC_AVERAGE_MAGNITUDE)->click();
            general.setItemText(CAcqPageGeneral::IDC_RATE, "2");
            Choose(Show(s, "Frequency"), CAcqPageFreq::IDC_BANDWIDTH, "1");   // kHz
            CAcqPage& fft = Show(s, "FFT or Time");
            Choose(fft, CAcqPageFft::IDC_LINES, lines);
            // A periodic excitation needs no window.
            fft.itemAs<plat::ComboBox>(CAcqPageFft::IDC_WINDOW_A)->chooseIndex(CFftWindow::kRectangle);
            fft.itemAs<plat::ComboBox>(CAcqPageFft::IDC_WINDOW_B)->chooseIndex(CFftWindow::kRectangle);
            Show(s, "Generator")
                .itemAs<plat::ComboBox>(CAcqPageGenerator::IDC_WAVEFORM)
                ->chooseIndex(CFunGen::WAVE_PSEUDO_RANDOM);
            if (more) more(s);
            return plat::id::Ok;
        });
        Key(plat::key::F5);
        EXPECT_TRUE(script.ok());
    }
    // Chooses the entry `text` of a combo box of `page`, as a click on it does.
    static void Choose(plat::Dialog& page, int id, const std::string& text) {
        plat::ComboBox& c = Combo(page, id);
        const int i = c.findStringExact(-1, text);
        ASSERT_GE(i, 0) << text;
        c.chooseIndex(i);
    }
    // Runs until the measurement no longer runs (at most `seconds` of clock time).
    bool PumpUntilIdle(double seconds) {
        return plat::pumpUntil([this] { return !app->m_bRunning; }, plat::Clock::fromMs(i64(seconds * 1000)));
    }

    // The command is enabled as the menus and bars see it (a command no one
    // answers for counts as disabled).
    bool Enabled(u32 id) {
        plat::CmdUI ui(id);
        return app->m_pMainFrame->routeCommand(id, &ui) && ui.handled && ui.enabled();
    }
    // Clicks every point of the nx x ny grid and answers where the beam hits
    // the plate there, in grid order.
    std::vector<sim::PlatePoint> AimAtEveryPoint(short nx, short ny) {
        std::vector<sim::PlatePoint> at;
        for (int p = 0; p < nx * ny; ++p) {
            Click(e2e::GridPoint(*view, p % nx, p / nx));
            at.push_back(sim::rig().aimedPoint());
            EXPECT_TRUE(sim::rig().isOnPlate(at.back())) << p;
        }
        return at;
    }
    // The generator on (F6) and time for the start transient to die away.
    void Excite() {
        Key(plat::key::F6);
        ASSERT_EQ(app->m_pFunGen->m_bOutputOn, 1);
        plat::pumpFor(plat::Clock::fromMs(3000));
    }
    // Start Area Scan into `path` with nothing selected: the program offers
    // the whole grid, Yes, then the file name. The caller scripts the end.
    void StartScan(plat::ModalScript& script, const std::string& path) {
        script.answerMessage(plat::id::Yes, IDS_SELECT_ALL_POINTS).answerFile(path);
        Command(ID_START_AREA_SCAN);
        ASSERT_TRUE(app->m_bRunning);
    }
    // A scan into `path` (as StartScan starts it) run to its end within
    // `seconds` of clock time, its "The area scan is finished." answered.
    void ScanToTheEnd(const std::string& path, double seconds) {
        plat::ModalScript script;
        ASSERT_NO_FATAL_FAILURE(StartScan(script, path));
        script.answerMessage(plat::id::Ok, IDS_SCAN_FINISHED);
        ASSERT_TRUE(PumpUntilIdle(seconds));
        ASSERT_TRUE(script.ok());
        ASSERT_TRUE(app->m_bScanFinished);
    }
    // Grid points of the acquisition document whose status is `status`.
    std::vector<int> PointsWithStatus(u16 status) {
        std::vector<int> points;
        const CScanPoints& grid = app->m_pAcqDoc->m_Grid;
        for (int p = 0; p < grid.GetCount(); ++p)
            if (grid.GetStatus(p) == status) points.push_back(p);
        return points;
    }
    // Presentation, without opening the last scan at once.
    void LeaveAcquisition() {
        if (app->m_bAcquisitionMode) {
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
    }
    // Presentation (see LeaveAcquisition) and `path` opened through File
    // Open; the document shown, or nullptr.
    CTavDoc* OpenInPresentation(const std::string& path) {
        LeaveAcquisition();
        if (HasFatalFailure()) return nullptr;
        CTavDoc* doc = e2e::OpenThroughFileOpen(*app, path);
        if (!doc || doc->pathName() != path) return nullptr;
        return doc;
    }
    // Bands of +-5 Hz around the plate's first `modes` natural frequencies:
    // the band window opened (Frequency Bands), the bands laid into it as a
    // drag over its spectrum lays them, the window closed again with Yes to
    // recalculating.
    void DefineModeBands(CTavDoc& doc, size_t modes) {
        Command(ID_FREQUENCY_BANDS);
        ASSERT_TRUE(doc.m_bBandWindowOpen);
        for (size_t m = 0; m < modes; ++m) {
            const double f = sim::rig().modes()[m].frequency;
            doc.m_EditBands.InsertBand(float(f - 5), float(f + 5), float(f));
        }
        CloseBandWindow();
        EXPECT_EQ(doc.m_Bands.GetBandCount(), i32(modes));
    }
    // Frequency Bands once more closes the open band window, Yes to
    // recalculating the band values.
    void CloseBandWindow() {
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, kAskRecalculate);
        Command(ID_FREQUENCY_BANDS);
        ASSERT_TRUE(script.ok());
    }
    // The channel-B values of the band of the plate's mode `mode` at every
    // grid point, in grid order (nothing when there is no such band).
    static std::vector<std::complex<double>> ModeBandValues(CTavDoc& doc, size_t mode) {
        const i32 band = doc.m_Bands.FindBand(float(sim::rig().modes()[mode].frequency));
        if (band < 0) return {};
        const CBandFrameData& r = doc.m_Bands.Record(band, 0);
        std::vector<std::complex<double>> values;
        for (i32 p = 0; p < doc.m_Grid.GetCount(); ++p) values.emplace_back(r.SpectrumB()[p].GetRe(), r.SpectrumB()[p].GetIm());
        return values;
    }
    static std::vector<double> ModeShape(const std::vector<sim::PlatePoint>& at, size_t mode) {
        std::vector<double> shape;
        for (const sim::PlatePoint& p : at) shape.push_back(sim::rig().modeShape(mode, p));
        return shape;
    }
    // For each of the plate's first `modes` modes the modal assurance of its
    // band's channel-B values with the mode's shape at the points `at`.
    static std::vector<double> ModeShapeMacs(CTavDoc& doc, const std::vector<sim::PlatePoint>& at, size_t modes) {
        std::vector<double> macs;
        for (size_t m = 0; m < modes; ++m) {
            const std::vector<std::complex<double>> measured = ModeBandValues(doc, m);
            if (measured.size() != at.size()) return {};
            macs.push_back(ModalAssurance(measured, ModeShape(at, m)));
        }
        return macs;
    }

    plat::View* view = nullptr;
    // Runs after the area view has drawn a scan point's marker (inside the
    // scan tick, between reading a data set and arming the next one).
    std::function<void(int index)> onMarker;

private:
    // The beam stepped as the beam controller's arrows do, the spot clicked after each step.
    void Align() {
        ASSERT_EQ(e2e::ViewMode(*view), 4);
        for (const auto& s : kAlignmentSteps) {
            app->StepBeam(s[0], s[1]);
            float spot[2];
            ASSERT_TRUE(FindSpot(spot));
            Click(e2e::RelativeToPoint(*view, spot[0], spot[1]));
        }
        Command(ID_SETUP_ALIGN_COORDINATES);
        ASSERT_EQ(app->MeasureState, 1);
        ASSERT_TRUE(app->m_LiveVideo.m_bTransformValid);
    }
};
