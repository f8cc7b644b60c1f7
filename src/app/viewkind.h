#pragma once
// The program's views as plat::View::viewKind answers them. The area-scan
// document keeps its window flags by these (the band selection window, the
// spectrum readout); the view classes themselves sit above the core.
enum ViewKind : int {
    kAreaView = 1,    // CTavView: the area window of an area scan
    kGraphView = 2,   // CGraphView and its graph windows (spectrum readout, analyzer)
    kBandView = 3,    // CFreqBandView: the band selection window (a graph view too)
};
