// The document templates in the order the program registers them. The views
// and child frames come from wiring.h, the one place where each is wired in.
#include <memory>

#include "app/anadoc.h"
#include "app/resource.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "app/wiring.h"
#include "platform/ui/document.h"

// Each string holds seven fields split by newlines, and an empty field still needs its newline: in
// the IDR_TAV310_FILE string three empty fields put the filter text fourth and the extension
// fifth.
void CTavApp::RegisterDocTemplates() {
    const auto area = [] { return std::make_unique<CTavDoc>(); };
    const auto analyzer = [] { return std::make_unique<CAnalyzerDoc>(); };
    // The factories come in by value and are moved into the new template, so area and analyzer can
    // serve several calls.
    const auto add = [this](int id, const char* docString, plat::DocTemplate::DocFactory doc,
                            plat::DocTemplate::FrameFactory frame, plat::DocTemplate::ViewFactory view) {
        addDocTemplate(std::make_unique<plat::DocTemplate>(id, docString, std::move(doc), std::move(frame), std::move(view)));
    };
    add(IDR_AREA_FILE, "\nTAV\n\nTAV Area Scan (*.arz)\n.ARZ\nTAV.AreaData\nTAV Area Data", area, wiring::NewAreaFrame,
        wiring::NewAreaView);
    add(IDR_POINT_FILE, "\nGraph\nGraph\nTAV Single Point (*.ptz)\n.PTZ\nTAV.PointData\nTAV Point Data", analyzer,
        wiring::NewGraphFrame, wiring::NewGraphView);
    add(IDR_TAV310_FILE, "\n\n\nTAV 310 (*.fld)\n.FLD\nTAV.TAV310AreaData\nTAV 310 Area Data", area, wiring::NewAreaFrame,
        wiring::NewAreaView);
    // Shares filter text and extension with IDR_AREA_FILE but leaves the last two fields empty, so
    // TAV.AreaData is named by one template only.
    add(IDR_AREA_SCAN, "\nArea Scan\n\nTAV Area Scan (*.arz)\n.ARZ\n\n", area, wiring::NewAreaFrame, wiring::NewAreaView);
    add(IDR_LOCKIN_AREA_SCAN, "\nLock-in Area Scan\n\nTAV Area Scan (*.arz)\n.ARZ\n\n", area, wiring::NewAreaFrame,
        wiring::NewAreaView);
    add(IDR_ANALYZER, "\nAnalyzer\n\n\n.PTZ\n\n", analyzer, wiring::NewGraphFrame, wiring::NewGraphView);
    // Uses the area document too, yet fields three to five are empty: this template names no
    // filter and no extension.
    add(IDR_FREQ_BANDS, "\nFrequency Band Selection\n\n\n\nTAV.FreqBands\nTAV Freq Bands", area, wiring::NewBandFrame,
        wiring::NewBandView);
}
