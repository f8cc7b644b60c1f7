// The instrument and board records of settings and scan files on arbitrary
// bytes. The first input byte chooses the reader, the rest is the record:
//   0: video image (10010) with its picture   1: video image record alone
//   2: generator (10009), with and without the "available" field
//   3: lock-in amplifier (10007)   4: vibrometer controller (10004)
//   5: board settings (10005, then configured)   6: channel calibration (10006)
//   7: FFT window   8: previous-generation video header and scan window
//   9: previous-generation vibrometer record (file versions 0 to 2)
// A damaged record throws a string id. The readers of whole records (video
// image, generator, lock-in, vibrometer, board settings) change nothing
// then: the object saves the same bytes as before. The nested ones
// (calibration, window) are put back by the settings record that holds them.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "acquisition/adcboard.h"
#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "acquisition/video.h"
#include "common/adc.h"
#include "common/bin_strm.h"
#include "common/units.h"
#include "common/window.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads `path` into `object`. A reader that promises to keep the object on
// an error (`keeps`) must leave it saving as before; what was read can always
// be written again.
template <class T, class Save, class Load>
void readRecord(T& object, const std::string& path, Save save, Load load, bool keeps = true) {
    const std::string before = FuzzInput::folder() + "before.bin", after = FuzzInput::folder() + "after.bin";
    {
        CBinOStream out(before);
        save(object, out);
    }
    try {
        CBinIStream in(path);
        load(object, in);
    } catch (const plat::ErrorId&) {
        {
            CBinOStream out(after);
            save(object, out);
        }
        if (keeps) fuzzRequire(bytesOf(before) == bytesOf(after));
        return;
    }
    // What was read can be written again.
    CBinOStream out(after);
    save(object, out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const FuzzInput input(data + 1, size - 1);
    const std::string& path = input.path();
    switch (data[0] % 10) {
    case 0:
        ignoringErrors([&] {
            CVideoImage v;
            CBinIStream in(path);
            v.Load(in);
        });
        break;
    case 1: {
        CVideoImage v;
        readRecord(v, path, [](CVideoImage& o, CBinOStream& out) { o.WriteChunk(out); },
                    [](CVideoImage& o, CBinIStream& in) { o.ReadChunk(in); });
        break;
    }
    case 2:
        for (bool withAvailable : {false, true}) {
            CFunGen g;
            const CAdc settings;   // the acquisition record the generator's goes with
            readRecord(g, path,
                        [&](CFunGen& o, CBinOStream& out) { o.Save(CBinOStream(out), withAvailable, &settings); },
                        [&](CFunGen& o, CBinIStream& in) { o.Load(CBinIStream(in), withAvailable, &settings); });
        }
        break;
    case 3: {
        CLockInAmplifier l;
        readRecord(l, path, [](CLockInAmplifier& o, CBinOStream& out) { o.Save(CBinOStream(out)); },
                    [](CLockInAmplifier& o, CBinIStream& in) { o.Load(CBinIStream(in)); });
        break;
    }
    case 4: {
        CVibController c;
        readRecord(c, path, [](CVibController& o, CBinOStream& out) { o.Save(CBinOStream(out)); },
                    [](CVibController& o, CBinIStream& in) { o.Load(CBinIStream(in)); });
        break;
    }
    case 5: {
        CAdcBoard b;
        readRecord(b, path, [](CAdcBoard& o, CBinOStream& out) { o.Save(CBinOStream(out)); },
                   [](CAdcBoard& o, CBinIStream& in) { o.LoadSettings(CBinIStream(in)); });
        b.ValidateSettings();
        b.AllocateDataArrays();
        break;
    }
    case 6: {
        CChannelCalib c;
        readRecord(c, path, [](CChannelCalib& o, CBinOStream& out) { o.Save(CBinOStream(out)); },
                    [](CChannelCalib& o, CBinIStream& in) { o.Load(CBinIStream(in)); }, false);
        break;
    }
    case 7: {
        CFftWindow w;
        readRecord(w, path, [](CFftWindow& o, CBinOStream& out) { o.Save(CBinOStream(out)); },
                    [](CFftWindow& o, CBinIStream& in) { o.Load(CBinIStream(in)); }, false);
        break;
    }
    case 8:
        ignoringErrors([&] {
            CVideoImage v;
            CBinIStream in(path);
            v.ReadPrevHeader(in);
            v.ReadPrevRectangle(in);
        });
        break;
    default:
        for (int version = 0; version <= 2; ++version)
            ignoringErrors([&] {
                CVibController c;
                CBinIStream in(path);
                c.ReadOldRecord(in, version);
            });
        break;
    }
    return 0;
}
