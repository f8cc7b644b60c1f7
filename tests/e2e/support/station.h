#pragma once
// Shared by the end-to-end tests: the whole program (area view included) on
// the simulated station with the virtual clock, acquisition mode entered
// through its command and the scanner aligned by clicking the laser spot on
// the camera picture, as a person does it.
#include <gtest/gtest.h>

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
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "e2e/support/view_probe.h"
#include "platform/system/clock.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"

namespace e2e {

inline CAcqPage& ShowPage(CAcqPropSheet& s, const std::string& caption) {
    if (!s.isVisible()) s.show(true);
    for (int i = 0; i < s.pageCount(); ++i)
        if (s.page(i)->caption() == caption) {
            EXPECT_TRUE(s.setActivePage(i)) << caption;
            s.page(i)->show(true);
            return *dynamic_cast<CAcqPage*>(s.page(i));
        }
    ADD_FAILURE() << "no page " << caption;
    return *dynamic_cast<CAcqPage*>(s.page(0));
}

inline void Choose(plat::Dialog& page, int id, const std::string& text) {
    plat::ComboBox& c = *page.itemAs<plat::ComboBox>(id);
    const int i = c.findStringExact(-1, text);
    ASSERT_GE(i, 0) << text;
    c.chooseIndex(i);
}

} // namespace e2e

class StationTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start());
        plat::ModalScript script;
        script.answerMessage(plat::id::Ok, IDS_ALIGNMENT_INVALID);
        Command(ID_VIEW_ACQUISITION);
        ASSERT_TRUE(script.ok());
        ASSERT_TRUE(app->m_pAcqDoc);
        view = app->m_pAcqDoc->views().front();
        ASSERT_NE(view, nullptr);
        Align();
    }
    void TearDown() override {
        plat::Window::clipCursor(plat::Rect());
        TavAppTest::TearDown();
    }

    void Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }
    void Key(u32 key) {
        plat::input::keyDown(*app->m_pMainFrame, key);
        plat::input::keyUp(*app->m_pMainFrame, key);
    }
    void Click(plat::Point p) {
        plat::input::mouse(*view, plat::msg::LButtonDown, 0, p);
        plat::input::mouse(*view, plat::msg::LButtonUp, 0, p);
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
    void Settings(const char* lines) {
        using e2e::Choose;
        using e2e::ShowPage;
        plat::ModalScript script;
        script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) {
            auto& s = dynamic_cast<CAcqPropSheet&>(w);
            CAcqPage& general = ShowPage(s, "General");
            general.itemAs<plat::Button>(CAcqPageGeneral::IDC_CHANNEL_AB)->click();
            general.itemAs<plat::Button>(CAcqPageGeneral::IDC_AVERAGE_MAGNITUDE)->click();
            general.setItemText(CAcqPageGeneral::IDC_RATE, "2");
            Choose(ShowPage(s, "Frequency"), CAcqPageFreq::IDC_BANDWIDTH, "1");   // kHz
            CAcqPage& fft = ShowPage(s, "FFT or Time");
            Choose(fft, CAcqPageFft::IDC_LINES, lines);
            // A periodic excitation needs no window.
            fft.itemAs<plat::ComboBox>(CAcqPageFft::IDC_WINDOW_A)->chooseIndex(CFftWindow::kRectangle);
            fft.itemAs<plat::ComboBox>(CAcqPageFft::IDC_WINDOW_B)->chooseIndex(CFftWindow::kRectangle);
            ShowPage(s, "Generator")
                .itemAs<plat::ComboBox>(CAcqPageGenerator::IDC_WAVEFORM)
                ->chooseIndex(CFunGen::WAVE_PSEUDO_RANDOM);
            return plat::id::Ok;
        });
        Key(plat::key::F5);
        EXPECT_TRUE(script.ok());
    }
    // Runs until the measurement no longer runs (at most `seconds` of clock time).
    bool PumpUntilIdle(double seconds) {
        return plat::pumpUntil([this] { return !app->m_bRunning; }, plat::Clock::fromMs(i64(seconds * 1000)));
    }

    plat::View* view = nullptr;

private:
    // The centre of the laser spot on the camera picture, relative (0..1).
    bool FindSpot(float rel[2]) {
        int w = 0, h = 0;
        app->m_LiveVideo.GetFrameSize(w, h);
        std::vector<u8> frame(size_t(w) * size_t(h));
        app->m_LiveVideo.GrabGreyFrame(frame.data(), w, h);
        double su = 0, sv = 0;
        int n = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (frame[size_t(j) * size_t(w) + size_t(i)] == 255) su += i + 0.5, sv += j + 0.5, ++n;
        if (n == 0) return false;
        rel[0] = float(su / n / w);
        rel[1] = float(sv / n / h);
        return true;
    }
    // The beam stepped as the beam controller's arrows do, the spot clicked after each step.
    void Align() {
        ASSERT_EQ(e2e::ViewMode(*view), 4);
        const int steps[][2] = {{0, 30}, {8, 60}, {2, 60}, {6, 60}};
        for (const auto& s : steps) {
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
