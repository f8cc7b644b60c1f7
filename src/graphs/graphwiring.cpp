/*
 * Stores four lambdas in the core's factory slots; each call makes a new frame or view and returns
 * it as a pointer to its framework base class.
 */
#include "graphs/graphwiring.h"

#include "app/wiring.h"
#include "graphs/fbndmdi.h"
#include "graphs/fbndview.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"

void InstallGraphViews() {
    wiring::GraphFrameFactory = [] { return static_cast<plat::FrameWindow*>(new CGraphMDIVib2); };
    wiring::GraphViewFactory = [] { return static_cast<plat::View*>(new CGraphViewVib2); };
    wiring::BandFrameFactory = [] { return static_cast<plat::FrameWindow*>(new CFreqBandMDI); };
    wiring::BandViewFactory = [] { return static_cast<plat::View*>(new CFreqBandView); };
}
