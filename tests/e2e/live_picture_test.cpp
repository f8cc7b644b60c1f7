// The live camera picture of the simulated video board in acquisition mode,
// read off the main window's pixels: it shows in the area view's video
// rectangle, where the view paints the key colour, and a window in front of
// the area window hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <vector>

#include "app/mainfrm.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "e2e/support/station.h"
#include "e2e/support/view_probe.h"
#include "platform/system/clock.h"
#include "platform/ui/help.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "simulator/sim_video.h"
#include "support/test_files.h"

namespace {

class LivePicture : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start());
        ASSERT_NO_FATAL_FAILURE(EnterAcquisitionMode(*app, view));
        main = app->m_pMainFrame->widget();
        area = SubWindowOf(view->widget());
        ASSERT_NE(area, nullptr);
        // The area window comes maximised for the alignment; restored, as
        // its title bar's button does, the analyzer window can lie over it.
        area->showNormal();
        Refresh();
        // The camera's picture as the board shows it.
        auto* board = dynamic_cast<sim::SimVideo*>(&plat::videoLibrary());
        ASSERT_NE(board, nullptr);
        frame = board->renderFrame();
        frameSize = QSize(board->options().width, board->options().height);
    }
    void TearDown() override {
        plat::setHelpFile("");
        InstallAreaView();
        TavAppTest::TearDown();
    }

    void Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }
    // Time for the live picture's refreshes (every 250 ms).
    static void Refresh() { plat::pumpFor(plat::Clock::fromMs(600)); }
    static QMdiSubWindow* SubWindowOf(QWidget* w) {
        while (w && !qobject_cast<QMdiSubWindow*>(w)) w = w->parentWidget();
        return qobject_cast<QMdiSubWindow*>(w);
    }
    QMdiSubWindow* AnalyzerWindow() const {
        for (QMdiSubWindow* s : main->findChild<QMdiArea*>()->subWindowList())
            if (s != area && s->windowTitle().startsWith("Analyzer")) return s;
        return nullptr;
    }
    // The video rectangle in the main window's coordinates.
    QRect VideoRect() const {
        const plat::Rect r = e2e::VideoRect(*view);
        return QRect(view->widget()->mapTo(main, QPoint(r.left, r.top)), QSize(r.width(), r.height()));
    }
    // What the main window shows, children and all.
    QImage MainPixels() const {
        QImage image(main->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        main->render(&image);
        return image;
    }
    // Pixel `p` of the video rectangle shows the camera picture there: a grey
    // between the darkest and the brightest of the frame's pixels around
    // that place (the picture is scaled smoothly).
    bool ShowsCamera(const QImage& pixels, QPoint p) const {
        const QRgb c = pixels.pixel(p);
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
        const QRect r = VideoRect();
        const int u = (p.x() - r.left()) * frameSize.width() / r.width();
        const int v = (p.y() - r.top()) * frameSize.height() / r.height();
        int darkest = 255, brightest = 0;
        for (int dv = -2; dv <= 2; ++dv)
            for (int du = -2; du <= 2; ++du) {
                const int uu = std::clamp(u + du, 0, frameSize.width() - 1);
                const int vv = std::clamp(v + dv, 0, frameSize.height() - 1);
                const int grey = frame[size_t(vv) * size_t(frameSize.width()) + size_t(uu)];
                darkest = std::min(darkest, grey);
                brightest = std::max(brightest, grey);
            }
        return qRed(c) >= darkest - 2 && qRed(c) <= brightest + 2;
    }
    // Sample points of the video rectangle (`inside` picks them), and how
    // many of them show the camera picture.
    template <class Inside>
    std::pair<int, int> CameraShare(const QImage& pixels, Inside inside) const {
        const QRect r = VideoRect();
        int samples = 0, camera = 0;
        for (int j = 1; j < 16; ++j)
            for (int i = 1; i < 16; ++i) {
                const QPoint p(r.left() + r.width() * i / 16, r.top() + r.height() * j / 16);
                if (!inside(p)) continue;
                ++samples;
                camera += ShowsCamera(pixels, p);
            }
        return {samples, camera};
    }

    plat::View* view = nullptr;
    QWidget* main = nullptr;
    QMdiSubWindow* area = nullptr;
    std::vector<u8> frame;
    QSize frameSize;
};

TEST_F(LivePicture, ShowsInTheVideoRectangleOfTheAreaWindow) {
    const auto [samples, camera] = CameraShare(MainPixels(), [](QPoint) { return true; });
    ASSERT_GT(samples, 200);
    // All but where the view draws over its key colour (the alignment marks).
    EXPECT_GE(camera, samples * 9 / 10);
}

TEST_F(LivePicture, AnAnalyzerWindowInFrontOfTheAreaWindowHidesIt) {
    QMdiSubWindow* analyzer = AnalyzerWindow();
    ASSERT_NE(analyzer, nullptr);
    // Laid over the lower left quarter of the picture and brought to the
    // front, as dragging it there by its title bar does.
    const QRect video = VideoRect();
    const QPoint centre = analyzer->parentWidget()->mapFrom(main, video.center());
    analyzer->move(centre.x() - analyzer->width(), centre.y());
    analyzer->mdiArea()->setActiveSubWindow(analyzer);
    ASSERT_EQ(analyzer->mdiArea()->activeSubWindow(), analyzer);
    Refresh();

    const QImage pixels = MainPixels();
    const QRect covered(analyzer->parentWidget()->mapTo(main, analyzer->pos()), analyzer->size());
    const QImage own = analyzer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int samples = 0, analyzerShown = 0;
    for (int j = 1; j < 16; ++j)
        for (int i = 1; i < 16; ++i) {
            const QPoint p(video.left() + video.width() * i / 16, video.top() + video.height() * j / 16);
            if (!covered.contains(p)) continue;
            ++samples;
            analyzerShown += pixels.pixel(p) == own.pixel(p - covered.topLeft());
        }
    ASSERT_GT(samples, 30);
    EXPECT_EQ(analyzerShown, samples);   // the analyzer window, not the picture
    const auto [outside, camera] = CameraShare(pixels, [&](QPoint p) { return !covered.contains(p); });
    ASSERT_GT(outside, 100);
    EXPECT_GE(camera, outside * 9 / 10);
}

// The picture is part of the main window, so that whatever window lies in
// front of the main window hides it: no window of the program stays on top
// of the others, over the help window, a message box or a dialog.
TEST_F(LivePicture, IsNoWindowOverTheOthers) {
    const std::string guide = tempPath("user-guide.md");
    const std::string text = "# The guide\n";
    writeFile(guide, std::vector<u8>(text.begin(), text.end()));
    plat::setHelpFile(guide);
    Command(ID_HELP_FINDER);
    Refresh();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == main) continue;
        EXPECT_FALSE(top->windowFlags() & Qt::WindowStaysOnTopHint) << top->metaObject()->className();
    }
    const auto [samples, camera] = CameraShare(MainPixels(), [](QPoint) { return true; });
    EXPECT_GE(camera, samples * 9 / 10);
}

} // namespace
