/*
 * Turns a logical font into a Qt font whose glyphs and widths do not depend on the fonts a machine
 * has. Face names are compared in lower case and mapped to a DejaVu family, with DejaVu Sans for
 * an unknown name. qtFont takes a height already in device pixels and makes sure the application
 * object exists first. Symbol text needs a second step, drawnText, because its mapped font has
 * ordinary Latin letters at those codes.
 */
#include "platform/gdi/font.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <map>

#include "platform/gdi/font_p.h"

namespace plat {

namespace {

std::string lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // UTF-8 bytes can have as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The Greek letters at the Latin letter codes of the Symbol face.
const char16_t kSymbolUpper[] = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ";
// Indexed by the letter's offset, so both tables must keep 26 entries in Latin order: 'q' - 'a' =
// 16 gives theta.
const char16_t kSymbolLower[] = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";

} // namespace

std::string installedFace(const std::string& face) {
    static const std::map<std::string, std::string> map = {
        {"", "DejaVu Sans"},
        {"arial", "DejaVu Sans"},
        {"helvetica", "DejaVu Sans"},
        {"ms sans serif", "DejaVu Sans"},
        {"ms shell dlg", "DejaVu Sans"},
        {"system", "DejaVu Sans"},
        {"tahoma", "DejaVu Sans"},
        {"symbol", "DejaVu Sans"},
        {"times new roman", "DejaVu Serif"},
        {"ms serif", "DejaVu Serif"},
        {"courier", "DejaVu Sans Mono"},
        {"courier new", "DejaVu Sans Mono"},
        {"fixedsys", "DejaVu Sans Mono"},
    };
    const auto it = map.find(lower(face));
    return it != map.end() ? it->second : "DejaVu Sans";
}

bool isSymbolFace(const std::string& face) { return lower(face) == "symbol"; }

std::string symbolFaceText(const std::string& text) {
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') c = QChar(kSymbolUpper[u - 'A']);
        else if (u >= 'a' && u <= 'z') c = QChar(kSymbolLower[u - 'a']);
    }
    return s.toStdString();
}

namespace detail {

void ensureGdiApplication() {
    if (QCoreApplication::instance()) return;
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tav";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // On Unix, constructing the application adopts the environment's locale; restoring "C"
    // afterwards keeps the decimal point in C number formatting and parsing.
    std::setlocale(LC_NUMERIC, "C");
}

QFont qtFont(const LogFont& lf, int deviceHeight) {
    ensureGdiApplication();
    QFont f(QString::fromStdString(installedFace(lf.face())));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging | QFont::PreferNoShaping));
    f.setHintingPreference(QFont::PreferFullHinting);
    // Without kerning a string's width stays the sum of its glyph advances, which
    // GlyphCache::layout requires.
    f.setKerning(false);
    f.setWeight(QFont::Weight(std::clamp(lf.weight <= 0 ? 400 : int(lf.weight), 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    int px = 0;
    if (deviceHeight < 0) {
        px = -deviceHeight;
    } else if (deviceHeight > 0) {
        // A cell height: the character height that gives that cell.
        f.setPixelSize(std::max(1, deviceHeight));
        const int cell = QFontMetrics(f).height();
        // Scales the trial size by wanted over measured cell, rounded: for a wanted height of 20
        // whose trial cell is 24, (400 + 12) / 24 gives 17 pixels.
        px = cell > 0 ? std::max(1, (deviceHeight * deviceHeight + cell / 2) / cell) : deviceHeight;
    } else {
        px = 13;
    }
    f.setPixelSize(std::max(1, px));
    return f;
}

QString drawnText(const LogFont& font, std::string_view utf8) {
    std::string s(utf8);
    if (isSymbolFace(font.face())) s = symbolFaceText(s);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace detail
} // namespace plat

// Font configuration keeps caches for the life of the process; the leak
// checker of sanitizer builds is told so. Weak: the window layer has the
// same list, and whichever is linked serves.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libfreetype\n";
}
