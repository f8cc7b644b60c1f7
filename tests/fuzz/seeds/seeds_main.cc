// Writes the seed corpora of the harnesses that read records, board files,
// replies, captures, texts, DDE traffic and geometry files, with the program's own writers and the
// simulated station, so that every seed is something the program or its
// instruments really produce. Each good seed also gets a copy cut in half.
//
//   tav_fuzz_seeds <tests/fuzz/corpus>
//
// The output is fixed (no clock, no random numbers), so running it again
// gives the committed files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acquisition/fungen.h"
#include "app/support/older_files.h"
#include "app/tavdoc.h"
#include "acquisition/hpfungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "acquisition/video.h"
#include "common/adc.h"
#include "common/array.h"
#include "common/band.h"
#include "common/bin_strm.h"
#include "common/fpoint.h"
#include "common/kestapp.h"
#include "common/units.h"
#include "common/window.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"
#include "platform/dde/dde.h"
#include "platform/devices/gpib.h"
#include "platform/system/clock.h"
#include "platform/system/settings.h"
#include "platform/ui/modal.h"
#include "simulator/board_files.h"
#include "simulator/geopartner.h"
#include "simulator/rig.h"
#include "simulator/sim_hp33120a.h"
#include "simulator/sim_lockin.h"
#include "simulator/sim_video.h"
#include "simulator/sim_vibrometer.h"
#include "simulator/station.h"
#include "resources/install.h"

