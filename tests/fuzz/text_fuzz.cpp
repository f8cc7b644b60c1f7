// Text the user hands over, on arbitrary bytes: a text file read line by line
// (LF and CR LF line ends, a last line without one, zero bytes and long
// lines), and a band table pasted from the clipboard into a band array. Each
// line read must be a part of the file without its line end, all lines
// together must give back the file, and a pasted table must end in bands or
// a message, never in a crash.
#include <cstdint>
#include <string>

#include "common/band.h"
#include "fuzz/support/fuzz_input.h"
#include "platform/system/binaryfile.h"

namespace {

// The clipboard holds the input; message boxes are answered with OK.
class ClipboardWithInput : public CBandTableUi {
public:
    explicit ClipboardWithInput(std::string text) : text_(std::move(text)) {}
    bool PutClipboardText(plat::Window*, const std::string&) override { return true; }
    Fetch GetClipboardText(plat::Window*, std::string* text) override {
        *text = text_;
        return Fetch::Ok;
    }
    bool ShowMessage(int, const std::string&, Box) override { return true; }

private:
    std::string text_;
};

void readLines(const FuzzInput& input) {
    plat::TextFileReader reader(input.path());
    fuzzRequire(reader.isOpen());
    std::string joined, line;
    while (reader.readLine(line)) {
        fuzzRequire(line.find('\n') == std::string::npos);
        joined += line;
        joined += '\n';
    }
    // The file again, each line end written as LF.
    std::string expected;
    const std::string_view text = input.text();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        expected += text[i];
    }
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    fuzzRequire(joined == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size, "input.txt");
    readLines(input);

    ClipboardWithInput ui{std::string(input.text())};
    CBandTableUi* previous = SetBandTableUi(&ui);
    for (i32 kinds : {1, 2}) {
        CBandDataArray bands(2, 1, 0, 0, 0, kinds);
        bands.PasteFromClipboard(nullptr, -1e30f, 1e30f);
        bands.FormatClipboardText();
    }
    SetBandTableUi(previous);
    return 0;
}
