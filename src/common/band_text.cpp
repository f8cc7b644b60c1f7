// Band tables as text: the clipboard form, the table file, and their readers.
// Only the band definitions travel; numbers are written and read in the C
// locale whatever the user's locale (to_chars/from_chars never look at it).
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "common/band.h"
#include "common/msg_ids.h"
#include "platform/base/ui_services.h"
#include "resources/string_table.h"

namespace {

// The window framework's services. Its clipboard cannot tell an empty text
// from no text at all; both count as no text.
class PlatformUi : public CBandTableUi {
public:
    bool PutClipboardText(plat::Window*, const std::string& text) override { return plat::setClipboardText(text); }
    Fetch GetClipboardText(plat::Window*, std::string* text) override {
        *text = plat::clipboardText();
        return text->empty() ? Fetch::NoText : Fetch::Ok;
    }
    bool ShowMessage(int stringId, const std::string& text, Box box) override {
        switch (box) {
        case Box::Stop:
            return plat::messageBox(text, plat::mb::Ok | plat::mb::IconStop) == plat::id::Ok;
        case Box::OkCancel:
            return plat::messageBoxId(stringId, plat::mb::OkCancel) == plat::id::Ok;
        case Box::Plain:
            break;
        }
        plat::messageBoxId(stringId, plat::mb::Ok | plat::mb::IconExclamation);
        return true;
    }
};

PlatformUi g_platformUi;
CBandTableUi* g_ui = nullptr;

CBandTableUi& ui() { return g_ui ? *g_ui : g_platformUi; }

std::string text(int id) {
    const char* t = res::findString(id);
    return t ? t : std::string();
}

std::string textWithName(int id, const std::string& name) {
    std::string t = text(id);
    const auto at = t.find("%1");
    if (at != std::string::npos) t.replace(at, 2, name);
    return t;
}

std::string fixed6(f32 v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

// The stream's default form: printf's general conversion, 6 significant digits.
std::string general6(f32 v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Decimal conversion as the C library does it: leading white space skipped, an
// optional sign, then as much as forms a number; *end behind the number, or at
// `begin` when there is none.
double toNumber(const char* begin, const char* stop, const char** end) {
    const char* p = begin;
    while (p < stop && isSpace(*p)) ++p;
    bool negative = false;
    if (p < stop && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    double v = 0;
    // A second sign ("+-5") is no number; from_chars would take the minus.
    if (p < stop && (*p == '+' || *p == '-')) {
        *end = begin;
        return 0;
    }
    const auto r = std::from_chars(p, stop, v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        *end = begin;
        return 0;
    }
    // Out of range: the C library answers 0 for an underflow and HUGE_VAL for
    // an overflow; from_chars leaves v untouched.
    if (r.ec == std::errc::result_out_of_range) {
        v = HUGE_VAL;
        for (const char* q = p; q + 1 < r.ptr; ++q)
            if ((*q == 'e' || *q == 'E') && q[1] == '-') v = 0.0;
    }
    *end = r.ptr;
    return negative ? -v : v;
}

// A delimiter that cannot be part of a number and so can separate numbers
// like white space does.
bool usableDelimiter(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return c != '\0' && !std::isalnum(u) && c != '.' && c != '+' && c != '-' && c != '\n' && c != '\r';
}

} // namespace

CBandTableUi* SetBandTableUi(CBandTableUi* newUi) {
    CBandTableUi* previous = g_ui;
    g_ui = newUi;
    return previous;
}

f32 ParseBandText(std::string& t) {
    size_t tokenEnd = 0;
    while (tokenEnd < t.size() && t[tokenEnd] != '\t' && t[tokenEnd] != '\n') ++tokenEnd;
    const char* end = nullptr;
    const double v = toNumber(t.data(), t.data() + tokenEnd, &end);
    size_t rest = tokenEnd;
    while (rest < t.size() && isSpace(t[rest])) ++rest;
    t.erase(0, rest);
    return static_cast<f32>(v);
}

bool CBandDataArray::acceptBand(f32 start, f32 end, f32 peak, f32 lowest, f32 highest, bool* asked,
                                bool* cancelled) {
    if (start >= lowest && end <= highest && start <= peak && peak <= end) return true;
    if (!*asked) {
        *asked = true;
        if (!ui().ShowMessage(msgid::kCannotImportAllBands, text(msgid::kCannotImportAllBands), CBandTableUi::Box::OkCancel)) *cancelled = true;
    }
    return false;
}

std::string CBandDataArray::FormatClipboardText() const {
    std::string s;
    for (i32 b = 0; b < GetBandCount(); ++b) {
        const CBandFrameData& r = Record(b, 0);
        const f32 width = r.GetEnd() - r.GetStart();
        s += fixed6(r.GetStart()) + '\t' + fixed6(r.GetEnd()) + '\t' + fixed6(r.GetPeak()) + '\t' + fixed6(width) + '\n';
    }
    return s;
}

std::string CBandDataArray::FormatTable(char d) const {
    std::string s = std::string("Band No.") + d + "Start" + d + "End" + d + "Peak" + d + "Bandwidth" + "\r\n";
    for (i32 b = 0; b < GetBandCount(); ++b) {
        const CBandFrameData& r = Record(b, 0);
        const f32 width = r.GetEnd() - r.GetStart();
        s += std::to_string(b + 1) + d + general6(r.GetStart()) + d + general6(r.GetEnd()) + d + general6(r.GetPeak()) +
             d + general6(width) + "\r\n";
    }
    return s;
}

i32 CBandDataArray::InsertBandsFromText(const std::string& clip, f32 lowest, f32 highest) {
    std::string t = clip;
    i32 count = 0;
    bool asked = false;
    bool cancelled = false;
    while (!t.empty()) {
        const f32 start = ParseBandText(t);
        const f32 end = ParseBandText(t);
        const f32 peak = ParseBandText(t);
        ParseBandText(t);   // the bandwidth follows from the edges
        if (acceptBand(start, end, peak, lowest, highest, &asked, &cancelled)) {
            InsertBand(start, end, peak);
            ++count;
        } else if (cancelled) {
            break;
        }
    }
    return count;
}

i32 CBandDataArray::InsertBandsFromTable(const std::string& contents, f32 lowest, f32 highest) {
    const char* p = contents.data();
    const char* const stop = p + contents.size();
    // The header names the delimiter the table was written with: the character
    // behind "Band No.". Besides white space it separates the numbers, so a
    // table exported with a configured delimiter reads back.
    static const std::string kFirstTitle = "Band No.";
    char delimiter = '\0';
    if (contents.compare(0, kFirstTitle.size(), kFirstTitle) == 0 && contents.size() > kFirstTitle.size() &&
        usableDelimiter(contents[kFirstTitle.size()]))
        delimiter = contents[kFirstTitle.size()];
    auto skipLine = [&] {
        while (p < stop && *p != '\n') ++p;
        if (p < stop) ++p;
    };
    auto skipSeparators = [&] {
        while (p < stop && (isSpace(*p) || (delimiter != '\0' && *p == delimiter))) ++p;
    };
    auto readNumber = [&](double* v) {
        skipSeparators();
        const char* end = nullptr;
        *v = toNumber(p, stop, &end);
        if (end == p) return false;
        p = end;
        return true;
    };
    auto readInteger = [&] {
        skipSeparators();
        const char* q = p;
        if (q < stop && (*q == '+' || *q == '-')) ++q;
        const char* digits = q;
        while (q < stop && std::isdigit(static_cast<unsigned char>(*q))) ++q;
        if (q == digits) return false;
        p = q;
        return true;
    };

    skipLine();   // header
    i32 count = 0;
    bool asked = false;
    bool cancelled = false;
    while (p < stop) {
        double start, end, peak;
        if (!readInteger() || !readNumber(&start) || !readNumber(&end) || !readNumber(&peak)) break;
        skipLine();   // the bandwidth and anything else
        const f32 s = static_cast<f32>(start), e = static_cast<f32>(end), k = static_cast<f32>(peak);
        if (acceptBand(s, e, k, lowest, highest, &asked, &cancelled)) {
            InsertBand(s, e, k);
            ++count;
        } else if (cancelled) {
            break;
        }
    }
    return count;
}

void CBandDataArray::CopyToClipboard(plat::Window* owner) const {
    if (!ui().PutClipboardText(owner, FormatClipboardText())) ui().ShowMessage(msgid::kCannotOpenClipboard, text(msgid::kCannotOpenClipboard), CBandTableUi::Box::Plain);
}

i32 CBandDataArray::PasteFromClipboard(plat::Window* owner, f32 lowest, f32 highest) {
    std::string clip;
    switch (ui().GetClipboardText(owner, &clip)) {
    case CBandTableUi::Fetch::CannotOpen:
        ui().ShowMessage(msgid::kCannotOpenClipboard, text(msgid::kCannotOpenClipboard), CBandTableUi::Box::Plain);
        return 0;
    case CBandTableUi::Fetch::NoText:
        ui().ShowMessage(msgid::kClipboardFormat, text(msgid::kClipboardFormat), CBandTableUi::Box::Plain);
        return 0;
    case CBandTableUi::Fetch::Ok:
        break;
    }
    return InsertBandsFromText(clip, lowest, highest);
}

void CBandDataArray::ExportTable(const std::string& fileName, char delimiter) const {
    const auto notSaved = [&] {
        ui().ShowMessage(msgid::kCannotCreateBandFile, textWithName(msgid::kCannotCreateBandFile, fileName), CBandTableUi::Box::Stop);
    };
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        notSaved();
        return;
    }
    const std::string table = FormatTable(delimiter);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    out.close();
    // A write the disk cannot take leaves a short file: the list was not saved.
    if (!out) notSaved();
}

i32 CBandDataArray::ImportTable(const std::string& fileName, f32 lowest, f32 highest) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        ui().ShowMessage(msgid::kCannotOpenBandFile, textWithName(msgid::kCannotOpenBandFile, fileName), CBandTableUi::Box::Stop);
        return 0;
    }
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return InsertBandsFromTable(contents, lowest, highest);
}
