#pragma once
// The program's application started on the simulated station with a virtual
// clock, with one extra document type ("Stored") whose documents hold
// acquisition settings and point data of the test's own, as a single-point
// file would. Helpers open analyzer windows and choose signals in them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/anadoc.h"
#include "app/tav.h"
#include "graphs/grph2mdi.h"
#include "graphs/gview2.h"
#include "platform/ui/modal.h"

// A document of stored data: its own settings record, filled by the test.
class CStoredTestDoc : public CAnalyzerDoc {
public:
    bool onNewDocument() override;
};

class CVibTestApp : public CTavApp {
protected:
    void RegisterDocTemplates() override;
};

struct AnalyzerWindow {
    CAnalyzerDoc* doc = nullptr;
    CGraphMDIVib2* frame = nullptr;
    CGraphViewVib2* view = nullptr;
    explicit operator bool() const { return doc && frame && view; }
};

class AnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stored document whose settings `setup` fills (validated afterwards),
    // shown in an analyzer window.
    AnalyzerWindow OpenStored(const std::function<void(CAdc&)>& setup, const std::function<void(CAnalyzerDoc&)>& data);
    // Acquisition mode; its live analyzer window.
    AnalyzerWindow EnterAcquisition();
    // Chooses in the frame's menus as the user does (false when not offered).
    static bool ChooseDomain(CGraphMDIVib2* frame, u32 domain);
    static bool ChooseSignal(CGraphMDIVib2* frame, int channel, u32 signal);
    static bool ChooseDisplay(CGraphMDIVib2* frame, u32 display);

    std::unique_ptr<CVibTestApp> app;
    plat::ModalScript script;   // answers nothing: boxes are closed as the user would
};

// Settings of a small acquisition: 200 lines over 1 kHz, two channels.
void SmallSettings(CAdc& adc, int frames = 0, double stop = 1000.0);
