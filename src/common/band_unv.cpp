// Universal-file dataset 55 (data at nodes) of the band values: one dataset per
// band and frame, the band written as a mode whose shape lives on the nodes of
// the same export. Lines end with CR LF; numbers are C-locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "common/band.h"

namespace {

constexpr const char* kEol = "\r\n";
// The modal-mass field is the peak frequency times this factor. It is not
// 2 pi; files exchanged with other programs carry exactly this value.
constexpr f32 kModalMassFactor = 6.2031f;

std::string intField(i64 v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

// Peak frequency rounded to whole hertz (plus 0.5, truncated); a value that
// fits no integer (a damaged file) is written as 0.
i64 roundedHz(f32 peak) {
    const double v = static_cast<double>(peak) + 0.5;
    if (!(v > -9.2e18 && v < 9.2e18)) return 0;
    return static_cast<i64>(v);
}

} // namespace

char* PutUnvFloat(char* at, f32 value) {
    char digits[32];
    const auto r =
        std::to_chars(digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::scientific, 5);
    const size_t n = static_cast<size_t>(r.ptr - digits);
    // inf and nan have no exponent; the C library writes them as "inf", "nan".
    const size_t pad = n < 13 ? 13 - n : 0;
    std::memset(at, ' ', pad);
    std::memcpy(at + pad, digits, n);
    return at + pad + n;
}

std::string FormatUnvFloat(f32 value) {
    char buf[32];
    return std::string(buf, PutUnvFloat(buf, value));
}

std::ostream& WriteUnvFloat(std::ostream& out, f32 value) {
    out << FormatUnvFloat(value);
    return out;
}

void CBandFrameData::WriteUnvNodes(std::ostream& out, i32 direction, const std::vector<u16>& nodeFlags) const {
    const i32 n = std::min<i32>(points_, static_cast<i32>(nodeFlags.size()));
    for (i32 i = 0; i < n; ++i) {
        if (!(nodeFlags[static_cast<size_t>(i)] & 0x1)) continue;
        f32 re = 0, im = 0;
        if (hasSpectrumB_ && i < spectrumB_.GetSize()) {
            const CPolarComplex& v = spectrumB_[i];
            re = v.GetMagnitude() * v.GetPhase().Cos();
            im = v.GetMagnitude() * v.GetPhase().Sin();
        } else if (hasMagnitudeB_ && i < magnitudeB_.GetSize()) {
            // A band array reduced to magnitudes has no phases: the node value
            // is the magnitude, real.
            re = magnitudeB_[i];
        }
        out << intField(i + 1, 10) << kEol;
        for (i32 axis = 0; axis < 3; ++axis) {
            const bool mine = axis == direction;
            out << FormatUnvFloat(mine ? re : 0.0f) << FormatUnvFloat(mine ? im : 0.0f);
        }
        out << kEol;
    }
}

void CBandDataArray::WriteUnvDatasets(const std::vector<std::ostream*>& frameFiles, i32 direction,
                                      const std::vector<u16>& nodeFlags) const {
    const i32 files = static_cast<i32>(frameFiles.size());
    // A frame file without a frame slot in the records has nothing to hold.
    const i32 frames = std::min(files, framesPerBand_);
    for (i32 f = 0; f < frames; ++f) {
        std::ostream& out = *frameFiles[static_cast<size_t>(f)];
        for (i32 b = 0; b < GetBandCount(); ++b) {
            const CBandFrameData& r = Record(b, f);
            out << intField(-1, 6) << kEol;
            out << intField(55, 6) << kEol;
            out << "Frequency band: " << roundedHz(r.GetPeak()) << "Hz" << kEol;
            if (framesPerBand_ == 1)
                out << "NONE" << kEol;
            else if (f == files - 1)
                out << "Average Frame" << kEol;
            else
                out << "Frame_" << (f + 1) << kEol;
            out << "NONE" << kEol;
            out << "NONE" << kEol;
            for (int v : {1, 3, 12, 13}) out << intField(v, 10);
            out << kEol;
            for (int v : {1, 2, 2, 11, 5, 3}) out << intField(v, 10);
            out << kEol;
            for (i64 v : {i64(2), i64(4), i64(0), i64(b) + 1}) out << intField(v, 10);
            out << kEol;
            out << FormatUnvFloat(r.GetPeak()) << FormatUnvFloat(r.GetPeak() * kModalMassFactor)
                << FormatUnvFloat(0.0f) << FormatUnvFloat(0.0f) << kEol;
            r.WriteUnvNodes(out, direction, nodeFlags);
            out << intField(-1, 6) << kEol;
        }
    }
}
