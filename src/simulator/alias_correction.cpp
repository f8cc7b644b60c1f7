#include "simulator/alias_correction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int M = AliasCorrection::kHalfLength;
constexpr int kFitPoints = 128;   // frequencies of the fit, from 0 to the top of the band
// Keeps the fit's solution small where the band leaves it free (just below
// half the sample rate), without moving it in the band.
constexpr double kRidge = 1e-9;

// coth(x) - 1/x; the series where the difference would cancel.
std::complex<double> cothLessInverse(std::complex<double> x) {
    if (std::abs(x) < 0.05) {
        const std::complex<double> x2 = x * x;
        return x * (1.0 / 3.0 - x2 * (1.0 / 45.0 - x2 * (2.0 / 945.0)));
    }
    const std::complex<double> e = std::exp(-2.0 * x);   // |e| < 1: Re x > 0 for a damped pole
    return (1.0 + e) / (1.0 - e) - 1.0 / x;
}

// a / b without the library's guards against overflow, which values of this
// size never need.
std::complex<double> quotient(std::complex<double> a, std::complex<double> b) {
    const double d = b.real() * b.real() + b.imag() * b.imag();
    return {(a.real() * b.real() + a.imag() * b.imag()) / d, (a.imag() * b.real() - a.real() * b.imag()) / d};
}

// Solves the symmetric positive definite system a x = b (n x n, row-major) in place.
void solveSpd(std::vector<double>& a, std::vector<double>& b, int n) {
    for (int k = 0; k < n; ++k) {
        double d = a[size_t(k * n + k)];
        for (int j = 0; j < k; ++j) d -= a[size_t(k * n + j)] * a[size_t(k * n + j)];
        d = std::sqrt(d);
        a[size_t(k * n + k)] = d;
        for (int i = k + 1; i < n; ++i) {
            double s = a[size_t(i * n + k)];
            for (int j = 0; j < k; ++j) s -= a[size_t(i * n + j)] * a[size_t(k * n + j)];
            a[size_t(i * n + k)] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b[size_t(i)];
        for (int j = 0; j < i; ++j) s -= a[size_t(i * n + j)] * b[size_t(j)];
        b[size_t(i)] = s / a[size_t(i * n + i)];
    }
    for (int i = n; i-- > 0;) {
        double s = b[size_t(i)];
        for (int j = i + 1; j < n; ++j) s -= a[size_t(j * n + i)] * b[size_t(j)];
        b[size_t(i)] = s / a[size_t(i * n + i)];
    }
}

// The least-squares operator of one basis over the fit's frequencies: rows
// of kFitPoints weights per unknown. The basis depends on w T only, so one
// operator serves every sample rate.
struct Fit {
    std::vector<double> cosine;   // M + 1 rows: s_0 + 2 sum s_k cos(k w T) = Re
    std::vector<double> sine;     // M rows: -2 sum a_k sin(k w T) = Im
};

std::vector<double> leastSquares(int unknowns, double (*basis)(int, double)) {
    const int G = kFitPoints;
    std::vector<double> b(size_t(unknowns * G));
    for (int k = 0; k < unknowns; ++k)
        for (int g = 0; g < G; ++g) b[size_t(k * G + g)] = basis(k, 2.0 * kPi * AliasCorrection::kFitBand * g / (G - 1));
    std::vector<double> gram(size_t(unknowns * unknowns), 0.0);
    double trace = 0;
    for (int i = 0; i < unknowns; ++i)
        for (int j = 0; j < unknowns; ++j) {
            double s = 0;
            for (int g = 0; g < G; ++g) s += b[size_t(i * G + g)] * b[size_t(j * G + g)];
            gram[size_t(i * unknowns + j)] = s;
            if (i == j) trace += s;
        }
    for (int i = 0; i < unknowns; ++i) gram[size_t(i * unknowns + i)] += kRidge * trace / unknowns;
    // Column g of the operator: (B B^T + ridge)^-1 B e_g.
    std::vector<double> op(size_t(unknowns * G));
    for (int g = 0; g < G; ++g) {
        std::vector<double> a = gram;
        std::vector<double> col(static_cast<size_t>(unknowns));
        for (int k = 0; k < unknowns; ++k) col[size_t(k)] = b[size_t(k * G + g)];
        solveSpd(a, col, unknowns);
        for (int k = 0; k < unknowns; ++k) op[size_t(k * G + g)] = col[size_t(k)];
    }
    return op;
}

const Fit& fit() {
    static const Fit f{
        leastSquares(M + 1, [](int k, double wT) { return k == 0 ? 1.0 : 2.0 * std::cos(k * wT); }),
        leastSquares(M, [](int k, double wT) { return -2.0 * std::sin((k + 1) * wT); }),
    };
    return f;
}

} // namespace

