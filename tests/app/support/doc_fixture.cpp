/*
 * Gives the document tests a recording scan document whose every stored value can be predicted.
 * SetUp installs the fake services and configures their CAdc before creating the document.
 * StartScan then opens the scan file, and each MeasurePoint fills the shared point buffers and
 * passes them through store, averaging and file update. OpenStored and OpenRefused read files
 * back, and the remaining helpers patch bytes or make writes fail.
 */
#include "app/support/doc_fixture.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

#include "common/point.h"
#include "platform/system/clock.h"
#include "platform/ui/modal.h"
#include "support/test_files.h"

void ConfigureSettings(CAdc& adc, const ScanSettings& s) {
    adc.m_calib.m_nChannels = s.twoChannels ? 1 : 0;
    adc.m_nFrames = s.frames;
    adc.m_nAverageMode = s.averageMode;
    adc.m_bFrequencyDomain = s.spectra ? 1 : 0;
    adc.m_fastScan.m_bOn = s.fast ? 1 : 0;
    adc.m_fastScan.m_nAverageMode = s.averageMode;
    adc.m_nFftLines = s.fftLines;
    adc.m_dBandwidth = 1000.0;
    adc.m_dRequestedStart = 0.0;
    adc.m_dRequestedStop = s.stopFrequency;
    // 2.56 samples per line in integer arithmetic: 200 lines give 200 * 64 / 25 = 512.
    adc.m_nSamples = adc.m_nFftLines * 64 / 25;
    adc.m_bTimeDataValid = adc.m_bSpectraValid = 0;
    // Validation comes after all assignments and before allocation, so the buffers and the block
    // layout belong to the accepted settings.
    adc.ValidateSettings();
    adc.AllocateDataArrays();
    adc.ComputeBlockLayout();
}

void FillPointValues(CAdc& adc, i32 p) {
    const i32 slots = adc.GetFrameSlots();
    for (i32 f = 0; f < slots; ++f) {
        for (i32 l = 0; l < adc.m_nStoredLines; ++l) {
            const float base = 1.0f + float(p) + 0.25f * float(f) + 0.125f * float(l);
            adc.m_spectraB[f][l] = CPolarComplex::FromPolar(base, CAngle(u16(1000 * p + 7 * l)));
            adc.m_spectraA[f][l] = CPolarComplex::FromPolar(base * 0.5f, CAngle(u16(300 * f + l)));
            adc.m_crossSpectra[f][l] = CPolarComplex::FromPolar(base * 0.25f, CAngle(u16(11 * l)));
            adc.m_powerB[f][l] = base * base;
            adc.m_powerA[f][l] = base * base * 0.25f;
        }
        adc.m_rmsB[f] = 10.0f + float(p) + float(f);
        adc.m_rmsA[f] = 20.0f + float(p) + float(f);
    }
    for (i32 i = 0; i < adc.m_timeB.GetSize(); ++i) {
        adc.m_timeB[i] = float(p) + 0.001f * float(i);
        adc.m_timeA[i] = -float(p) - 0.001f * float(i);
    }
}

void ScanDocTest::SetUp() {
    plat::ModalScript::setFailureHandler([](const std::string& m) { ADD_FAILURE() << m; });
    guard = std::make_unique<plat::ModalScript>();
    previousServices = SetAppServices(&app);
    // Reads freeBytes at each query, so a test can change the free space in mid-scan. The lambda
    // holds `this`, which is why TearDown has to remove it.
    CTavDoc::SetFreeSpaceQuery([this](const std::string&, std::error_code&) { return std::optional<u64>(freeBytes); });
    CTavDoc::SetSettingsFolder(tempPath(""));
    ConfigureSettings(app.adc, ScanSettings{});
    doc = std::make_unique<CTavDoc>();
    ASSERT_TRUE(doc->OnNewDocument());
}

void ScanDocTest::TearDown() {
    // The document goes first, while the services and settings folder it was created with are
    // still in place.
    doc.reset();
    CTavDoc::SetFreeSpaceQuery(nullptr);
    CTavDoc::SetSettingsFolder("");
    SetAppServices(previousServices);
    guard.reset();
    plat::ModalScript::setFailureHandler(nullptr);
}

bool ScanDocTest::StartScan(const std::string& path, i32 nx, i32 ny) {
    doc->SetGridSize(nx, ny);
    for (i32 i = 0; i < doc->m_Grid.GetCount(); ++i) doc->m_Grid.SetStatus(i, SPS_SELECTED);
    plat::ModalScript script;
    script.answerFile(path);
    return doc->CreateAreaScanFile(nullptr, true);
}

void ScanDocTest::MeasurePoint(i32 p, i32 level, bool rowEnd, i64 now) {
    FillPointValues(app.adc, p);
    // The level goes into the high byte of the third field: level 3 is stored as 0x0300. The
    // record is set before the store and the averages run.
    doc->m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(level << 8)};
    doc->StorePointResult(p);
    doc->AccumulateAreaAverages(level);
    doc->SyncScanFile(rowEnd, now);
}

std::unique_ptr<CTavDoc> OpenStored(const std::string& path) {
    // A good file opens without any message; one that shows a message fails
    // the test (and is answered, so that nothing waits for a person).
    plat::ModalScript script;
    auto stored = std::make_unique<CTavDoc>();
    const bool opened = stored->OnOpenDocument(path);
    for (const auto& asked : script.asked()) ADD_FAILURE() << "message " << asked.stringId << ": " << asked.text;
    if (!opened) return nullptr;
    return stored;
}

std::vector<int> OpenRefused(const std::string& path, CTavDoc& into) {
    plat::ModalScript script;
    script.answerMessage(plat::id::Ok);
    EXPECT_FALSE(into.OnOpenDocument(path));
    std::vector<int> ids;
    for (const auto& asked : script.asked()) ids.push_back(asked.stringId);
    return ids;
}

u32 Get32(const std::vector<u8>& bytes, size_t at) {
    u32 v = 0;
    // Copied bytewise, so `at` needs no alignment; at + 4 must not exceed the image size.
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void Put32(std::vector<u8>& bytes, size_t at, u32 value) { std::memcpy(bytes.data() + at, &value, 4); }

void WithFileSizeLimit(u64 bytes, const std::function<void()>& fn) {
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // A write beyond the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the program can handle.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // Lowers just the soft limit; with the hard limit untouched, the old value can be set again
    // without privileges. The limit holds for the whole process, so `fn` should write no other
    // large file.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    fn();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}
