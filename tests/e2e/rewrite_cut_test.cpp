// Every rewrite of records of an existing 64 x 64 area-scan file, cut short
// at the bytes that matter: each header byte of what it writes, each write
// buffer boundary and the bytes either side, and places spread over the rest.
// The rewrite runs in a child process that a file-size limit ends (SIGXFSZ)
// at the cut; the file is then opened through File Open and must show every
// record it wrote with its old content or its new one, whole.
#include <gtest/gtest.h>

#include <bit>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/resource.h"
#include "app/support/doc_fixture.h"
#include "app/support/older_files.h"
#include "areaview/support/area_files.h"
#include "common/point.h"
#include "e2e/support/area_app.h"
#include "support/test_files.h"

namespace {

constexpr i32 kSide = 64;
constexpr i64 kWriteBuffer = 64 * 1024;
constexpr i64 kFirstRecord = 0x100;
constexpr i64 kChunkHead = 24;
constexpr int kAskRecalculate = 6219;

// What File Open shows of the records a rewrite writes, bit for bit.
struct Contents {
    std::vector<u32> bands, grid, averages, rms;
};

void AddBandArray(std::vector<u32>& v, const CBandDataArray& a) {
    const auto f = [&v](float x) { v.push_back(std::bit_cast<u32>(x)); };
    v.push_back(u32(a.GetSize()));
    for (i32 i = 0; i < a.GetSize(); ++i) {
        const CBandFrameData& r = a[i];
        f(r.GetStart()), f(r.GetEnd()), f(r.GetPeak());
        const auto polar = [&](const CPolarComplexArray& s) {
            for (i32 p = 0; p < s.GetSize(); ++p) f(s[p].GetMagnitude()), v.push_back(s[p].GetPhase().GetUnits());
        };
        const auto real = [&](const CFloatArray& m) {
            for (i32 p = 0; p < m.GetSize(); ++p) f(m[p]);
        };
        if (r.Has(CBandFrameData::KIND_SPECTRUM_B)) polar(r.SpectrumB());
        if (r.Has(CBandFrameData::KIND_SPECTRUM_A)) polar(r.SpectrumA());
        if (r.Has(CBandFrameData::KIND_MAGNITUDE_B)) real(r.MagnitudeB());
        if (r.Has(CBandFrameData::KIND_MAGNITUDE_A)) real(r.MagnitudeA());
    }
}

Contents ContentsOf(const CTavDoc& d) {
    Contents c;
    AddBandArray(c.bands, d.m_Bands);
    AddBandArray(c.bands, d.m_ThirdOctaveBands);
    for (i32 i = 0; i < d.m_Grid.GetCount(); ++i) c.grid.push_back(d.m_Grid.GetStatus(i));
    c.averages.push_back(u32(d.m_nAvgCount));
    for (const i32 present : d.m_AvgPresent) c.averages.push_back(u32(present));
    for (i32 f = 0; f < d.m_AvgSpectrumB.GetSize(); ++f)
        for (i32 l = 0; l < d.m_AvgSpectrumB[f].GetSize(); ++l)
            c.averages.push_back(std::bit_cast<u32>(d.m_AvgSpectrumB[f][l].GetMagnitude()));
    if (d.m_bFrameRms) AddBandArray(c.rms, d.m_FrameRms);
    return c;
}

// The stretches [begin, end) from the first record on where `after` differs
// from `before` or reaches past its end: what a rewrite wrote.
std::vector<std::pair<i64, i64>> WrittenStretches(const std::vector<u8>& before, const std::vector<u8>& after) {
    std::vector<std::pair<i64, i64>> stretches;
    const i64 n = i64(after.size());
    for (i64 i = kFirstRecord; i < n; ++i) {
        if (i < i64(before.size()) && before[size_t(i)] == after[size_t(i)]) continue;
        if (!stretches.empty() && i - stretches.back().second < 64)
            stretches.back().second = i + 1;
        else
            stretches.emplace_back(i, i + 1);
    }
    return stretches;
}

u32 At32(const std::vector<u8>& b, i64 at) {
    u32 v = 0;
    if (at >= 0 && at + 4 <= i64(b.size())) std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Where to cut a stretch: the header bytes of each chunk that starts at its
// beginning or behind another one, and of the first record inside a band
// chunk; each write buffer boundary from its beginning and the bytes either
// side; eight places spread over the rest.
std::set<i64> CutsIn(const std::vector<u8>& after, i64 begin, i64 end) {
    std::set<i64> cuts;
    const auto header = [&](i64 at) {
        for (i64 k = 0; k < kChunkHead; ++k) cuts.insert(at + k);
    };
    const auto isChunk = [&](i64 at) {
        const u32 format = At32(after, at), id = At32(after, at + 4);
        return format >= 1296 && format <= 0x520 && id >= 10001 && id <= 10018 && At32(after, at + 20) != 0;
    };
    header(begin);
    for (i64 at = begin; at + kChunkHead <= end && isChunk(at);) {
        header(at);
        if (At32(after, at + 4) == CHUNK_BAND_ARRAY) header(at + kChunkHead + i64(At32(after, at + 16)));
        at += kChunkHead + i64(At32(after, at + 20));
    }
    for (i64 b = begin + kWriteBuffer; b < end; b += kWriteBuffer) cuts.insert({b - 1, b, b + 1});
    for (i64 k = 1; k <= 8; ++k) cuts.insert(begin + (end - begin) * k / 9);
    std::set<i64> inside;
    for (i64 c : cuts)
        if (c >= begin && c < end) inside.insert(c);
    return inside;
}

// Runs `rewrite` in a child process of this one, ended by SIGXFSZ when it
// writes at `limit` (no limit: 0). The child's result: killed at the
// limit, or finished.
::testing::AssertionResult RunInChild(const std::function<void()>& rewrite, u64 limit) {
    const pid_t child = fork();
    if (child < 0) return ::testing::AssertionFailure() << "no child process";
    if (child == 0) {
        struct rlimit none {};
        setrlimit(RLIMIT_CORE, &none);
        if (limit != 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit size {};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &size);
        }
        rewrite();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "the child was lost";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) return ::testing::AssertionSuccess();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the child ended with status " << status;
}

// The file's bytes put back, in the same file (the documents that have it
// open keep it).
void PutBack(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A scan recorded by a document on services of its own, point by point as
// the scan engine stores them.
class ScanRecording {
public:
    explicit ScanRecording(const ScanSettings& settings) {
        previous_ = SetAppServices(&services_);
        CTavDoc::SetFreeSpaceQuery([](const std::string&, std::error_code&) { return std::optional<u64>(u64(1) << 40); });
        CTavDoc::SetSettingsFolder(tempPath(""));
        ConfigureSettings(services_.adc, settings);
        doc = std::make_unique<CTavDoc>();
        EXPECT_TRUE(doc->OnNewDocument());
    }
    ~ScanRecording() {
        doc.reset();
        CTavDoc::SetFreeSpaceQuery(nullptr);
        CTavDoc::SetSettingsFolder("");
        SetAppServices(previous_);
    }
    bool Start(const std::string& path, bool lockIn) {
        doc->SetGridSize(kSide, kSide);
        for (i32 i = 0; i < doc->m_Grid.GetCount(); ++i) doc->m_Grid.SetStatus(i, SPS_SELECTED);
        plat::ModalScript script;
        script.answerFile(path);
        return lockIn ? doc->CreateLockInScanFile(nullptr, true) : doc->CreateAreaScanFile(nullptr, true);
    }
    // Points [first, last), the file brought up to date at every row end
    // when `synced`.
    void Measure(i32 first, i32 last, bool synced, bool lockIn) {
        for (i32 p = first; p < last; ++p) {
            doc->m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
            if (lockIn) {
                doc->StorePolarValue(p, CPolarComplex::FromPolar(1.0f + float(p), CAngle(u16(37 * p))));
            } else {
                FillPointValues(services_.adc, p);
                doc->StorePointResult(p);
                doc->AccumulateAreaAverages(1);
            }
            doc->SyncScanFile(synced && (p + 1) % kSide == 0, 0);
        }
    }
    std::unique_ptr<CTavDoc> doc;

private:
    FakeAppServices services_;
    CAppServices* previous_ = nullptr;
};

struct Place {
    const char* name;
    // Whether the file as it was opens with other contents than the file
    // rewritten (an older file opens completed either way).
    bool changes;
    // Makes the file at `path` and whatever the rewrite starts from; returns
    // the rewrite, which the child runs.
    std::function<std::function<void()>(class RewriteCut& t, const std::string& path)> prepare;
};

// gtest names a row by its place.
void PrintTo(const Place& place, std::ostream* os) { *os << place.name; }

class RewriteCut : public AreaAppTest, public ::testing::WithParamInterface<Place> {
public:
    CTavDoc* OpenFile(const std::string& path) { return Open(path); }
    // The band window opened from the menu and five bands added as the band
    // view adds them; the rewrite closes it from the menu, Yes to the question.
    std::function<void()> NewBandsInTheBandWindow(const std::string& path) {
        CTavDoc* doc = Open(path);
        EXPECT_NE(doc, nullptr);
        if (!doc) return [] {};
        EXPECT_TRUE(Offered(ID_FREQUENCY_BANDS));
        Command(ID_FREQUENCY_BANDS);
        EXPECT_EQ(doc->m_bBandWindowOpen, 1);
        for (const float start : {5.0f, 10.0f, 15.0f, 20.0f, 25.0f})
            doc->m_EditBands.InsertBand(start, start + 10.0f, start + 5.0f);
        // This process keeps its bands: the window closes without them.
        finish = [this] {
            plat::ModalScript script;
            script.answerMessage(plat::id::No, kAskRecalculate);
            Command(ID_FREQUENCY_BANDS);
        };
        return [this] {
            plat::ModalScript script;
            script.answerMessage(plat::id::Yes, kAskRecalculate);
            Command(ID_FREQUENCY_BANDS);
        };
    }
    // A copy of `path` opened through File Open, its contents taken and
    // the copy closed again.
    ::testing::AssertionResult OpenedContents(const std::string& path, Contents* contents, bool* spectra) {
        const std::string copy = tempPath("opened.arz");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        plat::ModalScript unexpected;
        CTavDoc* doc = Open(copy);
        if (!unexpected.asked().empty())
            return ::testing::AssertionFailure() << "message " << unexpected.asked()[0].stringId;
        if (!doc || doc->pathName() != copy) return ::testing::AssertionFailure() << "the file did not open";
        *contents = ContentsOf(*doc);
        *spectra = doc->m_nSpectraBase != 0;
        doc->onCloseDocument();
        return ::testing::AssertionSuccess();
    }
    std::unique_ptr<ScanRecording> scan;
    std::unique_ptr<CTavDoc> stored;
    std::function<void()> finish = [] {};
};

class RewriteCutGrowth : public AreaAppTest {
public:
    CTavDoc* OpenFile(const std::string& path) { return Open(path); }
};

// A 64 x 64 scan measured up to its last row, whose points are stored
// without an update of the file: the rewrite writes what they changed.
std::function<void()> Stopped(RewriteCut& t, const std::string& path, bool fast) {
    ScanSettings s;
    s.fast = fast;
    t.scan = std::make_unique<ScanRecording>(s);
    EXPECT_TRUE(t.scan->Start(path, false));
    t.scan->Measure(0, kSide * (kSide - 1), true, false);
    t.scan->Measure(kSide * (kSide - 1), kSide * kSide, false, false);
    CTavDoc* doc = t.scan->doc.get();
    return [doc] { doc->WriteScanResults(); };
}

std::vector<Place> Places() {
    return {
        {"StopOfAFastScan", true, [](RewriteCut& t, const std::string& path) { return Stopped(t, path, true); }},
        {"Stop", true, [](RewriteCut& t, const std::string& path) { return Stopped(t, path, false); }},
        {"FirstUpdate", true,
         [](RewriteCut& t, const std::string& path) -> std::function<void()> {
             t.scan = std::make_unique<ScanRecording>(ScanSettings{});
             EXPECT_TRUE(t.scan->Start(path, false));
             // A row stored within the first interval: nothing of it is in
             // the file's records before the update at its end.
             t.scan->Measure(0, kSide, false, false);
             CTavDoc* doc = t.scan->doc.get();
             return [doc] { doc->SyncScanFile(true, 0); };
         }},
        {"ContinueAndRemeasure", true,
         [](RewriteCut& t, const std::string& path) -> std::function<void()> {
             {
                 ScanRecording scan{ScanSettings{}};
                 EXPECT_TRUE(scan.Start(path, false));
                 scan.Measure(0, kSide * (kSide - 1), true, false);
             }
             // The opened file's scan goes on: its first update writes the
             // whole file's records.
             t.stored = OpenStored(path);
             EXPECT_TRUE(t.stored);
             if (!t.stored) return [] {};
             CTavDoc* doc = t.stored.get();
             doc->ApplyScaleFactor();
             return [doc] {
                 for (i32 p = kSide * (kSide - 1); p < kSide * kSide; ++p)
                     doc->m_Grid.Record(p) = ScanPointRecord{SPS_MEASURED, 1, u16(1 << 8)};
                 doc->SyncScanFile(true, 0);
             };
         }},
        {"EndOfALockInScan", true,
         [](RewriteCut& t, const std::string& path) -> std::function<void()> {
             t.scan = std::make_unique<ScanRecording>(ScanSettings{});
             EXPECT_TRUE(t.scan->Start(path, true));
             t.scan->Measure(0, kSide * (kSide - 1), true, true);
             t.scan->Measure(kSide * (kSide - 1), kSide * kSide, false, true);
             CTavDoc* doc = t.scan->doc.get();
             return [doc] { doc->WriteLockInScanResults(); };
         }},
        {"BandWindowClose", true,
         [](RewriteCut& t, const std::string& path) {
             areatest::AreaFileSpec spec;
             spec.nx = spec.ny = kSide;
             EXPECT_TRUE(areatest::WriteAreaFile(path, spec));
             return t.NewBandsInTheBandWindow(path);
         }},
        {"CompletionOfAnOlderFile", false,
         [](RewriteCut& t, const std::string& path) -> std::function<void()> {
             OlderAreaFile f;
             f.nx = f.ny = kSide;
             f.bandCentres = {10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f};
             WriteOlderAreaFile(path, f);
             // The document's own opening: the child runs no file dialog.
             return [path] {
                 CTavDoc doc;
                 doc.OnOpenDocument(path);
             };
         }},
        {"BandWindowCloseOfACompletedOlderFile", true,
         [](RewriteCut& t, const std::string& path) {
             OlderAreaFile f;
             f.nx = f.ny = kSide;
             f.bandCentres = {10.0f, 15.0f, 20.0f, 25.0f, 30.0f, 35.0f};
             WriteOlderAreaFile(path, f);
             CTavDoc* doc = t.OpenFile(path);   // completed on opening
             EXPECT_NE(doc, nullptr);
             if (doc) doc->onCloseDocument();
             return t.NewBandsInTheBandWindow(path);
         }},
    };
}

TEST_P(RewriteCut, KeepsEveryRecordOldOrNewWhereverItIsCut) {
    const std::string path = tempPath("rewritten.arz");
    std::filesystem::remove(path);
    const std::function<void()> rewrite = GetParam().prepare(*this, path);
    ASSERT_FALSE(HasFailure());
    const std::vector<u8> before = readFile(path);
    Contents old, now;
    bool spectra = false, newSpectra = false;
    ASSERT_TRUE(OpenedContents(path, &old, &spectra));

    ASSERT_TRUE(RunInChild(rewrite, 0));
    const std::vector<u8> after = readFile(path);
    ASSERT_TRUE(OpenedContents(path, &now, &newSpectra));
    EXPECT_EQ(newSpectra, spectra);
    const bool changed = old.bands != now.bands || old.grid != now.grid || old.averages != now.averages ||
                         old.rms != now.rms;
    EXPECT_EQ(changed, GetParam().changes);

    std::set<i64> cuts;
    for (const auto& [begin, end] : WrittenStretches(before, after)) cuts.merge(CutsIn(after, begin, end));
    ASSERT_FALSE(cuts.empty());
    for (const i64 cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(after.size()));
        PutBack(path, before);
        ASSERT_TRUE(RunInChild(rewrite, u64(cut)));
        Contents got;
        bool gotSpectra = false;
        ASSERT_TRUE(OpenedContents(path, &got, &gotSpectra));
        EXPECT_EQ(gotSpectra, spectra);
        EXPECT_TRUE(got.bands == old.bands || got.bands == now.bands) << "band area";
        EXPECT_TRUE(got.grid == old.grid || got.grid == now.grid) << "grid";
        EXPECT_TRUE(got.averages == old.averages || got.averages == now.averages) << "averages";
        EXPECT_TRUE(got.rms == old.rms || got.rms == now.rms) << "per-frame RMS";
        if (HasFailure()) break;
    }
    finish();
    std::printf("%s: %zu cuts\n", GetParam().name, cuts.size());
}

u64 SizeOf(const std::string& path) { return std::filesystem::file_size(path); }

// A file grows by a rewrite by the size of the new copy at most; the next
// rewrite of the same size takes the room the earlier copy left, so that
// repeated rewrites leave the file at the size the first two gave it.
TEST_F(RewriteCutGrowth, RepeatedRewritesTakeTheRoomOfTheEarlierCopies) {
    constexpr int kRepeats = 10;
    const std::string path = tempPath("growth.arz");
    areatest::AreaFileSpec spec;
    spec.nx = spec.ny = kSide;
    ASSERT_TRUE(areatest::WriteAreaFile(path, spec));
    const u64 created = SizeOf(path);
    CTavDoc* doc = OpenFile(path);
    ASSERT_NE(doc, nullptr);

    // Mark Valid and Mark Invalid: the grid written again, each time.
    const u64 gridBytes = doc->m_Grid.WrittenBytes();
    std::vector<u64> sizes;
    const plat::Point point{3, 4};
    for (int i = 0; i < kRepeats; ++i) {
        if (i % 2 == 0)
            doc->MarkPointInvalid(&point);
        else
            doc->MarkPointValid(&point);
        sizes.push_back(SizeOf(path));
    }
    EXPECT_LE(sizes[0], created + gridBytes);
    for (int i = 1; i < kRepeats; ++i) EXPECT_EQ(sizes[i], sizes[0]) << i;
    std::printf("grid of %llu bytes: %llu bytes created, %llu after one rewrite, %llu after %d\n",
                (unsigned long long)gridBytes, (unsigned long long)created, (unsigned long long)sizes[0],
                (unsigned long long)sizes.back(), kRepeats);

    // The band window closed with six bands, their edges new each time.
    const u64 before = SizeOf(path);
    sizes.clear();
    u64 bandAreaBytes = 0;
    for (int i = 0; i < kRepeats; ++i) {
        Command(ID_FREQUENCY_BANDS);
        ASSERT_EQ(doc->m_bBandWindowOpen, 1);
        doc->m_EditBands.RemoveAll();
        for (int b = 0; b < 6; ++b) {
            const float start = 5.0f + 5.0f * float(b) + 0.5f * float(i);
            doc->m_EditBands.InsertBand(start, start + 4.0f, start + 2.0f);
        }
        plat::ModalScript script;
        script.answerMessage(plat::id::Yes, kAskRecalculate);
        Command(ID_FREQUENCY_BANDS);
        EXPECT_TRUE(script.ok());
        bandAreaBytes = doc->m_Bands.SavedBytes() + doc->m_ThirdOctaveBands.SavedBytes();
        sizes.push_back(SizeOf(path));
    }
    EXPECT_LE(sizes[0], before + bandAreaBytes);
    for (int i = 2; i < kRepeats; ++i) EXPECT_EQ(sizes[i], sizes[1]) << i;
    EXPECT_LE(sizes[1], before + 2 * bandAreaBytes);
    std::printf("band area of %llu bytes: %llu bytes before, %llu after one rewrite, %llu after two, %llu after %d\n",
                (unsigned long long)bandAreaBytes, (unsigned long long)before, (unsigned long long)sizes[0],
                (unsigned long long)sizes[1], (unsigned long long)sizes.back(), kRepeats);
    doc->onCloseDocument();
}

// A whole 64 x 64 scan: its updates at every row end write the averages
// again each time and the other records at the first; Stop writes all.
TEST_F(RewriteCutGrowth, AScanGrowsItsFileByOneCopyOfItsRecords) {
    const std::string path = tempPath("scan_growth.arz");
    ScanRecording scan{ScanSettings{}};
    ASSERT_TRUE(scan.Start(path, false));
    const u64 created = SizeOf(path);
    CTavDoc& doc = *scan.doc;
    const u64 averages = kChunkHead + At32(readFile(path), doc.m_nAveragesOffset + 20);
    const u64 records = doc.m_FrameRms.SavedBytes() + doc.m_Grid.WrittenBytes() + averages + doc.m_Bands.SavedBytes() +
                        doc.m_ThirdOctaveBands.SavedBytes();
    scan.Measure(0, kSide * kSide, true, false);
    const u64 scanned = SizeOf(path);
    doc.WriteScanResults();
    const u64 stopped = SizeOf(path);
    // Beside the records: the header of the band area begun where the
    // file ended.
    EXPECT_LE(scanned, created + records + 24);
    EXPECT_LE(stopped, created + 2 * records + 24);
    std::printf("scan file: %llu bytes created, %llu after its updates, %llu after Stop (records %llu bytes)\n",
                (unsigned long long)created, (unsigned long long)scanned, (unsigned long long)stopped,
                (unsigned long long)records);
}

INSTANTIATE_TEST_SUITE_P(EveryRewrite, RewriteCut, ::testing::ValuesIn(Places()),
                         [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

} // namespace