std::complex<double> AliasCorrection::missing(std::complex<double> pole, std::complex<double> rho, double T, double w) {
    // The sampled pole's images: (T rho / 2)(coth(x) - 1/x), x = (jw - p) T / 2.
    return -0.5 * T * rho * cothLessInverse((std::complex<double>(0.0, w) - pole) * (0.5 * T));
}

AliasCorrection::AliasCorrection(const std::vector<std::complex<double>>& poles,
                                 const std::vector<std::complex<double>>& residues, size_t count, double T)
    : T_(T), perMode_(count * kTaps, 0.0) {
    const Fit& f = fit();
    const int G = kFitPoints;
    // A response t(w) is the FIR a + j b of two real ones: a fits its part
    // (t(w) + conj t(-w)) / 2, b its part (t(w) - conj t(-w)) / 2j, both
    // conjugate-symmetric, so each is fitted on w >= 0 alone: its real part
    // by the cosines, its imaginary part by the sines.
    std::vector<std::complex<double>> even(G), odd(G);
    const auto fitReal = [&](const std::vector<std::complex<double>>& x, std::complex<double>* d, std::complex<double> unit) {
        for (int k = 0; k <= M; ++k) {
            double s = 0;
            for (int g = 0; g < G; ++g) s += f.cosine[size_t(k * G + g)] * x[size_t(g)].real();
            d[k] += unit * s;
            if (k > 0) d[-k] += unit * s;
        }
        for (int k = 1; k <= M; ++k) {
            double a = 0;
            for (int g = 0; g < G; ++g) a += f.sine[size_t((k - 1) * G + g)] * x[size_t(g)].imag();
            d[k] += unit * a;
            d[-k] -= unit * a;
        }
    };
    // The fit's frequencies as turns of the sample: e^(-j w T) at each.
    static const std::vector<std::complex<double>> turns = [] {
        std::vector<std::complex<double>> t(static_cast<size_t>(kFitPoints));
        for (int g = 0; g < kFitPoints; ++g) t[size_t(g)] = std::polar(1.0, -2.0 * kPi * kFitBand * g / (kFitPoints - 1));
        return t;
    }();
    for (size_t i = 0; i < count; ++i) {
        // missing() at w and -w, with e^(-2x) = e^(pT) e^(-+j w T): one
        // exponential per mode.
        const std::complex<double> E = std::exp(poles[i] * T), scale = -0.5 * T * residues[i];
        const auto images = [&](double w, std::complex<double> turn) {
            const std::complex<double> x = (std::complex<double>(0.0, w) - poles[i]) * (0.5 * T);
            if (std::norm(x) < 0.05 * 0.05) return scale * cothLessInverse(x);
            return scale * (quotient(1.0 + E * turn, 1.0 - E * turn) - quotient(1.0, x));
        };
        for (int g = 0; g < G; ++g) {
            const double w = 2.0 * kPi * kFitBand * g / (G - 1) / T;
            const std::complex<double> up = images(w, turns[size_t(g)]);
            const std::complex<double> down = std::conj(images(-w, std::conj(turns[size_t(g)])));
            even[size_t(g)] = 0.5 * (up + down);
            odd[size_t(g)] = (up - down) / std::complex<double>(0.0, 2.0);
        }
        std::complex<double>* d = perMode_.data() + i * kTaps + M;   // d[k], k = -M .. M
        fitReal(even, d, 1.0);
        fitReal(odd, d, std::complex<double>(0.0, 1.0));
    }
}

std::vector<double> AliasCorrection::at(const std::vector<double>& shapes) const {
    std::vector<double> fir(kTaps, 0.0);
    const size_t n = std::min(shapes.size(), modes());
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < kTaps; ++k) fir[size_t(k)] += 2.0 * shapes[i] * perMode_[i * kTaps + size_t(k)].real();
    return fir;
}

std::complex<double> AliasCorrection::stateDifference(size_t i, const double* f) const {
    const std::complex<double>* d = perMode_.data() + i * kTaps + M;
    std::complex<double> sum = 0.0;
    for (int k = -M; k <= M; ++k) sum += d[k] * f[-k];
    return sum;
}

} // namespace sim
