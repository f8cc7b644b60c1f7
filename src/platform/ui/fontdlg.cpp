/*
 * Lets the user choose a font and text colour, working on the dialog's own copies. The lists are
 * filled when the dialog is initialised, and doDataExchange then moves values between the copies
 * and the controls. While the dialog is open, changes to the controls only redraw the sample; the
 * copies change when the exchange saves, and chooseFont hands them to its caller after OK. Colours
 * travel as the text of their list items, so the item format matters to both drawing and reading
 * back.
 */
#include "platform/ui/fontdlg.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/text.h"
#include "platform/base/ui_services.h"
#include "platform/ui/help.h"

namespace plat {

namespace {

// Style list entries: regular, italic, bold, bold italic.
int styleIndex(const LogFont& f) { return (f.weight >= 600 ? 2 : 0) + (f.italic ? 1 : 0); }

// Converts at 96 pixels per inch and ignores the sign of the height: -16 gives 12 points, and -13
// gives 9.75, rounded to 10. A height of 0 counts as 10 points.
int pointsOf(const LogFont& f) {
    const int px = std::abs(f.height);
    return px == 0 ? 10 : int(std::lround(px * 72.0 / 96.0));
}

// "RRR GGG BBB Name": the colour the item shows.
std::optional<ColorRef> colourOfItem(const std::string& item) {
    unsigned r = 0, g = 0, b = 0;
    // Three numbers from 0 to 255 are required. They are read as decimal despite leading zeros, so
    // "064" is 64.
    if (std::sscanf(item.c_str(), "%u %u %u", &r, &g, &b) != 3 || r > 255 || g > 255 || b > 255) return std::nullopt;
    return rgb(u8(r), u8(g), u8(b));
}

} // namespace

// The colours as swatches with their names.
class FontDialog::ColourList : public ComboBox {
public:
    void drawItem(DrawItemInfo& info) override {
        // A negative index means there is no item to draw.
        if (info.itemId < 0 || !info.dc) return;
        Dc& dc = *info.dc;
        const bool selected = info.itemState & ods::Selected;
        dc.fillRect(info.rcItem, sysColor(selected ? SysColor::Highlight : SysColor::Window));
        const Rect swatch(info.rcItem.left + 2, info.rcItem.top + 2, info.rcItem.left + 22, info.rcItem.bottom - 2);
        dc.setPen(sysColor(SysColor::WindowText));
        dc.setBrush(colourOfItem(info.itemText).value_or(0));
        dc.rectangle(swatch);
        font().select(dc);
        dc.setBkTransparent(true);
        dc.setTextColor(sysColor(selected ? SysColor::HighlightText : SysColor::WindowText));
        // The name starts at the first character that is neither a digit nor a space: "000 128 000
        // Green" shows "Green".
        const std::size_t name = info.itemText.find_first_not_of("0123456789 ");
        dc.textOut({swatch.right + 4, info.rcItem.top}, name == std::string::npos ? "" : info.itemText.substr(name));
    }
};

FontDialog::FontDialog(const LogFont& f, ColorRef c)
    : Dialog(kFontDialogId), font(f), colour(c), colours_(std::make_unique<ColourList>()) {
    // The dialog owns the list object through colours_, so it stays alive as long as the control
    // is tied to it.
    subclassItem(kColour, *colours_);
    for (int id : {kFace, kStyle, kColour}) onSelChange(id, [this] { updateSample(); });
    for (int id : {kStrikeOut, kUnderline}) onClicked(id, [this] { updateSample(); });
    onEditChange(kSize, [this] { updateSample(); });
    onSelChange(kSize, [this] { updateSample(); });
    onClicked(kHelp, [this] { helpFor(*this); });
}

// Defined here because the header only declares ColourList, and unique_ptr needs the complete type
// to delete it.
FontDialog::~FontDialog() = default;

void FontDialog::fillFaces() {
    auto* faces = itemAs<ComboBox>(kFace);
    if (!faces) return;
    for (const QString& family : QFontDatabase::families()) faces->addString(family.toStdString());
    // A face the desktop lacks stays choosable: the font keeps it.
    if (!font.face().empty() && faces->findStringExact(-1, font.face()) < 0) faces->addString(font.face());
}

// Selects the first item with the current colour. If there is none, one is added in the format
// colourOfItem reads, such as "010 020 030 Custom", so that saving gets the same colour back.
void FontDialog::selectColour() {
    auto* list = colours_.get();
    for (int i = 0; i < list->getCount(); ++i)
        if (colourOfItem(list->getLBText(i)) == colour) {
            list->setCurSel(i);
            return;
        }
    // A colour from elsewhere than the list is kept as it is.
    list->setCurSel(list->addString(formatC("%03u %03u %03u Custom", unsigned(redOf(colour)),
                                            unsigned(greenOf(colour)), unsigned(blueOf(colour)))));
}

bool FontDialog::onInitDialog() {
    // Both lists get their entries before the base class initialises the dialog; the sample comes
    // last, drawn from the controls as they then stand.
    fillFaces();
    selectColour();
    Dialog::onInitDialog();
    updateSample();
    return true;
}

void FontDialog::doDataExchange(DataExchange& dx) {
    std::string face = font.face();
    int style = styleIndex(font);
    std::string size = std::to_string(pointsOf(font));
    bool strikeOut = font.strikeOut != 0, underline = font.underline != 0;
    ddx::cbString(dx, kFace, face);
    ddx::cbIndex(dx, kStyle, style);
    ddx::text(dx, kSize, size);
    ddx::check(dx, kStrikeOut, strikeOut);
    ddx::check(dx, kUnderline, underline);
    // When the controls are being filled the work ends here; only a save goes on to change font
    // and colour.
    if (!dx.saveAndValidate()) return;
    dx.prepareCtrl(kSize);
    char* end = nullptr;
    const long points = std::strtol(size.c_str(), &end, 10);
    // The whole text must be a number: "12" passes, while "12pt", an empty box or 49 is refused.
    if (end == size.c_str() || *end != '\0' || points < kMinPoints || points > kMaxPoints) {
        messageBox(formatC("Size must be between %d and %d points.", kMinPoints, kMaxPoints), mb::Ok | mb::IconExclamation);
        dx.fail();
    }
    font.setFace(face);
    // A negative height means the height of the characters without internal leading, as in a
    // Windows LOGFONT; width 0 leaves the width to follow from it.
    font.height = -detail::pointsToPixels(int(points));
    font.width = 0;
    // Undoes styleIndex: 3 gives weight 700 and italic. Weights are reduced to two values, so a
    // font of weight 600 comes back as 700.
    font.weight = style >= 2 ? 700 : 400;
    font.italic = style % 2 == 1 ? 1 : 0;
    font.strikeOut = strikeOut ? 1 : 0;
    font.underline = underline ? 1 : 0;
    const int sel = colours_->getCurSel();
    // With no selection, or an item that holds no colour, the previous colour stays.
    if (sel >= 0)
        if (auto c = colourOfItem(colours_->getLBText(sel))) colour = *c;
}

// The sample shows the face, size and style chosen so far.
void FontDialog::updateSample() {
    // Control changes made during an exchange are ignored, as the controls are then only partly
    // filled.
    if (isExchanging() || !item(kSample)) return;
    // Starts from the stored font, so any control without a usable value falls back to it, and the
    // font itself is not touched.
    LogFont f = font;
    if (auto* faces = itemAs<ComboBox>(kFace); faces && faces->getCurSel() >= 0) f.setFace(faces->getLBText(faces->getCurSel()));
    if (auto* styles = itemAs<ComboBox>(kStyle); styles && styles->getCurSel() >= 0) {
        f.weight = styles->getCurSel() >= 2 ? 700 : 400;
        f.italic = styles->getCurSel() % 2 == 1 ? 1 : 0;
    }
    // Half-typed input raises no message here: the "1" on the way to "12" is below the minimum, so
    // the sample keeps the stored height.
    const int points = std::atoi(itemText(kSize).c_str());
    if (points >= kMinPoints && points <= kMaxPoints) f.height = -detail::pointsToPixels(points);
    f.underline = isItemChecked(kUnderline) ? 1 : 0;
    f.strikeOut = isItemChecked(kStrikeOut) ? 1 : 0;
    ControlFont sample;
    sample.createIndirect(f);
    item(kSample)->setFont(sample);
}

bool chooseFont(LogFont& font, ColorRef& colour) {
    FontDialog dlg(font, colour);
    if (dlg.doModal() != id::Ok) return false;
    font = dlg.font;
    colour = dlg.colour;
    return true;
}

} // namespace plat
