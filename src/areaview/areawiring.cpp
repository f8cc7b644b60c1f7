/*
 * Fills the core's factory and marker hooks with lambdas and gives the area view its query for the
 * acquisition mode.
 */
#include "areaview/areawiring.h"

#include "app/tav.h"
#include "app/wiring.h"
#include "areaview/tavmdi.h"
#include "areaview/tavview.h"
#include "common/kestapp.h"

void InstallAreaView() {
    wiring::AreaFrameFactory = [] {
        auto* frame = new CTavMDIChildWnd;
        frame->setAccelerators(CTavView::KeyboardAccelerators());
        return static_cast<plat::FrameWindow*>(frame);
    };
    wiring::AreaViewFactory = [] { return static_cast<plat::View*>(new CTavView(CKestApp::Palettes())); };
    wiring::DrawPointMarker = [](plat::View& view, plat::Point cell, int index) {
        // A view of another class is left alone, as the cast gives null.
        if (auto* area = dynamic_cast<CTavView*>(&view)) area->DrawPointMarker(&cell, index);
    };
    CTavView::SetAcquisitionModeQuery([] {
        // Without an application object the answer is false.
        const CTavApp* app = TavApp();
        return app && app->m_bAcquisitionMode;
    });
}
