// Fuzz harness for the universal-file reader the export tests use to check
// what the export writes: any input must parse or throw UnvFormatError;
// nothing may crash, read out of bounds or allocate without bound.
#include <cstdint>
#include <string>

#include "app/support/unv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        (void)unvread::ParseUnv(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const unvread::UnvFormatError&) {
    }
    return 0;
}
