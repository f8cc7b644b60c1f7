// Fuzz harness for the settings file "Last.set": the reader either takes the
// whole file or throws its id and changes nothing; a file it took is written
// again and read back.

#include "app/tavdoc.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, "Last.set");
    CTavDoc::SetSettingsFolder(FuzzInput::folder());
    CTavDoc doc;
    doc.m_Grid.SetGrid(2, 3);
    doc.m_Adc.m_nAverages = 7;
    u32 flag = 99;
    bool read = false;
    try {
        read = doc.ReadSettingsFile(&flag);
    } catch (const plat::ErrorId& e) {
        fuzzRequire(e.id() == 5027 || e.id() == 5029);
        // Nothing changed.
        fuzzRequire(flag == 99 && doc.m_Grid.GetCount() == 6 && doc.m_Adc.m_nAverages == 7);
    }
    if (read) {
        fuzzRequire(doc.WriteSettingsFile(flag));
        u32 again = 0;
        fuzzRequire(doc.ReadSettingsFile(&again) && again == flag);
    }
    return 0;
}
