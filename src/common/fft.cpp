#include "common/fft.h"

#include <cmath>

#include "common/array.h"

// The butterfly loops vectorise; on x86-64 they are also built for AVX2 and
// picked at load time. Every lane does the same IEEE operations (no
// contraction), so both builds give the same results.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define TAV_FFT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TAV_FFT_CLONES
#endif

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

// Complex points of the largest power-of-two transform.
constexpr i32 kMaxPoints = CFft::kMaxSize / 2;
constexpr int kMaxPointBits = 13;
static_assert((1 << kMaxPointBits) == kMaxPoints);

// Twiddle factors and bit reversal, shared by every transform size.
// w[h + j] = exp(-i pi j / h) for every power of two h up to kMaxPoints and
// 0 <= j < h: the stage of half-size h uses w[h .. 2h-1], and the split step
// of n = 2m real samples uses w[m + k] = exp(-2 pi i k / n).
struct Tables {
    std::vector<float> wr;
    std::vector<float> wi;
    std::vector<u16> reverse;   // bit reversal over kMaxPointBits bits

    Tables() : wr(2 * size_t(kMaxPoints)), wi(2 * size_t(kMaxPoints)), reverse(size_t(kMaxPoints)) {
        for (i32 h = 1; h <= kMaxPoints; h *= 2) {
            for (i32 j = 0; j < h; ++j) {
                const double phi = kPi * j / h;
                wr[size_t(h + j)] = static_cast<float>(std::cos(phi));
                wi[size_t(h + j)] = static_cast<float>(-std::sin(phi));
            }
        }
        for (i32 i = 0; i < kMaxPoints; ++i) {
            u32 r = 0;
            for (int b = 0; b < kMaxPointBits; ++b)
                r |= ((u32(i) >> b) & 1u) << (kMaxPointBits - 1 - b);
            reverse[size_t(i)] = static_cast<u16>(r);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

int Log2(i32 m) {
    int b = 0;
    while ((i32(1) << b) < m) ++b;
    return b;
}

// Two radix-2 stages at once (half-sizes h and 2h) over one block of 4h
// points: four quarter rows r0..r3 / i0..i3 of h points each.
inline void Radix4Block(float* __restrict r0, float* __restrict r1, float* __restrict r2, float* __restrict r3,
                        float* __restrict i0, float* __restrict i1, float* __restrict i2, float* __restrict i3,
                        const float* __restrict w1r, const float* __restrict w1i, const float* __restrict w2r,
                        const float* __restrict w2i, i32 h) {
    for (i32 j = 0; j < h; ++j) {
        // stage h: (r0, r1) and (r2, r3) with w1
        const float ar = w1r[j] * r1[j] - w1i[j] * i1[j];
        const float ai = w1r[j] * i1[j] + w1i[j] * r1[j];
        const float b0r = r0[j] + ar, b0i = i0[j] + ai;
        const float b1r = r0[j] - ar, b1i = i0[j] - ai;
        const float cr = w1r[j] * r3[j] - w1i[j] * i3[j];
        const float ci = w1r[j] * i3[j] + w1i[j] * r3[j];
        const float b2r = r2[j] + cr, b2i = i2[j] + ci;
        const float b3r = r2[j] - cr, b3i = i2[j] - ci;
        // stage 2h: (b0, b2) with w2, (b1, b3) with w2 x (-i)
        const float dr = w2r[j] * b2r - w2i[j] * b2i;
        const float di = w2r[j] * b2i + w2i[j] * b2r;
        const float er = w2r[j] * b3r - w2i[j] * b3i;
        const float ei = w2r[j] * b3i + w2i[j] * b3r;
        r0[j] = b0r + dr;
        i0[j] = b0i + di;
        r2[j] = b0r - dr;
        i2[j] = b0i - di;
        // (er + i ei) x (-i) = ei - i er
        r1[j] = b1r + ei;
        i1[j] = b1i - er;
        r3[j] = b1r - ei;
        i3[j] = b1i + er;
    }
}

inline void Radix2Block(float* __restrict r0, float* __restrict r1, float* __restrict i0, float* __restrict i1,
                        const float* __restrict wr, const float* __restrict wi, i32 h) {
    for (i32 j = 0; j < h; ++j) {
        const float tr = wr[j] * r1[j] - wi[j] * i1[j];
        const float ti = wr[j] * i1[j] + wi[j] * r1[j];
        r1[j] = r0[j] - tr;
        i1[j] = i0[j] - ti;
        r0[j] += tr;
        i0[j] += ti;
    }
}

// The stages from half-size 4 on, over m points (the stages of half-size 1
// and 2 run while the points are gathered).
TAV_FFT_CLONES void ComplexStages(float* re, float* im, i32 m, const float* wr, const float* wi) {
    i32 h = 4;
    for (; 4 * h <= m; h *= 4) {
        for (i32 s = 0; s < m; s += 4 * h) {
            Radix4Block(re + s, re + s + h, re + s + 2 * h, re + s + 3 * h, im + s, im + s + h, im + s + 2 * h,
                        im + s + 3 * h, wr + h, wi + h, wr + 2 * h, wi + 2 * h, h);
        }
    }
    if (h < m) {
        for (i32 s = 0; s < m; s += 2 * h)
            Radix2Block(re + s, re + s + h, im + s, im + s + h, wr + h, wi + h, h);
    }
}

// Z = the m-point spectrum of z[p] = x[2p] + i x[2p+1] (m = n/2). With
// E[k] = (Z[k] + conj Z[m-k]) / 2, O[k] = (Z[k] - conj Z[m-k]) / 2i and
// W = exp(-2 pi i k / n): X[k] = E + W O and X[m-k] = conj(E - W O), written
// scaled into the halfcomplex layout.
TAV_FFT_CLONES void SplitStep(float* __restrict out, const float* __restrict re, const float* __restrict im, i32 n,
                              float scale, const float* __restrict twr, const float* __restrict twi) {
    const i32 m = n / 2;
    const float* __restrict wr = twr + m;
    const float* __restrict wi = twi + m;
    out[0] = (re[0] + im[0]) * scale;
    out[m] = (re[0] - im[0]) * scale;
    for (i32 k = 1; k <= m / 2; ++k) {
        const float zr = re[k], zi = im[k];
        const float yr = re[m - k], yi = im[m - k];
        const float er = 0.5f * (zr + yr), ei = 0.5f * (zi - yi);
        const float or_ = 0.5f * (zi + yi), oi = -0.5f * (zr - yr);
        const float br = wr[k] * or_ - wi[k] * oi;
        const float bi = wr[k] * oi + wi[k] * or_;
        out[k] = (er + br) * scale;
        out[n - k] = (ei + bi) * scale;
        out[m - k] = (er - br) * scale;
        out[m + k] = (bi - ei) * scale;
    }
}

} // namespace

int CFft::IsNotPowerOfTwo(i32 n) {
    while (n >= 2) {
        if (n & 1) return 1;
        n /= 2;
    }
    return 0;
}

int CFft::Transform(CFloatArray& data, i32 count, int inverse) {
    return Transform(data.GetData(), data.GetSize(), count, inverse);
}

int CFft::Transform(float* data, i32 n, i32 count, int /*inverse*/) {
    m_n = n;
    if (!data || n < kMinSize || n > kMaxSize) return 0;
    m_bNotPowerOfTwo = IsNotPowerOfTwo(n);
    const i32 realSamples = count > 0 ? count : n;
    const float scale = static_cast<float>(2.0 / realSamples);
    if (m_bNotPowerOfTwo)
        ForwardDft(data, n, scale);
    else
        RealFft(data, n, scale);
    return 1;
}

void CFft::RealFft(float* data, i32 n, float scale) {
    const i32 m = n / 2;
    if (m_re.size() < size_t(m)) {
        m_re.resize(size_t(m));
        m_im.resize(size_t(m));
    }
    const Tables& t = tables();
    float* __restrict re = m_re.data();
    float* __restrict im = m_im.data();

    // Complex point p is (x[2p], x[2p+1]). Gather the points in bit-reversed
    // order and run the first two stages (twiddles 1 and -i) on the way.
    const int shift = kMaxPointBits - Log2(m);
    const u16* rev = t.reverse.data();
    for (i32 s = 0; s < m; s += 4) {
        const i32 p0 = rev[s] >> shift, p1 = rev[s + 1] >> shift;
        const i32 p2 = rev[s + 2] >> shift, p3 = rev[s + 3] >> shift;
        const float a0r = data[2 * p0], a0i = data[2 * p0 + 1];
        const float a1r = data[2 * p1], a1i = data[2 * p1 + 1];
        const float a2r = data[2 * p2], a2i = data[2 * p2 + 1];
        const float a3r = data[2 * p3], a3i = data[2 * p3 + 1];
        const float b0r = a0r + a1r, b0i = a0i + a1i;
        const float b1r = a0r - a1r, b1i = a0i - a1i;
        const float b2r = a2r + a3r, b2i = a2i + a3i;
        const float b3r = a2r - a3r, b3i = a2i - a3i;
        re[s] = b0r + b2r;
        im[s] = b0i + b2i;
        re[s + 2] = b0r - b2r;
        im[s + 2] = b0i - b2i;
        // b3 x (-i) = b3i - i b3r
        re[s + 1] = b1r + b3i;
        im[s + 1] = b1i - b3r;
        re[s + 3] = b1r - b3i;
        im[s + 3] = b1i + b3r;
    }
    ComplexFft(m);
    UnpackSpectrum(data, n, scale);
}

void CFft::ComplexFft(i32 m) {
    const Tables& t = tables();
    ComplexStages(m_re.data(), m_im.data(), m, t.wr.data(), t.wi.data());
}

void CFft::UnpackSpectrum(float* data, i32 n, float scale) {
    const Tables& t = tables();
    SplitStep(data, m_re.data(), m_im.data(), n, scale, t.wr.data(), t.wi.data());
}

void CFft::ForwardDft(float* data, i32 n, float scale) {
    if (m_dftSize != n) {
        m_dftCos.resize(size_t(n));
        m_dftSin.resize(size_t(n));
        for (i32 i = 0; i < n; ++i) {
            m_dftCos[size_t(i)] = std::cos(2.0 * kPi * i / n);
            m_dftSin[size_t(i)] = std::sin(2.0 * kPi * i / n);
        }
        m_dftSize = n;
    }
    const i32 lines = n / 2 + 1;
    m_dftRe.resize(size_t(lines));
    m_dftIm.resize(size_t(lines));
    for (i32 k = 0; k < lines; ++k) {
        double sr = 0.0, si = 0.0;
        i32 index = 0;   // (j k) mod n
        for (i32 j = 0; j < n; ++j) {
            sr += data[j] * m_dftCos[size_t(index)];
            si -= data[j] * m_dftSin[size_t(index)];
            index += k;
            if (index >= n) index -= n;
        }
        m_dftRe[size_t(k)] = sr;
        m_dftIm[size_t(k)] = si;
    }
    data[0] = static_cast<float>(m_dftRe[0]) * scale;
    for (i32 k = 1; 2 * k < n; ++k) {
        data[k] = static_cast<float>(m_dftRe[size_t(k)]) * scale;
        data[n - k] = static_cast<float>(m_dftIm[size_t(k)]) * scale;
    }
    if (n % 2 == 0) data[n / 2] = static_cast<float>(m_dftRe[size_t(n / 2)]) * scale;
}
