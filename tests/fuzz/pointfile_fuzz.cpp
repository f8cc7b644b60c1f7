// Fuzz harness for the single-point file reader (.ptz): the open succeeds or
// is refused with its message, leaving the document untouched; a file that
// opens is saved again and the copy opens too.
#include <cstdio>

#include "app/anadoc.h"
#include "fuzz/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, "input.ptz");
    const std::string copy = FuzzInput::folder() + "copy.ptz";
    {
        CAnalyzerDoc doc;
        if (doc.OnOpenDocument(input.path())) {
            if (doc.HasSpectrumData() || doc.HasTimeData()) {
                fuzzRequire(doc.SaveAnalyzer(copy));
                CAnalyzerDoc again;
                fuzzRequire(again.OnOpenDocument(copy));
            }
        } else {
            fuzzRequire(doc.m_strPathName.empty() && !doc.m_pInFile);
        }
    }
    std::remove(copy.c_str());
    return 0;
}
