// Fuzz harness for the settings file "Last.set": the reader either takes the
// whole file or throws its id and changes nothing; a file it took is written
// again and read back.
#include <cstdio>

#include "app/tavdoc.h"
#include "doc_fuzz_env.h"
#include "platform/base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CTavDoc::SetSettingsFolder(fuzzenv::folder());
    const std::string path = fuzzenv::writeInput("Last.set", data, size);
    plat::ModalScript script;
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 3);
    doc.m_Adc.m_nAverages = 7;
    u32 flag = 99;
    bool read = false;
    try {
        read = doc.ReadSettingsFile(&flag);
    } catch (const plat::ErrorId& e) {
        fuzzenv::require(e.id() == 5027 || e.id() == 5029);
        // Nothing changed.
        fuzzenv::require(flag == 99 && doc.m_Grid.GetCount() == 6 && doc.m_Adc.m_nAverages == 7);
    }
    if (read) {
        fuzzenv::require(doc.WriteSettingsFile(flag));
        u32 again = 0;
        fuzzenv::require(doc.ReadSettingsFile(&again) && again == flag);
    }
    std::remove(path.c_str());
    return 0;
}
