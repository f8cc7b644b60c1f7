// Fuzz harness for the previous generation's area files ("*** QRT data
// file"): the read-only import through the document's open, and, for a file
// with full spectra, the conversion into a new area-scan file (its question
// answered Yes on a second open) and the open of the converted file. Every
// open must succeed or be refused with its message; a refused file leaves
// the document untouched; the old file is never written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/tavdoc.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/base/error.h"
#include "platform/ui/modal.h"

namespace {

// The file in one read (a byte at a time costs more than the import).
std::vector<char> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? size_t(in.tellg()) : 0);
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

void requireUntouched(const CTavDoc& doc) {
    fuzzRequire(doc.m_strFilePath.empty() && doc.m_Grid.GetCount() == 0 && !doc.m_pInFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size, "input.fld");
    const std::vector<char> before = contents(input.path());
    bool askedToConvert = false;
    {
        plat::ModalScript script;   // answers No to the conversion, OK to the rest
        CTavDoc doc;
        if (doc.OnOpenDocument(input.path())) {
            fuzzRequire(doc.m_bReadOnly == 1);
            for (const CBandDataArray* bands : {&doc.m_Bands, &doc.m_FrameRms})
                for (i32 r = 0; r < bands->GetSize(); ++r)
                    fuzzRequire((*bands)[r].GetPointCount() == doc.m_Grid.GetCount());
        } else {
            requireUntouched(doc);
        }
        for (const auto& asked : script.asked()) askedToConvert |= asked.stringId == 6238;
    }
    if (askedToConvert) {
        const std::string converted = CTavDoc::ConvertedFileName(input.path());
        {
            plat::ModalScript script;
            script.answerMessage(plat::id::Yes);
            CTavDoc doc;
            fuzzRequire(!doc.OnOpenDocument(input.path()));   // the converted file is opened instead
            requireUntouched(doc);
        }
        if (std::filesystem::exists(converted)) {
            CTavDoc next;
            ignoringErrors([&] { next.OnOpenDocument(converted); });
            std::filesystem::remove(converted);
        }
    }
    fuzzRequire(contents(input.path()) == before);
    return 0;
}
