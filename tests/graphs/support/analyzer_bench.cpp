#include "graphs/support/analyzer_bench.h"

#include <cstdlib>
#include <filesystem>

#include "app/mainfrm.h"
#include "app/tavdoc.h"
#include "graphs/graphwiring.h"
#include "platform/system/clock.h"
#include "platform/ui/document.h"
#include "platform/ui/loop.h"
#include "simulator/station.h"
#include "support/test_files.h"

bool CStoredTestDoc::onNewDocument() {
    if (!plat::Document::onNewDocument()) return false;
    m_pAdc = &m_Adc;
    m_bLive = false;
    return true;
}

void CVibTestApp::RegisterDocTemplates() {
    CTavApp::RegisterDocTemplates();
    addDocTemplate(std::make_unique<plat::DocTemplate>(
        0x7E, "\nStored\nStored\n\n\n\n", [] { return std::make_unique<CStoredTestDoc>(); },
        [] { return new CGraphMDIVib2; }, [] { return new CGraphViewVib2; }));
}

void SmallSettings(CAdc& adc, int frames, double stop) {
    adc.m_calib.m_nChannels = 1;
    adc.m_nFrames = frames;
    adc.m_nAverageMode = CAdc::AVERAGE_MAGNITUDE;
    adc.m_bFrequencyDomain = 1;
    adc.m_fastScan.m_bOn = 0;
    adc.m_nFftLines = 200;
    adc.m_dBandwidth = 1000.0;
    adc.m_dRequestedStart = 0.0;
    adc.m_dRequestedStop = stop;
    adc.m_nSamples = adc.m_nFftLines * 64 / 25;
    adc.ValidateSettings();
    adc.AllocateDataArrays();
}

void AnalyzerTest::SetUp() {
    std::error_code ignored;
    for (const char* file : {"TAV_MACHINE_SETTINGS", "TAV_USER_SETTINGS"})
        if (const char* path = std::getenv(file)) std::filesystem::remove(path, ignored);
    plat::Clock::setVirtual(true);
    sim::offerStation();
    CTavDoc::SetSettingsFolder(tempPath(""));
    InstallGraphViews();
    app = std::make_unique<CVibTestApp>();
    ASSERT_TRUE(app->initInstance());
}

void AnalyzerTest::TearDown() {
    if (app) {
        if (app->m_pMainFrame) app->m_pMainFrame->destroy();
        app->exitInstance();
        app.reset();
    }
    plat::clearQuit();
    plat::Clock::setVirtual(false);
}

AnalyzerWindow AnalyzerTest::OpenStored(const std::function<void(CAdc&)>& setup,
                                        const std::function<void(CAnalyzerDoc&)>& data) {
    AnalyzerWindow w;
    plat::DocTemplate* t = app->FindDocTemplate("Stored");
    if (!t) return w;
    // The document first, then its window: the window takes the data it finds.
    auto* doc = dynamic_cast<CAnalyzerDoc*>(t->openDocumentFile(std::nullopt, false));
    if (!doc) return w;
    setup(doc->m_Adc);
    data(*doc);
    plat::FrameWindow* frame = t->createNewFrame(doc);
    if (!frame) return w;
    t->initialUpdateFrame(frame, doc, true);
    w.doc = doc;
    w.frame = dynamic_cast<CGraphMDIVib2*>(frame);
    w.view = w.frame ? dynamic_cast<CGraphViewVib2*>(w.frame->activeView()) : nullptr;
    return w;
}

AnalyzerWindow AnalyzerTest::EnterAcquisition() {
    AnalyzerWindow w;
    app->OnViewAcquisition();
    if (!app->m_pMainFrame) return w;
    for (plat::MdiChild* child : app->m_pMainFrame->mdiChildren()) {
        if (auto* f = dynamic_cast<CGraphMDIVib2*>(child)) {
            w.frame = f;
            w.view = dynamic_cast<CGraphViewVib2*>(f->activeView());
            w.doc = w.view ? w.view->GetAnalyzerDoc() : nullptr;
        }
    }
    return w;
}

namespace {

bool Choose(CGraphMDIVib2* frame, const CSignalMenuList& list, u32 code) {
    const CSignalMenuItem* item = CSignalSelection::GetItemByCode(code, list);
    if (!item || !item->enabled) return false;
    return frame->routeCommand(item->commandId, nullptr);
}

} // namespace

bool AnalyzerTest::ChooseDomain(CGraphMDIVib2* frame, u32 domain) {
    return Choose(frame, frame->m_Signal.m_aDomain, domain) && frame->m_Signal.m_nDomain == domain;
}

bool AnalyzerTest::ChooseSignal(CGraphMDIVib2* frame, int channel, u32 signal) {
    const CSignalMenuList& list = channel == 0 ? frame->m_Signal.m_aChannelA
                                               : (channel == 1 ? frame->m_Signal.m_aChannelB : frame->m_Signal.m_aTwoChannel);
    return Choose(frame, list, signal) && frame->m_Signal.m_nSignal == signal;
}

bool AnalyzerTest::ChooseDisplay(CGraphMDIVib2* frame, u32 display) {
    return Choose(frame, frame->m_Signal.m_aDisplay, display) && frame->m_Signal.m_nDisplay == display;
}
