#pragma once
// Shared set-up of the document tests: application services with live
// objects of their own, acquisition settings of a small scan, deterministic
// point values, and a scan document recording into a private folder.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "acquisition/video.h"
#include "app/appservices.h"
#include "app/tavdoc.h"
#include "common/adc.h"
#include "platform/ui/modal.h"

// Live objects as the application holds them.
class FakeAppServices : public CAppServices {
public:
    CVibController* GetLiveVibController() override { return &vib; }
    CAdc* GetLiveAdc() override { return &adc; }
    CFunGen* GetLiveFunGen() override { return &funGen; }
    CVideoImage* GetLiveVideo() override { return &video; }
    CLockInAmplifier* GetLiveLockIn() override { return &lockIn; }
    bool IsLockInMode() const override { return false; }
    void SetLastMeasurementFile(const std::string& path) override { lastFiles.push_back(path); }

    CVibController vib;
    CAdc adc;
    CFunGen funGen;
    CVideoImage video;
    CLockInAmplifier lockIn;
    std::vector<std::string> lastFiles;
};

struct ScanSettings {
    bool twoChannels = true;
    i32 frames = 1;
    i32 averageMode = CAdc::AVERAGE_MAGNITUDE;
    bool spectra = true;
    bool fast = false;
    i32 fftLines = 200;
    double stopFrequency = 40.0;   // with 200 lines over 1 kHz: lines 1 to 8
};

// Settings that pass validation unchanged, with buffers allocated.
void ConfigureSettings(CAdc& adc, const ScanSettings& s);
// Point p's values into the settings' point buffers (time, spectra, power,
// RMS of every frame slot), different for every point.
void FillPointValues(CAdc& adc, i32 p);

// A live scan document on FakeAppServices; the free-space query answers
// `freeBytes`, the settings file lives in the test's folder.
class ScanDocTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new scan of an nx x ny grid, every point selected, into `path`
    // (answered in the file dialog). False when the document refused.
    bool StartScan(const std::string& path, i32 nx = 2, i32 ny = 2);
    // What the scan engine does for a finished point: the status word, the
    // values, the store, the averages and the regular file update.
    void MeasurePoint(i32 p, i32 level, bool rowEnd, i64 now = 0);

    // Answers (and reports) any message a test did not script, so that none
    // waits for a person.
    std::unique_ptr<plat::ModalScript> guard;
    FakeAppServices app;
    std::unique_ptr<CTavDoc> doc;
    u64 freeBytes = u64(1) << 40;
    CAppServices* previousServices = nullptr;
};

// Little-endian u32 fields of a file image.
u32 Get32(const std::vector<u8>& bytes, size_t at);
void Put32(std::vector<u8>& bytes, size_t at, u32 value);
// Runs `fn` while the file system lets no file grow beyond `bytes` (a full
// disk as the program sees it: writes past that size fail).
void WithFileSizeLimit(u64 bytes, const std::function<void()>& fn);

// A stored document opened from `path`; nullptr (and a test failure for
// every message shown) when it does not open.
std::unique_ptr<CTavDoc> OpenStored(const std::string& path);
// Opens `path` into `into`, expecting a refusal with one message (answered);
// returns the string ids of the messages shown.
std::vector<int> OpenRefused(const std::string& path, CTavDoc& into);
