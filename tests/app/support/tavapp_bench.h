#pragma once
// Shared by the application tests: the program's application object started
// on the simulated station with a virtual clock, machine-wide settings of the
// test's own, "Last.set" in a private folder, and a document type of its own
// (".tst" files) whose opening is written into the start-up trace.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tav.h"
#include "platform/ui/modal.h"

class CTestTavApp : public CTavApp {
public:
    using CTavApp::ShowDeviceError;

protected:
    void RegisterDocTemplates() override;
};

class TavAppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program with `args`; the result of its start-up.
    bool Start(std::vector<std::string> args = {});
    // Ends it as closing the main window does.
    void Stop();
    // The position of the first trace entry that begins with `prefix`; -1 when none.
    int TraceIndex(const std::string& prefix) const;
    // The centre of the laser spot on the camera picture, relative (0..1);
    // false while the picture shows none.
    bool FindSpot(float rel[2]) const;
    // Machine-wide settings of this test.
    static void SetMachine(const char* section, const char* entry, const char* value);
    static void SetMachine(const char* section, const char* entry, int value);

    std::unique_ptr<CTestTavApp> app;
    // Answers nothing: a message box no test expects fails instead of waiting.
    std::unique_ptr<plat::ModalScript> guard;
};

// Beam steps (direction, count) as the beam controller's arrows give them,
// to the four corners of a square: the spot is clicked after each to align.
inline constexpr int kAlignmentSteps[4][2] = {{0, 30}, {5, 60}, {7, 60}, {3, 60}};

// A file that the test document type opens (".tst"), in the test's folder.
std::string TestDocumentFile(const std::string& name);
