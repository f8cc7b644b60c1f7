#pragma once
// The modal assurance criterion of a measured complex shape against a real
// (model) one: 1 for the same shape at any scale and phase, 0 for orthogonal
// shapes. Shared by the band-evaluation and end-to-end tests.
#include <complex>
#include <vector>

inline double ModalAssurance(const std::vector<std::complex<double>>& a, const std::vector<double>& b) {
    std::complex<double> cross = 0;
    double na = 0, nb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        cross += std::conj(a[i]) * b[i];
        na += std::norm(a[i]);
        nb += b[i] * b[i];
    }
    return std::norm(cross) / (na * nb);
}
