#pragma once
// Puts the graph views into the application core's document templates: the
// spectrum and analyzer windows (CGraphMDIVib2 with CGraphViewVib2) and the
// band selection window (CFreqBandMDI with CFreqBandView). The core cannot name
// them (they are built on it), so the program calls this once at start-up,
// before the templates make any window.
void InstallGraphViews();
