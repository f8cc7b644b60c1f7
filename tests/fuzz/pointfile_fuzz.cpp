// Fuzz harness for the single-point file reader (.ptz): the open succeeds or
// is refused with its message, leaving the document untouched; a file that
// opens is saved again and the copy opens too.
#include <cstdio>

#include "app/anadoc.h"
#include "doc_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzenv::writeInput("input.ptz", data, size);
    const std::string copy = fuzzenv::folder() + "copy.ptz";
    plat::ModalScript script;
    {
        CAnalyzerDoc doc;
        if (doc.OnOpenDocument(path)) {
            if (doc.HasSpectrumData() || doc.HasTimeData()) {
                fuzzenv::require(doc.SaveAnalyzer(copy));
                CAnalyzerDoc again;
                fuzzenv::require(again.OnOpenDocument(copy));
            }
        } else {
            fuzzenv::require(doc.m_strPathName.empty() && !doc.m_pInFile);
        }
    }
    std::remove(path.c_str());
    std::remove(copy.c_str());
    return 0;
}