namespace {

using Bytes = std::vector<u8>;

std::string gRoot;

Bytes prefixed(u8 selector, const Bytes& body) {
    Bytes b{selector};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

void put(const std::string& corpus, const std::string& name, const Bytes& bytes, bool withHalf = true) {
    const std::filesystem::path dir = std::filesystem::path(gRoot) / corpus;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (withHalf && bytes.size() > 2) {
        const Bytes half(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2 + 1));
        std::ofstream(dir / ("cut_" + name), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(half.data()), std::streamsize(half.size()));
    }
}

// What a writer puts into a file.
template <class F>
Bytes written(F&& write) {
    const std::string path = FuzzInput::folder() + "seed.bin";
    {
        CBinOStream out(path);
        write(out);
    }
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- settings store ----------------------------------------------------------------------

void storeSeeds() {
    put("store", "machine.reg", textBytes(sim::defaultMachineConfiguration()));
    const std::string path = FuzzInput::folder() + "written.reg";
    {
        plat::SettingsStore s(path);
        s.setInt("Software Settings", "EnableIntegrateB", 0);
        s.setString("Software Settings", "Tap_Han", "10");
        s.setString("AcqProperties\\General", "Name", "with \"quotes\", a \\ and\na line break");
        s.setFloat("Software Settings", "Max_Angle_Deflection_X", 20.0f);
    }
    std::ifstream in(path, std::ios::binary);
    put("store", "written.reg", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    put("store", "damaged_lines.reg",
        textBytes("[Good]\r\n\"A\"=dword:00000001\r\n\"B\"=dword:12g4\r\n[Unclosed\r\n\"C\"=\"open\r\n"
                  "\"D\"=hex:01,02\r\n[Good\\Sub]\r\n\"E\"=\"\\\"\\\\\\n\"\r\n"),
        false);
}

// The numbers the program reads from its settings: the station's own
// configuration, one written by the store, and numbers no reader can take.
void regValueSeeds() {
    put("regvalues", "machine.reg", textBytes(sim::defaultMachineConfiguration()));
    const std::string path = FuzzInput::folder() + "numbers.reg";
    {
        plat::SettingsStore s(path);
        s.setFloat("Software Settings", "Max_Angle_Deflection_X", 12.5f);
        s.setFloat("Software Settings", "Max_Angle_Deflection_Y", 0.0f);
        s.setInt(CFftWindow::kTaperSection, CFftWindow::kTaperEntry, 30);
        s.setInt("Palette", "Last", 2);
    }
    std::ifstream in(path, std::ios::binary);
    put("regvalues", "written.reg", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    put("regvalues", "not_numbers.reg",
        textBytes("[Software Settings]\r\n\"Max_Angle_Deflection_X\"=\"nan\"\r\n"
                  "\"Max_Angle_Deflection_Y\"=\"1e39\"\r\n\"X_Angle_Correction\"=\"-inf\"\r\n"
                  "[Window]\r\n\"Tap_Han\"=dword:ffffffff\r\n[Palette]\r\n\"Last\"=dword:7fffffff\r\n"),
        false);
}

// --- board files -------------------------------------------------------------------------

void boardFileSeeds() {
    put("boardfiles", "dsp_program", prefixed(0, sim::dspProgramImage()));
    put("boardfiles", "fir2", prefixed(1, sim::firCoefficientFile(2)));
    put("boardfiles", "xr_boot", prefixed(2, sim::xrBootImage()));
    put("boardfiles", "xr_library", prefixed(3, sim::xrLibraryImage()));
    const std::string ripple = sim::xrRippleText();
    put("boardfiles", "xr_ripple", prefixed(4, textBytes(ripple.substr(0, 400))), false);
    put("boardfiles", "xr_ripple_out_of_range", prefixed(4, textBytes("0.99 1.00 0.5 1.0")), false);
    put("boardfiles", "xr_ripple_not_numbers", prefixed(4, textBytes("0.99 nan 1.0")), false);
}

// --- the XR470's data words ---------------------------------------------------------------

// What the board's registers answer while a block of `count` samples per
// channel is read in chunks of `chunk` words (see boardwords_fuzz.cpp): per
// chunk the command port's flags, the status and the words. `waits` polls
// find the FIFO empty first; `endAfter` words into the block the board
// signals the block's end and gives the rest at once.
Bytes boardWords(bool twoChannels, u16 count, u8 chunk, int waits = 0, int endAfter = -1) {
    Bytes b{u8(twoChannels ? 1 : 0), u8(count & 0xFF), u8(count >> 8), chunk};
    int sample = 0;
    auto words = [&](int n) {
        for (int i = 0; i < n; ++i, ++sample) {
            // A sine of full scale: the peaks are the words' limits.
            const double v = std::sin(double(sample) * 0.7) * 32768.0;
            const i16 w = i16(std::clamp(std::lround(v), -32768L, 32767L));
            b.push_back(u8(u16(w) & 0xFF));
            b.push_back(u8(u16(w) >> 8));
        }
    };
    auto block = [&](int n) {
        for (int w = 0; w < waits; ++w) b.insert(b.end(), {0x00, 0x02});
        int done = 0;
        while (done < n) {
            if (endAfter >= 0 && done >= endAfter) {
                b.insert(b.end(), {0x08, 0x03});
                words(n - done);
                return;
            }
            const int k = std::min(n - done, int(chunk ? chunk : 1));
            b.insert(b.end(), {0x00, 0x00});
            words(k);
            done += k;
        }
    };
    block(2);   // the block's header
    if (twoChannels) block(count);
    block(count);
    return b;
}

void boardWordSeeds() {
    put("boardwords", "one_channel", boardWords(false, 16, 8));
    put("boardwords", "two_channels", boardWords(true, 16, 16));
    put("boardwords", "block_end", boardWords(false, 16, 4, 0, 4));
    put("boardwords", "fifo_empty_first", boardWords(true, 8, 8, 3));
}

// --- records -----------------------------------------------------------------------------

void recordSeeds() {
    CVideoImage video;
    video.m_ScanRect = {0.1f, 0.2f, 0.7f, 0.9f};
    video.m_Image.Create(8, 6);
    put("records", "video_image", prefixed(0, written([&](CBinOStream& out) { video.Save(out); })));
    put("records", "video_record", prefixed(1, written([&](CBinOStream& out) { video.WriteChunk(out); })));
    CFunGen generator;
    const CAdc settings;
    put("records", "generator",
        prefixed(2, written([&](CBinOStream& out) { generator.Save(CBinOStream(out), true, &settings); })));
    CLockInAmplifier lockIn;
    put("records", "lockin", prefixed(3, written([&](CBinOStream& out) { lockIn.Save(CBinOStream(out)); })));
    CVibController vib;
    put("records", "vibrometer", prefixed(4, written([&](CBinOStream& out) { vib.Save(CBinOStream(out)); })));
    CAdc adc;
    adc.m_nFrames = 2;
    adc.ValidateSettings();
    put("records", "board_settings", prefixed(5, written([&](CBinOStream& out) { adc.Save(CBinOStream(out)); })));
    CChannelCalib calib;
    put("records", "channel_calib", prefixed(6, written([&](CBinOStream& out) { calib.Save(CBinOStream(out)); })));
    CFftWindow window;
    window.SetType(CFftWindow::kTaperedHann, 512);
    put("records", "fft_window", prefixed(7, written([&](CBinOStream& out) { window.Save(CBinOStream(out)); })));
    // The previous generation's image header (34 bytes: the picture's size at
    // 4 and 8) and scan window in pixels, and its vibrometer record.
    Bytes header(34 + 16, 0);
    const i32 prev[] = {0, 320, 240, 0};
    std::memcpy(header.data(), prev, sizeof prev);
    const i32 window4[] = {10, 20, 300, 200};
    std::memcpy(header.data() + 34, window4, sizeof window4);
    put("records", "previous_video", prefixed(8, header));
    const i32 oldVib[] = {3, 1, 0, 2, 0, 0};
    Bytes vibBytes(sizeof oldVib);
    std::memcpy(vibBytes.data(), oldVib, sizeof oldVib);
    put("records", "previous_vibrometer", prefixed(9, vibBytes));
}

// --- point layouts, arrays, older forms ------------------------------------------------------

Bytes withCounts(u8 selector, i32 a, i32 b, const Bytes& body) {
    Bytes out{selector};
    out.resize(9);
    std::memcpy(out.data() + 1, &a, 4);
    std::memcpy(out.data() + 5, &b, 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void layoutSeeds() {
    CAdc adc;
    adc.m_nSamples = 256;
    adc.m_nFftLines = 100;
    adc.ValidateSettings();
    adc.AllocateDataArrays();
    adc.ComputeBlockLayout();
    put("layouts", "layouts_and_point", withCounts(0, 0, 0, written([&](CBinOStream& out) {
            adc.WriteTimeLayout(out);
            adc.WriteSpectrumLayout(out);
            const i32 base = out.GetPosition();
            adc.WritePointTime(out, base, 0);
            adc.WritePointSpectra(out, base + adc.m_nTimeBlockSize, 0);
        })));
    put("layouts", "blocks", withCounts(0, 0, 0, written([&](CBinOStream& out) {
            adc.WriteTimeBlock(out);
            adc.WriteSpectraBlock(out);
        })));
    CFloatArray floats;
    floats.SetSize(12);
    for (i32 i = 0; i < 12; ++i) floats[i] = 0.5f * float(i);
    put("layouts", "floats", withCounts(1, 12, 0, written([&](CBinOStream& out) { floats.Write(out); })));
    put("layouts", "count_beyond_data", withCounts(1, 0x7FFFFFF0, 0, written([&](CBinOStream& out) { floats.Write(out); })),
        false);
    CFPointArray points;
    points.SetSize(5);
    Bytes archive;
    points.Serialize(archive);
    put("layouts", "point_archive", withCounts(1, 0, 0, archive));
    Bytes grid(3 * 2 * 2 + 64, 0x11);
    put("layouts", "previous_grid", withCounts(2, 3, 2, grid));
    put("layouts", "previous_grid_negative", withCounts(2, -3, 2, grid), false);
}

// --- instrument replies ------------------------------------------------------------------------

// Records what a simulated instrument answers to each command.
class Recorder : public plat::GpibInstrument {
public:
    explicit Recorder(std::shared_ptr<plat::GpibInstrument> inner) : inner_(std::move(inner)) {}
    bool receive(std::span<const u8> bytes, bool end) override {
        replies.emplace_back();
        return inner_->receive(bytes, end);
    }
    bool talk(std::vector<u8>& reply) override {
        const size_t before = reply.size();
        const bool ok = inner_->talk(reply);
        if (ok && !replies.empty()) replies.back().append(reply.begin() + std::ptrdiff_t(before), reply.end());
        return ok;
    }
    u8 statusByte() override { return inner_->statusByte(); }
    Bytes joined(u8 selector) const {
        Bytes b{selector};
        for (size_t i = 0; i < replies.size(); ++i) {
            if (i) b.push_back(0);
            b.insert(b.end(), replies[i].begin(), replies[i].end());
        }
        return b;
    }
    std::vector<std::string> replies;

private:
    std::shared_ptr<plat::GpibInstrument> inner_;
};

template <class F>
void quietly(F&& f) {
    try {
        f();
    } catch (const plat::ErrorId&) {
    }
}

std::shared_ptr<Recorder> attachRecorded(const char* active, const char* section, int address,
                                         std::shared_ptr<plat::GpibInstrument> inner) {
    plat::GpibBus::instance().detachAll();
    plat::GpibBus::instance().setInterfacePresent(true);
    CKestApp::SetRegInt("Peripheral Hardware", active, 1, false);
    CKestApp::SetRegInt(section, "IEEE-Address", address, false);
    auto recorder = std::make_shared<Recorder>(std::move(inner));
    plat::GpibBus::instance().attach(address, recorder);
    return recorder;
}

void replySeeds() {
    plat::Clock::setVirtual(true);
    sim::setRig(std::make_unique<sim::Rig>());
    plat::ModalScript script;   // nothing is shown; boxes get their cancel answer
    {
        auto r = attachRecorded("Controller_Active", "VibController", 5, std::make_shared<sim::SimVibController>());
        CVibController vib;
        quietly([&] { vib.DiscoverRanges(); });
        quietly([&] {
            int level = 0, over = 0;
            vib.GetStatus(level, over);
        });
        put("replies", "vibrometer", r->joined(0), false);
    }
    {
        auto r = attachRecorded("LockIn_Active", "Lock In Amplifier", 6, std::make_shared<sim::SimLockIn>());
        CLockInAmplifier lockIn;
        quietly([&] { lockIn.Init(nullptr); });
        quietly([&] { lockIn.Measure(); });
        quietly([&] { lockIn.GetReferenceFrequency(); });
        put("replies", "lockin", r->joined(1), false);
    }
    {
        auto r = attachRecorded("Generator_Active", "Generator", 10, std::make_shared<sim::SimHp33120a>());
        CHPFunGen g;
        quietly([&] { g.Connect(); });
        quietly([&] { g.CheckError(); });
        put("replies", "generator", r->joined(2), false);
    }
    plat::GpibBus::instance().detachAll();
    sim::setRig(nullptr);
    plat::Clock::setVirtual(false);
    // Camera packets: acknowledgement, completion, an inquiry's answer, an error.
    put("replies", "camera_packets", prefixed(3, textBytes(std::string("\x90\x41\xFF\x90\x51\xFF\x90\x50\x02\xFF\x90\x60\x02\xFF", 14))),
        false);
    // The camera's answers to the focus-mode inquiry (auto, manual), for a
    // switch on and off; and an error packet instead.
    put("replies", "focus_auto_switch_off", prefixed(4, {0, 0x90, 0x50, 0x02, 0xFF}), false);
    put("replies", "focus_manual_switch_on", prefixed(4, {1, 0x90, 0x50, 0x03, 0xFF}), false);
    put("replies", "focus_error_answer", prefixed(4, {1, 0x90, 0x60, 0x02, 0xFF}), false);
}

// --- video capture, texts ------------------------------------------------------------------------

void captureSeeds() {
    sim::Rig rig;
    sim::SimVideo camera(sim::VideoOptions(), &rig);
    camera.openBoard();
    camera.setCaptureFormat(64, 48, 3);
    put("capture", "win_tv", prefixed(0, camera.captureDib(0, 0, 64, 48, 2, 0)));
    put("capture", "second_board", prefixed(1, camera.captureDib(0, 0, 32, 24, 2, 0)));
    // The temporary bitmap of a grey frame, of the size the harness asks for.
    const std::string bitmap = FuzzInput::folder() + "grey.bmp";
    camera.saveBitmap(bitmap, 0, 0, 64, 48, 2, 0);
    std::ifstream in(bitmap, std::ios::binary);
    put("capture", "grey_bitmap", prefixed(2, Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    // Frame sizes the first board states: its own, and the largest the
    // library's answer can hold (about 4 GB a frame), with the capture.
    const Bytes capture = camera.captureDib(0, 0, 64, 48, 2, 0);
    Bytes own{3, 66, 0, 48, 0};
    own.insert(own.end(), capture.begin(), capture.end());
    put("capture", "frame_size_own", own, false);
    Bytes largest{3, 0xFE, 0xFF, 0xFF, 0xFF};
    largest.insert(largest.end(), capture.begin(), capture.end());
    put("capture", "frame_size_largest", largest, false);
}

void textSeeds() {
    CBandDataArray bands(2, 1, 0, 0, 0, 2);
    bands.InsertBand(10.0f, 20.0f, 15.0f);
    bands.InsertBand(100.5f, 250.0f, 120.0f);
    put("text", "band_clipboard.txt", textBytes(bands.FormatClipboardText()), false);
    put("text", "band_table.txt", textBytes(bands.FormatTable(';')), false);
    put("text", "lines_crlf.txt", textBytes("first\r\nsecond\n\r\n\rlast without end"), false);
}

} // namespace

// --- older and previous-generation area files -------------------------------------

// Written by the layouts' own test writers (tests/app/support/older_files).
Bytes olderAreaFile(const OlderAreaFile& f) { return WriteOlderAreaFile(FuzzInput::folder() + "seed.arz", f); }

void olderAreaSeeds() {
    put("olderarea", "two_channels.arz", olderAreaFile(OlderAreaFile{}));
    OlderAreaFile one;
    one.twoChannels = false;
    one.averageMode = 0;
    one.bandCentres = {10.0f, 25.0f, 35.0f};
    one.status = [](i32 i) { return i % 4 == 1 ? u16(0) : i % 4 == 2 ? u16(0x25) : u16(0x11); };
    put("olderarea", "one_channel.arz", olderAreaFile(one));
    OlderAreaFile pastEnd;
    pastEnd.bandsPastEnd = true;
    put("olderarea", "bands_past_end.arz", olderAreaFile(pastEnd), false);
    OlderAreaFile count0;
    count0.averageCount = 0;
    count0.frameRms = false;
    put("olderarea", "average_count_0.arz", olderAreaFile(count0), false);
    OlderAreaFile lockIn;
    lockIn.lockIn = true;
    put("olderarea", "lock_in.arz", olderAreaFile(lockIn), false);
    // A file the program has completed (0x501, current band chunks).
    {
        olderAreaFile(OlderAreaFile{});
        plat::ModalScript script;
        CTavDoc doc;
        doc.OnOpenDocument(FuzzInput::folder() + "seed.arz");
    }
    std::ifstream in(FuzzInput::folder() + "seed.arz", std::ios::binary);
    put("olderarea", "completed.arz", Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    Bytes bad = olderAreaFile(OlderAreaFile{});
    std::memset(&bad[0x48 + 4 * 6], 0xFF, 4);   // grid offset past the end
    put("olderarea", "bad_grid_offset.arz", bad, false);
    OlderAreaFile farEdge;   // a band edge that no line conversion holds
    farEdge.bandCentres = {20.0f, -4e37f};
    put("olderarea", "band_edge_far_below.arz", olderAreaFile(farEdge), false);
}

// --- DDE link ----------------------------------------------------------------------------

// A wire frame of the transport (kinds: 1 register, 2 connect, 4 execute,
// 5 request, 6 poke, 8 disconnect).
Bytes frame(u8 kind, u32 seq, const std::string& s1, const std::string& s2, std::optional<Bytes> data = std::nullopt) {
    plat::dde::Frame f;
    f.kind = kind;
    f.seq = seq;
    f.s1 = s1;
    f.s2 = s2;
    f.format = plat::dde::kCfText;
    f.data = std::move(data);
    return plat::dde::encodeFrame(f);
}

void ddeSeeds() {
    // A peer's session with the link's service: connect, both items, the
    // partner's notices, a poke, a registration and the end.
    Bytes session;
    const auto add = [&](const Bytes& b) { session.insert(session.end(), b.begin(), b.end()); };
    add(frame(2, 1, "TAV_SERVICE", "TAV_TOPIC"));
    add(frame(5, 2, "", "I_ACQ_TAVINFO"));
    add(frame(5, 3, "", "I_ACQ_SNAP"));
    for (const char* notice : {"ACQ_READY3D", "ACQ_SETCAM", "ACQ_ERROR"})
        add(frame(4, 4, "", "", textBytes(std::string(notice) + '\0')));
    add(frame(6, 5, "", "I_ACQ_SNAP", textBytes("poke")));
    add(frame(1, 0, "GEM_SERVICE", "GEM_SERVICE@1.1"));
    add(frame(8, 0, "", ""));
    put("dde", "peer_session", prefixed(1, session));
    // The simulated partner's records, as the partner answers the link.
    const CGeoPartner partner{CGeoPartner::Settings()};
    put("dde", "partner_info", prefixed(2, partner.InfoRecord()));
    put("dde", "partner_geometry", prefixed(2, partner.GeometryData()));
}

// The partner's 3-D coordinates file: the simulated partner's, and one with a
// record for the pixel of every point of the uff harness's 4 x 3 grid (the
// last one's coordinates not numbers).
void uffSeeds() {
    const CGeoPartner partner{CGeoPartner::Settings()};
    put("uff", "partner_geometry", partner.GeometryData());
    Bytes file(512, 0);
    file[10] = 18;
    CVideoImage image;
    const int size[2] = {4, 3};
    for (int i = 0; i < 12; ++i) {
        const int index[2] = {i % 4, i / 4};
        float uv[2];
        image.GridPointToImagePoint(index, size, uv);
        const u16 pixel[2] = {u16(i32(768.0f * uv[0] + 0.5f)), u16(i32(576.0f * uv[1] + 0.5f))};
        const float mm[3] = {float(i) * 10.0f, 20.0f, i == 11 ? NAN : -5.0f};
        const size_t at = file.size();
        file.resize(at + 18);
        std::memcpy(&file[at], mm, 12);
        std::memcpy(&file[at + 12], pixel, 4);
    }
    put("uff", "grid_geometry", file);
}

Bytes prevAreaFile(const PrevAreaFile& f) { return WritePrevAreaFile(FuzzInput::folder() + "seed.fld", f); }

void prevAreaSeeds() {
    for (u32 version : {0x100u, 0x101u, 0x200u, 0x210u}) {
        PrevAreaFile f;
        f.version = version;
        f.samples = 512;
        put("prevarea", "version_" + std::to_string(version) + ".fld", prevAreaFile(f), version == 0x210u);
    }
    PrevAreaFile one;
    one.channels = 1;
    one.samples = 256;
    one.settingsBlocks = false;
    one.status = [](i32 i) { return i == 0 ? u8(0) : i == 3 ? u8(0x15) : u8(0x11); };
    put("prevarea", "one_channel.fld", prevAreaFile(one), false);
    PrevAreaFile full;
    full.samples = 512;
    full.fullSpectra = true;
    full.withoutSpectrum = [](i32 i) { return i == 2; };
    put("prevarea", "full_spectra.fld", prevAreaFile(full));
    PrevAreaFile tooMany;
    tooMany.samples = 512;
    tooMany.storedBandCount = 40;
    put("prevarea", "bad_band_count.fld", prevAreaFile(tooMany), false);
}

int main(int argc, char** argv) {
    res::InstallProgramResources();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    gRoot = argv[1];
    FuzzInput::folder();   // settings and temporary files stay in a private folder
    storeSeeds();
    regValueSeeds();
    boardFileSeeds();
    boardWordSeeds();
    recordSeeds();
    layoutSeeds();
    replySeeds();
    captureSeeds();
    textSeeds();
    olderAreaSeeds();
    prevAreaSeeds();
    ddeSeeds();
    uffSeeds();
    return 0;
}
