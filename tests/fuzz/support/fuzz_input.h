#pragma once
// What every harness does around one input. The first FuzzInput of a process
// makes the harness's private folder (in memory under /dev/shm, or under
// $TMPDIR when that is set; removed when the process ends) and points the machine-wide and per-user
// settings there, before anything reads them, so a harness never writes
// outside it. Each FuzzInput then starts from the same state: no settings
// files (the stores hold their built-in defaults), real time, and a modal
// script that answers every message box with its cancel button and shows
// nothing. The input is written to a file of the folder for the readers that
// take a file, and removed again afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/error.h"

namespace plat { class ModalScript; }

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size, std::string_view fileName = "input.bin");
    ~FuzzInput();
    FuzzInput(const FuzzInput&) = delete;
    FuzzInput& operator=(const FuzzInput&) = delete;

    const std::string& path() const { return path_; }
    std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // Writes bytes to another file of the private folder; returns its path.
    static std::string writeFile(std::string_view name, const uint8_t* data, size_t size);
    // The private folder, with a trailing '/'.
    static const std::string& folder();

private:
    const uint8_t* data_;
    size_t size_;
    std::string path_;
    std::unique_ptr<plat::ModalScript> script_;
};

// Aborts the process (a finding) when `ok` is false.
void fuzzRequire(bool ok);

// Runs `f`; a thrown string id is the reader's refusal, not a finding.
template <class F>
void ignoringErrors(F&& f) {
    try {
        f();
    } catch (const plat::ErrorId&) {
    }
}
