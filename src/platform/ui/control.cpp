/*
 * Wraps native Qt widgets as the controls of a dialog: texts, buttons, edit fields, spin arrows,
 * combo boxes, list boxes and sliders. Control::onCreate lets the class build its native widget in
 * createInner and stretches it over the control's own widget; after that the methods work on
 * inner_, and many have no effect while it is null. What happens in the native widget comes back
 * through its signals to notifyParent, which sends the parent a Command message. List boxes and
 * sliders block those signals while the program changes them, so the parent is not told of its own
 * changes. Text controls have no native widget to show their text and paint it themselves.
 */
#include "platform/ui/control.h"

#include "platform/ui/propsheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "platform/system/clock.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/dialog.h"
#include "platform/ui/guard.h"
#include "platform/ui/loop.h"
#include "platform/ui/modal.h"
#include "platform/ui/window_p.h"
#include "platform/base/resources.h"

namespace plat {

namespace {

ColorRef fromQ(const QColor& c) { return rgb(u8(c.red()), u8(c.green()), u8(c.blue())); }
// Texts are UTF-8 in std::string and UTF-16 in Qt; fromStdString and toStdString convert between
// the two.
QString qs(const std::string& s) { return QString::fromStdString(s); }

// Both signs of the height give the same pixel size (-13 and 13 are 13 pixels), and 0 becomes 12,
// because Qt refuses a pixel size of 0. There are two weights: 700 and up is bold, so 600 is still
// drawn normal.
QFont qfontOf(const LogFont& lf) {
    QFont f(QString::fromLatin1(lf.faceName));
    f.setPixelSize(lf.height < 0 ? -lf.height : (lf.height == 0 ? 12 : lf.height));
    f.setWeight(lf.weight >= 700 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    return f;
}

// One image of `size` with a context on it, for measuring and item drawing.
struct Scratch {
    QImage image;
    // At least one pixel each way: a QImage without area is null and cannot be painted on.
    explicit Scratch(Size s) : image(std::max(1, s.cx), std::max(1, s.cy), QImage::Format_RGB32) {
        image.fill(Qt::white);
    }
};

// Measuring needs a context with the font selected, not room for the text, so a 4 by 4 image is
// enough.
int textHeightOf(const ControlFont& font) {
    Scratch s({4, 4});
    Dc dc(s.image, Rect());
    font.select(dc);
    return dc.textExtent("W").cy;
}

} // namespace

// ---------------------------------------------------------------- colours, fonts

ColorRef sysColor(SysColor which) {
    // The palette belongs to the application object, so that has to exist before the colours are
    // read.
    ensureGuiApplication();
    const QPalette p = QApplication::palette();
    switch (which) {
    case SysColor::Window: return fromQ(p.color(QPalette::Active, QPalette::Base));
    case SysColor::WindowText: return fromQ(p.color(QPalette::Active, QPalette::Text));
    case SysColor::BtnFace: return fromQ(p.color(QPalette::Active, QPalette::Button));
    case SysColor::BtnText: return fromQ(p.color(QPalette::Active, QPalette::ButtonText));
    case SysColor::Highlight: return fromQ(p.color(QPalette::Active, QPalette::Highlight));
    case SysColor::HighlightText: return fromQ(p.color(QPalette::Active, QPalette::HighlightedText));
    // The one colour taken from the palette's disabled group; the others come from the active
    // group.
    case SysColor::GrayText: return fromQ(p.color(QPalette::Disabled, QPalette::Text));
    }
    return 0;
}

// Takes a copy, so the caller's structure may go afterwards. Until this has been called select()
// uses a default font and native widgets keep the font they have.
bool ControlFont::createIndirect(const LogFont& lf) {
    lf_ = lf;
    // The face name is read later as a C string; ending it here keeps a name that fills the array
    // from being read past its end.
    lf_.faceName[sizeof(lf_.faceName) - 1] = 0;
    created_ = true;
    return true;
}

void ControlFont::select(Dc& dc) const {
    if (!created_) {
        // The default of a font that was not created: 8 points, which pointsToPixels turns into 11
        // pixels.
        dc.setFont("Sans Serif", detail::pointsToPixels(8), 400);
        return;
    }
    dc.setFont(lf_.faceName, lf_.height, lf_.weight);
}

namespace detail {

// Converts at 96 pixels and 72 points to the inch. Adding 36, half the divisor, rounds to the
// nearest pixel: 8 points give (768 + 36) / 72 = 11, where plain division would give 10.
int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

namespace {
// Goes from the parent down, because a child's layout divides the rectangle that its parent's
// layout has just given it. Children that are windows of their own are left out.
void layoutWidget(QWidget* w) {
    if (QLayout* l = w->layout()) {
        l->activate();
        // Inside the contents margins, as Qt lays out: a group box keeps
        // its caption clear of the controls it holds.
        l->setGeometry(w->contentsRect());
    }
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) layoutWidget(c);
}

// Carries the geometry Qt has given the widgets over to the Window objects, from `w` down. A
// top-level window is not adopted, but its children are.
void syncWindow(Window& w) {
    if (QWidget* q = w.widget(); q && !q->isWindow()) w.impl().adoptQtGeometry(q->geometry());
    // Walks a copy, so that the loop does not depend on the window's own list staying unchanged.
    const std::vector<Window*> kids = w.children();
    for (Window* c : kids) syncWindow(*c);
}
} // namespace

// Qt lays out later, when it gets to a posted request. Code that needs the new positions straight
// after a change calls this instead: first all widgets are placed, then the windows take over the
// results. Without a widget it does nothing.
void layoutNow(Window& w) {
    if (!w.widget()) return;
    layoutWidget(w.widget());
    syncWindow(w);
}

} // namespace detail

// ---------------------------------------------------------------- hooks

ControlHook::~ControlHook() {
    // Controls may outlive their hook. Those that still point here are unhooked, so that none
    // calls a hook that is gone; ~Control does the reverse for a control that goes first.
    const std::vector<Control*> hooked = hooked_;
    for (Control* c : hooked)
        if (c->hook_ == this) c->hook_ = nullptr;
}

// ---------------------------------------------------------------- Control

Control::Control() = default;

// Takes the control off its hook's list, since ~ControlHook follows the pointers in that list.
Control::~Control() {
    if (hook_) {
        auto& v = hook_->hooked_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

// Compares without regard to case; a null name counts as the empty one. The sizes are compared
// first because std::equal reads as many characters of `b` as `a` has, and the cast to u8 is
// needed because tolower is undefined for negative characters.
bool Control::isClass(const char* name) const {
    const std::string a = className(), b = name ? name : "";
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(u8(x)) == std::tolower(u8(y)); });
}

void Control::setWindowText(const std::string& text) {
    Window::setText(text);
    invalidate(true);
}

std::string Control::windowText() const { return Window::text(); }

// Before creation the font is just kept; onCreate applies it at its end.
void Control::setFont(const ControlFont& font) {
    font_ = font;
    if (isCreated()) applyFont();
}

// A font that was not created leaves the native widget with the font it has.
void Control::applyFont() {
    if (inner_ && font_.isCreated()) inner_->setFont(qfontOf(font_.logFont()));
    invalidate(true);
}

// Finds the nearest dialog above, also for a control nested in another window. Null when there is
// none.
Dialog* Control::dialog() const {
    for (Window* w = parent(); w; w = w->parent())
        if (auto* d = dynamic_cast<Dialog*>(w)) return d;
    return nullptr;
}

// Null takes the hook off. The control leaves the old list before it joins the new one, so setting
// the same hook twice does not list it twice.
void Control::setHook(ControlHook* hook) {
    if (hook_) {
        auto& v = hook_->hooked_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    hook_ = hook;
    if (hook_) hook_->hooked_.push_back(this);
}

// Packs the id into the low 16 bits and the code into the 16 above them: id 1001 (0x3E9) with code
// 2 gives 0x203E9. The control itself travels in the second parameter. The result is the
// handler's, or 0 without a parent, before creation and when the handler fails.
LResult Control::notifyParent(u32 code) {
    Window* p = parent();
    if (!p || !isCreated()) return 0;
    // Most notifications come from the toolkit's own signals: what escapes
    // the parent's handler is shown here and never unwinds through them.
    LResult result = 0;
    runGuarded([&] {
        result = p->send(msg::Command, WParam(u32(id()) & 0xFFFF) | (WParam(code & 0xFFFF) << 16),
                         reinterpret_cast<LParam>(this));
    });
    return result;
}

bool Control::onCreate() {
    setBackground(sysColor(SysColor::BtnFace));
    QWidget* host = widget();
    // inner_ is still null while createInner runs, so methods that go by inner_ have no effect
    // until it has returned. A null result is allowed: the control then has no native widget.
    inner_ = createInner(host);
    if (inner_) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        l->addWidget(inner_);
        // A layout stretches the window no taller than its widget grows:
        // a single-line control keeps its height in a tall cell.
        host->setSizePolicy(host->sizePolicy().horizontalPolicy(), inner_->sizePolicy().verticalPolicy());
        // The native widget's focus is the control's (the input watch follows it).
        impl().focusPart = inner_;
        inner_->show();
    }
    // Comes last because a font set before creation needs the native widget to be there.
    applyFont();
    return true;
}

// The parent is notified in either case, also when the focus was inside the native widget already.
void Control::onSetFocus() {
    // The native widget takes it, unless a widget inside it has it (a
    // table's cell editor).
    QWidget* const has = QApplication::focusWidget();
    if (inner_ && has != inner_ && !inner_->isAncestorOf(has)) inner_->setFocus(Qt::OtherFocusReason);
    notifyParent(notify::SetFocus);
}

void Control::onKillFocus() { notifyParent(notify::KillFocus); }

// Turns Return and Escape into presses of the surrounding dialog's buttons. Other keys, and
// controls outside a dialog, are left alone. A property page is a Dialog too, so it has to be
// looked for first, or its keys would go to the page instead of the sheet.
void Control::onKeyDown(u32 k, u32, u32) {
    Dialog* d = dialog();
    if (!d) return;
    // On a page the sheet's buttons answer: Return is OK, Escape Cancel.
    if (auto* page = dynamic_cast<PropertyPage*>(d); page && page->sheet()) {
        if (k == key::Return) page->sheet()->userPress(plat::id::Ok);
        else if (k == key::Escape) page->sheet()->userPress(plat::id::Cancel);
        return;
    }
    // Also reached by a page that sits in no sheet.
    if (k == key::Return) d->pressButton(d->defaultButton());
    else if (k == key::Escape) d->pressButton(plat::id::Cancel);
}

// Gives `child` the layout cell of `placeholder` and hides the placeholder, which stays a child of
// its parent. Both must have widgets. Without a layout on the parent there is no cell to hand
// over, and the child stays where it is.
void hostInCell(Control& placeholder, Window& child) {
    QWidget* ph = placeholder.widget();
    QWidget* cw = child.widget();
    if (!ph || !cw) return;
    QWidget* parentWidget = ph->parentWidget();
    if (parentWidget && parentWidget->layout()) {
        if (cw->parentWidget() != parentWidget) cw->setParent(parentWidget);
        // replaceWidget hands back the layout item of the widget it took out, and the caller owns
        // it.
        delete parentWidget->layout()->replaceWidget(ph, cw);
        // setParent hides the widget it moves, so it has to be shown again.
        cw->show();
    }
    placeholder.show(false);
    if (Window* top = placeholder.parent()) detail::layoutNow(*top);
}

// ---------------------------------------------------------------- Static

bool Static::onCreate() {
    if (!Control::onCreate()) return false;
    // Room for one line of the font, so that a control with an empty text keeps its row.
    widget()->setMinimumHeight(textHeightOf(font_) + 2);
    return true;
}

// Splits a label into the text to show, the marked letter and its byte position in the shown text.
// "&Save && close" gives "Save & close", index 0 and key 'S'. The key is in upper case, as Qt's
// key codes for letters are.
MnemonicText parseMnemonic(const std::string& text) {
    MnemonicText m;
    m.shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            m.shown += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;   // a trailing '&' shows nothing
        if (text[i + 1] == '&') {
            m.shown += '&';
            ++i;
            continue;
        }
        // The first mark counts. A later one, or one before a line break, marks nothing, but its
        // '&' is dropped all the same.
        if (m.index < 0 && text[i + 1] != '\n') {
            m.index = int(m.shown.size());
            m.key = std::toupper(static_cast<unsigned char>(text[i + 1]));
        }
    }
    return m;
}

// Before creation the text is just stored. Afterwards the shown text, without its marks, is
// measured line by line in the control's font: the widest line gives the width, the sum of the
// lines the height.
void Static::setWindowText(const std::string& text) {
    Window::setText(text);
    if (!isCreated()) return;
    const MnemonicText m = parseMnemonic(text);
    // Room for the text: the layout must not cut it.
    Scratch s({4, 4});
    Dc dc(s.image, Rect());
    font_.select(dc);
    int w = 0, h = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = m.shown.find('\n', from);
        const Size e = dc.textExtent(m.shown.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        w = std::max(w, e.cx);
        h += e.cy;
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    // The minimum width can grow but does not shrink with a shorter text, while the height follows
    // the text both ways. Two lines of 13 pixels need 26 + 2 = 28 pixels.
    widget()->setMinimumSize(std::max(widget()->minimumWidth(), w + 4), std::max(h, textHeightOf(font_)) + 2);
    installMnemonic(m.key);
    invalidate(true);
}

// Alt and the marked letter give the focus to the control that follows the
// text in the dialog, as a label does for the field it names.
void Static::installMnemonic(int key) {
    if (!widget()) return;
    // The shortcut of the former text goes first, also when the new text has none; otherwise the
    // old letter would go on working.
    for (QShortcut* old : widget()->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly)) delete old;
    // A text without a mark has key 0 and ends here. Printable ASCII is let through, because there
    // Qt's key codes equal the characters.
    if (key <= ' ' || key > '~') return;
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(key)), widget());
    // Works while the focus is anywhere in the same window; the text itself does not take the
    // focus.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, widget(), [this] { focusFollowingControl(); });
}

// Goes by the order of the parent's children, which is why a label has to be created before its
// field. The search ends at the last child and does not start over.
void Static::focusFollowingControl() {
    Window* p = parent();
    if (!p) return;
    const auto& siblings = p->children();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it == siblings.end()) return;
    for (++it; it != siblings.end(); ++it) {
        auto* c = dynamic_cast<Control*>(*it);
        // Passes over what cannot be used: windows that are no controls, further texts, and
        // disabled or hidden controls. With a disabled field after the label, the next usable
        // control gets the focus.
        if (!c || c->isClass("Static") || !c->isEnabled() || !(c->style() & ws::Visible)) continue;
        // A group box is a Button by its class, but it is a frame around others and no field to
        // type in.
        if (auto* b = dynamic_cast<Button*>(c); b && b->kind() == Button::Kind::GroupBox) continue;
        // Moved by the user's key: the field left hears it so, as after Tab.
        detail::moveFocusByUsersKey([c] { c->setFocus(); });
        return;
    }
}

// A picture takes the place of the text; 0 goes back to the text. With an id that has no bitmap
// the text is painted as well.
void Static::setBitmap(int bitmapId) {
    bitmap_ = bitmapId;
    if (const res::BitmapDef* b = res::findBitmap(bitmapId); b && isCreated())
        widget()->setMinimumSize(b->width, b->height);
    invalidate(true);
}

bool Static::onEraseBackground(Dc& dc) {
    dc.fillRect(dc.clipBox(), sysColor(SysColor::BtnFace));
    return true;
}

void Static::onPaint(Dc& dc) {
    if (const res::BitmapDef* b = bitmap_ ? res::findBitmap(bitmap_) : nullptr) {
        // Both the declared size and the rows really there limit the loops, so short or absent
        // rows leave the background showing.
        for (int y = 0; y < b->height && y < int(b->rows.size()); ++y)
            for (int x = 0; x < b->width && x < int(b->rows[y].size()); ++x)
                dc.setPixel({x, y}, b->rows[y][x] == '#' ? rgb(0, 0, 0) : rgb(255, 255, 255));
        return;
    }
    font_.select(dc);
    dc.setBkTransparent(true);
    dc.setTextColor(isEnabled() ? sysColor(SysColor::BtnText) : sysColor(SysColor::GrayText));
    const MnemonicText m = parseMnemonic(text());
    const std::string& t = m.shown;
    const Rect rc = clientRect();
    int y = 0;
    std::size_t from = 0;
    for (;;) {
        // Splits the text into lines just as setWindowText does when it measures; the two have to
        // agree or lines would be cut off.
        const std::size_t nl = t.find('\n', from);
        const std::string line = t.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        const Size e = dc.textExtent(line);
        int x = 0;
        if (controlStyle_ & res::cs::Right) x = rc.width() - e.cx;
        else if (controlStyle_ & res::cs::Center) x = (rc.width() - e.cx) / 2;
        dc.textOut({x, y}, line);
        // The mnemonic letter is underlined, one pixel below the baseline.
        if (m.index >= int(from) && (nl == std::string::npos || m.index < int(nl))) {
            const std::size_t at = std::size_t(m.index) - from;
            // The widths of the line up to the letter and including it give the two ends of the
            // underline.
            const int left = x + dc.textExtent(line.substr(0, at)).cx;
            const int right = x + dc.textExtent(line.substr(0, at + 1)).cx;
            const int base = y + dc.textMetrics().ascent + 1;
            dc.fillRect(Rect(left, base, right, base + 1), isEnabled() ? sysColor(SysColor::BtnText) : sysColor(SysColor::GrayText));
        }
        y += e.cy;
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    // Drawn last, so that the frame lies over the text; without a brush it leaves the inside as it
    // is.
    if (controlStyle_ & res::cs::Border) {
        dc.setPen(sysColor(SysColor::GrayText));
        dc.setNullBrush();
        dc.rectangle(rc);
    }
}

// ---------------------------------------------------------------- Button

namespace {

// Up, Left, Down and Right move within a radio group, as the dialog manager
// moves them: to the next enabled, shown button (round the group's end),
// which the move checks.
class RadioArrows : public QObject {
public:
    RadioArrows(Button& button, QObject* parent) : QObject(parent), button_(button) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // With Ctrl or Alt the key is left to others; Shift makes no difference.
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: return button_.moveInGroup(false);
        case Qt::Key_Down:
        case Qt::Key_Right: return button_.moveInGroup(true);
        default: return false;
        }
    }

private:
    Button& button_;
};

bool takesFocus(const Button& b) { return b.isCreated() && b.isEnabled() && (b.style() & ws::Visible); }

} // namespace

// Collects the run of neighbouring radio buttons around this one in the order of the parent's
// children. A button with the Group style begins a run, and a window that is no radio button ends
// it. With R1 (Group), R2, R3 (Group), R4, the call on R2 goes back to R1 and stops before R3,
// giving R1 and R2. The result holds at least this button.
std::vector<Button*> Button::radioGroup() {
    std::vector<Button*> group;
    Window* p = kind_ == Kind::Radio ? parent() : nullptr;
    if (!p) return {this};
    const auto& kids = p->children();
    const auto self = std::find(kids.begin(), kids.end(), static_cast<Window*>(this));
    if (self == kids.end()) return {this};
    auto first = self;
    // Goes back while the button reached does not begin a group and has a radio button before it.
    while (first != kids.begin()) {
        auto* rb = dynamic_cast<Button*>(*first);
        if (!rb || rb->kind() != Kind::Radio || (rb->controlStyle() & res::cs::Group)) break;
        auto* before = dynamic_cast<Button*>(*std::prev(first));
        if (!before || before->kind() != Kind::Radio) break;
        --first;
    }
    for (auto it = first; it != kids.end(); ++it) {
        auto* rb = dynamic_cast<Button*>(*it);
        if (!rb || rb->kind() != Kind::Radio) break;
        // The Group style on the first button opened this group; on a later one it opens the next.
        if (it != first && (rb->controlStyle() & res::cs::Group)) break;
        group.push_back(rb);
    }
    return group;
}

void Button::updateGroupTabStop() {
    if (kind_ != Kind::Radio) return;
    // Tab stops once in a group: on its checked button, or on its first
    // when none is checked. The others take the focus by a click or an arrow.
    const std::vector<Button*> group = radioGroup();
    // While a click is being handled two buttons can be checked for a moment, the new one and the
    // old one. The old one's unchecking raises toggled again, and that later call settles the tab
    // stop.
    Button* stop = nullptr;
    for (Button* b : group)
        if (b->getCheck()) stop = b;
    if (!stop) stop = group.front();
    for (Button* b : group) {
        if (!b->inner_) continue;
        b->inner_->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
        // The control's own surface hands the focus on to the button: it is
        // no stop of its own.
        if (b->widget()) b->widget()->setFocusPolicy(Qt::ClickFocus);
    }
}

// Returns true when the key is used up. A button alone in its group returns false, and the key
// goes on to the native button.
bool Button::moveInGroup(bool forward) {
    const std::vector<Button*> group = radioGroup();
    const auto self = std::find(group.begin(), group.end(), this);
    if (self == group.end() || group.size() < 2) return false;
    const int n = int(group.size());
    const int at = int(self - group.begin());
    for (int step = 1; step < n; ++step) {
        // Steps round the ring in either direction: of 3 buttons, going back from the first gives
        // (0 + 3 - 1) % 3 = 2, the last. Going back is written as n - step so that the index does
        // not become negative.
        Button* next = group[std::size_t((at + (forward ? step : n - step)) % n)];
        if (!takesFocus(*next) || !next->inner_) continue;
        next->inner_->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // A click rather than setCheck, because it also clears the others and notifies the parent.
        // A button already checked gets the focus alone, without a notification.
        if (!next->getCheck()) next->click();
        return true;
    }
    return true;   // the only button that takes the focus: the key stays in the group
}

QWidget* Button::createInner(QWidget* host) {
    QAbstractButton* b = nullptr;
    switch (kind_) {
    // Returns early: a group box is no QAbstractButton and has no click to connect.
    case Kind::GroupBox: return new QGroupBox(qs(text()), host);
    case Kind::Check: b = new QCheckBox(host); break;
    case Kind::Radio: {
        auto* r = new QRadioButton(host);
        // Qt's own grouping goes by the parent widget, and here each button sits in a host of its
        // own. radioGroup() decides instead, by the order of the controls.
        r->setAutoExclusive(false);
        // Owned by the native button, so the filter goes when the button goes.
        r->installEventFilter(new RadioArrows(*this, r));
        // Checked by a click, an arrow or the program: the group's tab stop follows.
        QObject::connect(r, &QAbstractButton::toggled, r, [this] { updateGroupTabStop(); });
        b = r;
        break;
    }
    case Kind::Push:
    case Kind::DefPush: {
        auto* p = new QPushButton(host);
        // An auto-default button would take over Return whenever it has the focus in a QDialog;
        // here onKeyDown leaves Return to the dialog.
        p->setAutoDefault(false);
        p->setDefault(kind_ == Kind::DefPush);
        b = p;
        break;
    }
    }
    b->setText(qs(text()));
    // Raised by the user and by click(), but not by setCheck, so checks made by the program do not
    // reach the parent.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] {
        // With Qt's exclusiveness off, a click toggles and would clear a button that was checked
        // already, so the check is set again. The others are cleared through setCheck, which
        // raises no click of theirs. The parent is told last and finds the whole group settled.
        if (kind_ == Kind::Radio) {
            // Checking a radio button unchecks the others of its group.
            static_cast<QAbstractButton*>(inner_)->setChecked(true);
            for (Button* rb : radioGroup())
                if (rb != this) rb->setCheck(0);
        }
        notifyParent(notify::Clicked);
    });
    return b;
}

// Any state but 0 counts as checked, and getCheck gives back 1 for it. Checking a radio button
// here does not clear the others of its group; a click does. A push button is made uncheckable
// first, so the check has no effect on it.
void Button::setCheck(int state) {
    if (auto* b = qobject_cast<QAbstractButton*>(inner_)) {
        b->setCheckable(kind_ == Kind::Check || kind_ == Kind::Radio);
        b->setChecked(state != 0);
    }
}

int Button::getCheck() const {
    auto* b = qobject_cast<QAbstractButton*>(inner_);
    return b && b->isChecked() ? 1 : 0;
}

// Runs the same path as the user's click, including the notification; Qt ignores it on a disabled
// button.
void Button::click() {
    if (auto* b = qobject_cast<QAbstractButton*>(inner_)) b->click();
}

void Button::setWindowText(const std::string& text) {
    Window::setText(text);
    if (auto* b = qobject_cast<QAbstractButton*>(inner_)) b->setText(qs(text));
    if (auto* g = qobject_cast<QGroupBox*>(inner_)) g->setTitle(qs(text));
}

std::string Button::windowText() const { return text(); }

// ---------------------------------------------------------------- Edit

struct Edit::EditImpl : QObject {
    // Not owned; the owner holds this object and so outlives it.
    Edit* owner = nullptr;
    // The native field: the control's own, or the one inside a combo box.
    QLineEdit* le = nullptr;
    // True for the field of a combo box, which brings its own line edit. Must be set before
    // create(), since createInner goes by it.
    bool external = false;
    // True while a key pressed in the native field is being offered to onChar; tells it apart from
    // a character sent as a message.
    bool fromKey = false;
    // The answer of onChar to that key: true lets the native field handle it.
    bool pass = false;

    // Offers a typed character to the control as a Char message before the native field sees it.
    // For an 'x' that the hook accepts, onChar sets `pass`, the filter returns false and the field
    // inserts the letter itself. If the hook refuses, `pass` stays false and the key is swallowed.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Arrows, Home and other keys without a text go straight to the native field.
        if (t.isEmpty()) return false;
        const u32 ch = t.at(0).unicode();
        // Return, Tab, Escape and Delete carry a text too, but they are no characters to be
        // entered and pass by the hook. Backspace is offered like a letter.
        if (ch == '\r' || ch == '\t' || ch == 0x1B || ch == 0x7F) return false;
        fromKey = true;
        pass = false;
        owner->send(msg::Char, ch, 1);
        fromKey = false;
        return !pass;
    }
};

Edit::Edit() : e_(std::make_unique<EditImpl>()) { e_->owner = this; }
Edit::~Edit() = default;

bool Edit::isComboField() const { return e_->external; }

QWidget* Edit::createInner(QWidget* host) {
    if (e_->external) return nullptr;
    auto* le = new QLineEdit(host);
    attachLineEdit(le);
    return le;
}

// Called for the field of the control's own and, by ComboBox, for the box's line edit. Styles are
// applied here because the field does not exist any earlier.
void Edit::attachLineEdit(QWidget* w) {
    auto* le = qobject_cast<QLineEdit*>(w);
    if (!le) return;
    e_->le = le;
    le->installEventFilter(e_.get());
    le->setReadOnly(controlStyle_ & res::cs::ReadOnly);
    if (controlStyle_ & res::cs::Right) le->setAlignment(Qt::AlignRight);
    // For a combo box's field the box connects this signal itself, so that the notification
    // carries the box's id and goes to the box's parent.
    if (!e_->external)
        QObject::connect(le, &QLineEdit::textChanged, le, [this] { notifyParent(notify::EditChange); });
}

void Edit::onChar(u32 ch, u32) {
    // The hook comes first and can refuse both typed characters and those sent as messages.
    if (hook_ && !hook_->onChar(*this, ch)) return;
    if (e_->fromKey) {
        e_->pass = true;   // the native edit handles the key itself
        return;
    }
    // A character sent by the program has no key event behind it, so it is entered by hand.
    // Control characters other than Backspace are dropped.
    if (!e_->le || e_->le->isReadOnly()) return;
    if (ch == key::Back) e_->le->backspace();
    else if (ch >= 0x20) e_->le->insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1));
}

void Edit::setWindowText(const std::string& text) {
    Window::setText(text);
    // Setting the same text again would clear the selection and the undo history. A different text
    // raises textChanged, so a change by the program sends EditChange as well.
    if (e_->le && e_->le->text() != qs(text)) e_->le->setText(qs(text));
}

// Once there is a native field its text is the valid one: typing does not update the text kept by
// Window.
std::string Edit::windowText() const { return e_->le ? e_->le->text().toStdString() : text(); }

// Positions count characters, with the end not included. A negative start removes the selection; a
// negative or too large end means the end of the text. In a text of 5 characters, (2, -1) selects
// 3 from position 2, and (9, -1) selects nothing, at the end.
void Edit::setSel(int start, int end) {
    if (!e_->le) return;
    const int n = int(e_->le->text().size());
    if (start < 0) {
        e_->le->deselect();
        return;
    }
    if (end < 0 || end > n) end = n;
    e_->le->setSelection(std::min(start, n), end - std::min(start, n));
}

// Without a selection both values are the cursor's position.
std::pair<int, int> Edit::getSel() const {
    if (!e_->le) return {0, 0};
    if (!e_->le->hasSelectedText()) return {int(e_->le->cursorPosition()), int(e_->le->cursorPosition())};
    return {int(e_->le->selectionStart()), int(e_->le->selectionEnd())};
}

void Edit::replaceSel(const std::string& text) {
    if (e_->le) e_->le->insert(qs(text));
}

// The style bit is changed too, so that a field attached later starts with the right state.
void Edit::setReadOnly(bool readOnly) {
    controlStyle_ = readOnly ? (controlStyle_ | res::cs::ReadOnly) : (controlStyle_ & ~res::cs::ReadOnly);
    if (e_->le) e_->le->setReadOnly(readOnly);
}

// 0 or less lifts the limit to 32767, which is QLineEdit's own default.
void Edit::limitText(int maxChars) {
    if (e_->le) e_->le->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

// ---------------------------------------------------------------- SpinButton

QWidget* SpinButton::createInner(QWidget* host) {
    auto* box = new QWidget(host);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* up = new QToolButton(box);
    auto* down = new QToolButton(box);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    // The arrows share the control's height: 20 pixels, or the buddy's.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setFixedHeight(kArrowsHeight);
    for (QToolButton* b : {up, down}) {
        b->setFixedWidth(16);
        // With the height hints ignored and equal stretch, the two arrows halve the height
        // whatever it is.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
        l->addWidget(b, 1);
    }
    // Goes by press and release rather than by click: the first step is made as the arrow goes
    // down, and it repeats until it is let go.
    QObject::connect(up, &QToolButton::pressed, box, [this] { pressArrow(true); });
    QObject::connect(down, &QToolButton::pressed, box, [this] { pressArrow(false); });
    QObject::connect(up, &QToolButton::released, box, [this] { releaseArrow(); });
    QObject::connect(down, &QToolButton::released, box, [this] { releaseArrow(); });
    return box;
}

namespace {
constexpr u32 kSpinRepeatTimer = 1;
}

// The pointer is used at each step, so the buddy has to live for as long as it is set here. Null
// detaches it.
void SpinButton::setBuddy(Control* buddy) {
    buddy_ = buddy;
    fitToBuddy();
}

// A spin beside its buddy is as tall as the buddy.
void SpinButton::fitToBuddy() {
    if (!inner_) return;
    const QWidget* b = buddy_ && buddy_->isCreated() ? buddy_->widget() : nullptr;
    // Asks for the buddy's preferred height, not its present one, which may not have been laid out
    // yet.
    const int h = b ? b->sizeHint().height() : kArrowsHeight;
    // At least 2 pixels, one for each arrow.
    inner_->setFixedHeight(std::max(h, 2));
    if (Window* p = parent(); p && isCreated()) detail::layoutNow(*p);
}

// Makes the first step at once, then starts the timer with the longer wait of a first repeat.
// heldSince_ is what the acceleration is counted from.
void SpinButton::pressArrow(bool up) {
    held_ = up ? 1 : -1;
    heldSince_ = Clock::now();
    step(up ? sb::LineUp : sb::LineDown);
    if (isCreated()) setTimer(kSpinRepeatTimer, kRepeatDelayMs);
}

void SpinButton::releaseArrow() {
    held_ = 0;
    if (isCreated()) killTimer(kSpinRepeatTimer);
}

void SpinButton::onTimer(u32 timerId) {
    if (timerId != kSpinRepeatTimer) return;
    // Also stops when the control was disabled while the arrow was held.
    if (!held_ || !isEnabled()) {
        releaseArrow();
        return;
    }
    // Divides the clock's units by the units in one millisecond.
    const i64 heldMs = (Clock::now() - heldSince_) / Clock::fromMs(1);
    // The last entry whose time has come wins, so accel_ has to be in rising order of seconds.
    // With entries (0 s, 1), (2 s, 5) and (5 s, 20), an arrow held for 3000 ms steps by 5.
    int increment = 1;
    for (const SpinAccel& a : accel_)
        if (heldMs >= i64(a.seconds) * 1000) increment = a.increment;
    step(held_ > 0 ? sb::LineUp : sb::LineDown, increment);
    // Starts the same timer anew with the repeat period in place of the first delay.
    setTimer(kSpinRepeatTimer, kRepeatPeriodMs);
}

void SpinButton::setRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // Pulls the present position into the new range.
    setPos(pos_);
}

// The limits may be given in reverse, but std::clamp needs the smaller one first. Reversed limits
// do not turn the arrows round: up still adds.
void SpinButton::setPos(int pos) { pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_)); }

// Makes one move, from an arrow or from its repeat. A hook on the buddy that accepts the scroll
// does all the work, and pos_ then stays as it is. Otherwise the position moves and, with the
// SetBuddyInt style, the buddy's text with it.
void SpinButton::step(u32 code, int increment) {
    if (!isEnabled()) return;
    increment = std::max(1, increment);
    // A hooked buddy takes the steps one by one.
    if (buddy_ && buddy_->hook() && buddy_->hook()->onVScroll(*buddy_, code)) {
        // The call in the condition above was the first step already: an increment of 5 makes 4
        // more here.
        for (int i = 1; i < increment; ++i) buddy_->hook()->onVScroll(*buddy_, code);
        notifyParent(notify::Scroll);
        return;
    }
    const int delta = code == sb::LineUp ? increment : -increment;
    if (buddy_ && (controlStyle_ & res::cs::SetBuddyInt)) {
        // Starts from the number in the buddy, so that a value typed there is continued: with pos_
        // at 3 and "12" in the field, one step up gives 13. A text that does not begin with a
        // number leaves pos_ as the start and gives 4.
        int v = pos_;
        const std::string t = buddy_->windowText();
        char* end = nullptr;
        const long parsed = std::strtol(t.c_str(), &end, 10);
        if (end != t.c_str()) v = int(parsed);
        setPos(v + delta);
        buddy_->setWindowText(std::to_string(pos_));
    } else {
        setPos(pos_ + delta);
    }
    // Sent last, when the position and the buddy's text are already the new ones.
    notifyParent(notify::Scroll);
}

// ---------------------------------------------------------------- ComboBox

namespace {

class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    // The combo box does not own its delegate: the parent does.
    OwnerDrawDelegate(ComboBox* combo, QObject* parent) : QStyledItemDelegate(parent), combo_(combo) {}
    // The combo box's measureItem gives the size; a derived class changes the row height there.
    // Results below 1 are raised so that a row keeps some area.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        MeasureItemInfo m{index.row(), option.rect.width(), 0};
        combo_->measureItem(m);
        return QSize(std::max(m.itemWidth, 1), std::max(m.itemHeight, 1));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        u32 state = 0;
        if (option.state & QStyle::State_Selected) state |= ods::Selected;
        if (!(option.state & QStyle::State_Enabled)) state |= ods::Disabled;
        // Dc draws on an image, so the item is drawn with its corner at (0, 0) and then copied to
        // its place in the list.
        QImage img(std::max(1, r.width()), std::max(1, r.height()), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block ends the context before the image is used as a source.
            Dc dc(img, Rect());
            DrawItemInfo info{index.row(), oda::DrawEntire, state, Rect(0, 0, r.width(), r.height()),
                              index.data(Qt::DisplayRole).toString().toStdString(), &dc};
            combo_->drawItem(info);
        }
        painter->drawImage(r.topLeft(), img);
    }

private:
    ComboBox* combo_;
};

// A combo box whose closed field shows the owner-drawn current item.
class OwnerCombo : public QComboBox {
public:
    OwnerCombo(ComboBox* owner, QWidget* parent) : QComboBox(parent), owner_(owner) {}

    // Turns the height of the list into a number of rows, with the first row's height standing for
    // all: 100 pixels at 16 a row show 6. A list without height keeps the limit set in
    // createInner.
    void showPopup() override {
        if (const int h = owner_->listHeight(); h > 0 && count() > 0)
            setMaxVisibleItems(std::max(1, h / std::max(1, view()->sizeHintForRow(0))));
        QComboBox::showPopup();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!owner_->ownerDraw() || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        QPainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The style draws the frame and the arrow; the owner draws the item over it, so no text is
        // left for the style.
        opt.currentText.clear();
        style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // Nothing is chosen, or the field has no area to make an image of.
        if (currentIndex() < 0 || field.isEmpty()) return;
        QImage img(field.width(), field.height(), QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            Dc dc(img, Rect());
            DrawItemInfo info{currentIndex(), oda::DrawEntire, ods::ComboBoxEdit | (hasFocus() ? ods::Selected : 0u),
                              Rect(0, 0, field.width(), field.height()), itemText(currentIndex()).toStdString(), &dc};
            owner_->drawItem(info);
        }
        p.drawImage(field.topLeft(), img);
    }

private:
    ComboBox* owner_;
};

// A null widget gives null, so the methods that test the result do nothing before creation.
QComboBox* comboOf(QWidget* w) { return qobject_cast<QComboBox*>(w); }

} // namespace

ComboBox::~ComboBox() = default;

bool ComboBox::ownerDraw() const { return controlStyle_ & res::cs::OwnerDraw; }

QWidget* ComboBox::createInner(QWidget* host) {
    auto* c = new OwnerCombo(this, host);
    // The list drops down below the box, as many rows as its height holds
    // (the style would otherwise lay every item over the box).
    c->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    c->setMaxVisibleItems(12);
    if (ownerDraw()) c->setItemDelegate(new OwnerDrawDelegate(this, c));
    // Qt raises activated for the user's choice and not for setCurrentIndex, so a selection made
    // by the program sends no SelChange.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [this](int) {
        notifyParent(notify::SelChange);
        notifyParent(notify::SelEndOk);
    });
    if (kind_ == Kind::DropDown) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // The field holds what the user typed: no completion from the list.
        c->setCompleter(nullptr);
        edit_ = std::make_unique<Edit>();
        // Set before create(), so that the Edit makes no field of its own. It stands for the box's
        // line edit: hooks and text calls on it work as on any Edit.
        edit_->e_->external = true;
        if (edit_->create(this, Rect(0, 0, 0, 0), ws::Child, 1001)) {
            edit_->attachLineEdit(c->lineEdit());
            QObject::connect(c->lineEdit(), &QLineEdit::textChanged, c, [this] { notifyParent(notify::EditChange); });
        }
    }
    return c;
}

// The height the box is created with includes its dropped list. With 120 pixels and a closed box
// of 22, listHeight_ becomes 98, used by showPopup, and the window shrinks to 22.
bool ComboBox::onCreate() {
    if (!Control::onCreate()) return false;
    QComboBox* c = comboOf(inner_);
    if (!c) return true;
    const Rect r = windowRect();
    const int closed = c->sizeHint().height();
    listHeight_ = std::max(0, r.height() - closed);
    if (r.height() != closed) setWindowPos(Rect(r.left, r.top, r.right, r.top + closed));
    return true;
}

void ComboBox::applyFont() {
    Control::applyFont();
    // The row heights of drawn items come from measureItem, which goes by the font, so the rows
    // have to be laid out again.
    if (auto* c = comboOf(inner_); c && ownerDraw()) c->view()->doItemsLayout();
}

// Returns the index of the new entry, or -1 before creation.
int ComboBox::addString(const std::string& text) {
    QComboBox* c = comboOf(inner_);
    if (!c) return -1;
    int at = c->count();
    // Goes in after all entries that are not greater, without regard to case: "pear" added to
    // "apple", "Pear" lands at index 2. This relies on the entries being in order already.
    if (controlStyle_ & res::cs::Sort) {
        at = 0;
        while (at < c->count() && c->itemText(at).compare(qs(text), Qt::CaseInsensitive) <= 0) ++at;
    }
    // QComboBox makes the first entry of an empty list current by itself; the index from before
    // tells whether that has to be undone.
    const int before = c->currentIndex();
    c->insertItem(at, qs(text));
    // A new list has no selection until the program or the user makes one.
    if (before < 0 && !c->isEditable()) c->setCurrentIndex(-1);
    return at;
}

// An index outside the list appends. The Sort style is not looked at here.
int ComboBox::insertString(int index, const std::string& text) {
    QComboBox* c = comboOf(inner_);
    if (!c) return -1;
    if (index < 0 || index > c->count()) index = c->count();
    const int before = c->currentIndex();
    c->insertItem(index, qs(text));
    if (before < 0 && !c->isEditable()) c->setCurrentIndex(-1);
    return index;
}

// Returns the number of entries left, or -1 for a bad index.
int ComboBox::deleteString(int index) {
    QComboBox* c = comboOf(inner_);
    if (!c || index < 0 || index >= c->count()) return -1;
    c->removeItem(index);
    return c->count();
}

void ComboBox::resetContent() {
    if (QComboBox* c = comboOf(inner_)) {
        c->clear();
        if (c->isEditable()) c->setEditText(QString());
    }
}

int ComboBox::getCount() const { return comboOf(inner_) ? comboOf(inner_)->count() : 0; }
int ComboBox::getCurSel() const { return comboOf(inner_) ? comboOf(inner_)->currentIndex() : -1; }

// An index outside the list clears the selection and returns -1. No SelChange goes out, but in an
// editable box the field takes the entry's text, which can send EditChange.
int ComboBox::setCurSel(int index) {
    QComboBox* c = comboOf(inner_);
    if (!c) return -1;
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return -1;
    }
    c->setCurrentIndex(index);
    return index;
}

std::string ComboBox::getLBText(int index) const {
    QComboBox* c = comboOf(inner_);
    if (!c || index < 0 || index >= c->count()) return {};
    return c->itemText(index).toStdString();
}

// Searches round the list, beginning after `start` and looking at `start` itself last: of 4
// entries, start 2 gives the order 3, 0, 1, 2, and a negative start gives 0, 1, 2, 3. With an
// empty list the loop does not run, so there is no division by 0.
int ComboBox::findString(int start, const std::string& prefix) const {
    const int n = getCount();
    const QString p = qs(prefix);
    for (int k = 1; k <= n; ++k) {
        const int i = ((start < 0 ? -1 : start) + k) % n;
        if (comboOf(inner_)->itemText(i).startsWith(p, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

// Searches in the order of findString, but the whole text has to match; case does not count.
int ComboBox::findStringExact(int start, const std::string& text) const {
    const int n = getCount();
    const QString t = qs(text);
    for (int k = 1; k <= n; ++k) {
        const int i = ((start < 0 ? -1 : start) + k) % n;
        if (comboOf(inner_)->itemText(i).compare(t, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Without a match the present selection stays.
int ComboBox::selectString(int start, const std::string& prefix) {
    const int i = findString(start, prefix);
    if (i >= 0) setCurSel(i);
    return i;
}

void ComboBox::setItemData(int index, std::intptr_t data) {
    if (QComboBox* c = comboOf(inner_); c && index >= 0 && index < c->count())
        c->setItemData(index, QVariant::fromValue<qlonglong>(data), Qt::UserRole);
}

// 0 stands for a bad index as well as for an entry whose data was not set.
std::intptr_t ComboBox::getItemData(int index) const {
    QComboBox* c = comboOf(inner_);
    if (!c || index < 0 || index >= c->count()) return 0;
    return std::intptr_t(c->itemData(index, Qt::UserRole).toLongLong());
}

int ComboBox::getItemHeight() const {
    MeasureItemInfo m{0, 0, 0};
    // measureItem is not const, since derived classes may override it freely; the cast lets this
    // query stay const.
    const_cast<ComboBox*>(this)->measureItem(m);
    return m.itemHeight;
}

void ComboBox::setWindowText(const std::string& text) {
    Window::setText(text);
    if (edit_) edit_->setWindowText(text);
    else if (QComboBox* c = comboOf(inner_)) {
        // Looks for the whole text without regard to case. Without a match the selection stays as
        // it was.
        const int i = c->findText(qs(text), Qt::MatchFixedString);
        if (i >= 0) c->setCurrentIndex(i);
    }
}

std::string ComboBox::windowText() const {
    if (edit_) return edit_->windowText();
    const int i = getCurSel();
    return i >= 0 ? getLBText(i) : std::string();
}

// Acts as the user's choice does: the selection and the field change first, then the same two
// notifications go out in the same order as from the native box. A disabled box ignores it.
void ComboBox::chooseIndex(int index) {
    if (!isEnabled()) return;
    setCurSel(index);
    if (edit_ && index >= 0) edit_->setWindowText(getLBText(index));
    notifyParent(notify::SelChange);
    notifyParent(notify::SelEndOk);
}

void ComboBox::measureItem(MeasureItemInfo& info) { info.itemHeight = textHeightOf(font_); }

// The standard look of a drawn item: text in the box's font, on the highlight colour when
// selected. An id below 0 means there is no item to draw.
void ComboBox::drawItem(DrawItemInfo& info) {
    if (info.itemId < 0 || !info.dc) return;
    Dc& dc = *info.dc;
    const bool selected = info.itemState & ods::Selected;
    dc.fillRect(info.rcItem, sysColor(selected ? SysColor::Highlight : SysColor::Window));
    font_.select(dc);
    dc.setBkTransparent(true);
    dc.setTextColor(sysColor(selected ? SysColor::HighlightText : SysColor::WindowText));
    dc.textOut({info.rcItem.left + 1, info.rcItem.top}, info.itemText);
}

// Draws one item off the screen, through the same drawItem as the list. `inspect` must do its
// reading during the call, since the image and its context are gone afterwards.
void ComboBox::renderItem(int index, u32 state, Size size, std::function<void(Dc&)> inspect) {
    Scratch s(size);
    Dc dc(s.image, Rect());
    DrawItemInfo info{index, oda::DrawEntire, state, Rect(0, 0, size.cx, size.cy), getLBText(index), &dc};
    drawItem(info);
    if (inspect) inspect(dc);
}

// ---------------------------------------------------------------- ListBox

namespace {
QListWidget* listOf(QWidget* w) { return qobject_cast<QListWidget*>(w); }
// Programmatic changes of a list box select without notifying.
struct Quiet {
    QWidget* w;
    bool old;
    // Remembers whether signals were blocked already and puts that back at the end, so that one
    // guard inside another does not unblock too early. Null is accepted.
    explicit Quiet(QWidget* q) : w(q), old(q ? q->signalsBlocked() : false) {
        if (w) w->blockSignals(true);
    }
    ~Quiet() {
        if (w) w->blockSignals(old);
    }
};
} // namespace

// Draws an item's tab-separated parts at the list's tab stops (pixels
// from the text origin); the item's background and focus as the style has them.
class TabStopDelegate : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    std::vector<int> stops;
    bool noSelection = false;   // no line is ever drawn selected or with the focus

    // Where a tab at `x` (pixels from the text origin) goes on to; without
    // stops a tab is a blank.
    int nextStop(int x, const QFontMetrics& fm) const {
        if (stops.empty()) return x + fm.horizontalAdvance(QLatin1Char(' '));
        for (int s : stops)
            if (s > x) return s;
        // Past the last stop the stops go on at the distance of the last two. With stops 40 and
        // 100, x = 120 gives 100 + (20 / 60 + 1) * 60 = 160. A single stop repeats at its own
        // width.
        const int last = stops.back();
        const int step = std::max(1, stops.size() > 1 ? last - stops[stops.size() - 2] : last);
        return last + ((x - last) / step + 1) * step;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        if (noSelection) opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        const QStringList parts = opt.text.split(QLatin1Char('\t'));
        // With the text taken out the style draws the background, selection and focus, and the
        // parts are drawn over it one by one.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        // The painter is shared with the other rows, so its font and pen are put back at the end.
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                          opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                             : QPalette::Text));
        const QFontMetrics fm(opt.font);
        int x = 0;
        for (int i = 0; i < parts.size(); ++i) {
            // A tab goes on from where the part before it ended. Two tabs in a row make an empty
            // part, which moves on by one more stop.
            if (i > 0) x = nextStop(x, fm);
            if (x >= r.width()) break;
            painter->drawText(QRect(r.left() + x, r.top(), r.width() - x, r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
            x += fm.horizontalAdvance(parts[i]);
        }
        painter->restore();
    }
};

ListBox::~ListBox() = default;

bool ListBox::noSelection() const { return controlStyle_ & res::cs::NoSel; }

// Keeps the stops in dialog units and drops those that are not greater than the one before: 40,
// 30, 80 becomes 40, 80. nextStop relies on this rising order.
void ListBox::setTabStops(std::vector<int> dialogUnits) {
    tabStops_.clear();
    for (int s : dialogUnits)
        if (s > 0 && (tabStops_.empty() || s > tabStops_.back())) tabStops_.push_back(s);
    applyTabStops();
}

std::vector<int> ListBox::tabStopPixels() const {
    std::vector<int> px;
    QListWidget* l = listOf(inner_);
    if (!l) return px;
    // The dialog's units where the list sits in one, else the list font's.
    int baseX = 0;
    if (Dialog* d = dialog()) {
        baseX = d->dialogBaseUnits().cx;
    } else {
        const QFontMetrics fm(l->font());
        // Half the width of 26 letters out of 52, rounded: 312 pixels give (312 / 26 + 1) / 2 = 6
        // for the average letter.
        baseX = std::max(1, (fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2);
    }
    // Horizontal dialog units are quarters of the base width: with a base of 6, a stop at 32 lies
    // at 48 pixels.
    for (int s : tabStops_) px.push_back(s * baseX / 4);
    return px;
}

// Runs after each change of stops or font, because the pixels depend on the font. onCreate applies
// the font, and that also brings in stops set before creation.
void ListBox::applyTabStops() {
    QListWidget* l = listOf(inner_);
    if (!l) return;
    auto* delegate = dynamic_cast<TabStopDelegate*>(l->itemDelegate());
    // A plain list keeps Qt's own delegate. Once this one is installed it stays and is updated,
    // also when the stops are taken away.
    if (tabStops_.empty() && !delegate && !noSelection()) return;
    if (!delegate) {
        delegate = new TabStopDelegate(l);   // the list does not own its delegate: the parent does
        l->setItemDelegate(delegate);
    }
    delegate->stops = tabStopPixels();
    delegate->noSelection = noSelection();
    l->viewport()->update();
}

void ListBox::applyFont() {
    Control::applyFont();
    applyTabStops();
}

QWidget* ListBox::createInner(QWidget* host) {
    auto* l = new QListWidget(host);
    l->setSelectionMode(noSelection()                         ? QAbstractItemView::NoSelection
                        : (controlStyle_ & res::cs::MultiSel) ? QAbstractItemView::MultiSelection
                                                              : QAbstractItemView::SingleSelection);
    // Qt raises this for the program's changes as well as the user's, which is why the methods
    // below put a Quiet around theirs.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [this] { notifyParent(notify::SelChange); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [this] { notifyParent(notify::DblClk); });
    return l;
}

int ListBox::addString(const std::string& text) {
    QListWidget* l = listOf(inner_);
    if (!l) return -1;
    Quiet q(l);
    int at = l->count();
    // The same order as in ComboBox::addString: after equal entries, without regard to case.
    if (controlStyle_ & res::cs::Sort) {
        at = 0;
        while (at < l->count() && l->item(at)->text().compare(qs(text), Qt::CaseInsensitive) <= 0) ++at;
    }
    l->insertItem(at, qs(text));
    return at;
}

int ListBox::insertString(int index, const std::string& text) {
    QListWidget* l = listOf(inner_);
    if (!l) return -1;
    Quiet q(l);
    if (index < 0 || index > l->count()) index = l->count();
    l->insertItem(index, qs(text));
    return index;
}

int ListBox::deleteString(int index) {
    QListWidget* l = listOf(inner_);
    if (!l || index < 0 || index >= l->count()) return -1;
    Quiet q(l);
    // takeItem gives the item up to the caller, who has to delete it.
    delete l->takeItem(index);
    return l->count();
}

void ListBox::resetContent() {
    Quiet q(inner_);
    if (QListWidget* l = listOf(inner_)) l->clear();
}

int ListBox::getCount() const { return listOf(inner_) ? listOf(inner_)->count() : 0; }

// With several lines selected this is the one Qt names first, not necessarily the topmost;
// selectedItems() gives them in order.
int ListBox::getCurSel() const {
    QListWidget* l = listOf(inner_);
    if (!l) return -1;
    const auto sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.front());
}

int ListBox::setCurSel(int index) {
    QListWidget* l = listOf(inner_);
    if (!l || noSelection()) return -1;
    Quiet q(l);
    // Cleared before the index is tested, so an index outside the list leaves nothing selected.
    l->clearSelection();
    if (index < 0 || index >= l->count()) return -1;
    l->setCurrentRow(index);
    // Whether setCurrentRow selects depends on the selection mode; this line makes sure of it.
    l->item(index)->setSelected(true);
    return index;
}

std::string ListBox::getText(int index) const {
    QListWidget* l = listOf(inner_);
    if (!l || index < 0 || index >= l->count()) return {};
    return l->item(index)->text().toStdString();
}

// Goes round the list from the line after `start`, as ComboBox::findString does.
int ListBox::findStringExact(int start, const std::string& text) const {
    const int n = getCount();
    for (int k = 1; k <= n; ++k) {
        const int i = ((start < 0 ? -1 : start) + k) % n;
        if (listOf(inner_)->item(i)->text().compare(qs(text), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

void ListBox::setItemData(int index, std::intptr_t data) {
    if (QListWidget* l = listOf(inner_); l && index >= 0 && index < l->count())
        l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

std::intptr_t ListBox::getItemData(int index) const {
    QListWidget* l = listOf(inner_);
    if (!l || index < 0 || index >= l->count()) return 0;
    return std::intptr_t(l->item(index)->data(Qt::UserRole).toLongLong());
}

void ListBox::setSel(int index, bool selected) {
    QListWidget* l = listOf(inner_);
    if (!l || noSelection()) return;
    Quiet q(l);
    // A negative index means all lines.
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(selected);
    } else if (index < l->count()) {
        l->item(index)->setSelected(selected);
    }
}

bool ListBox::getSel(int index) const {
    QListWidget* l = listOf(inner_);
    return l && index >= 0 && index < l->count() && l->item(index)->isSelected();
}

std::vector<int> ListBox::selectedItems() const {
    std::vector<int> out;
    for (int i = 0; i < getCount(); ++i)
        if (getSel(i)) out.push_back(i);
    return out;
}

// Acts as the user's click does. In a list with multiple selection the line is added to those
// already selected.
void ListBox::chooseIndex(int index, bool doubleClick) {
    QListWidget* l = listOf(inner_);
    if (!l || !isEnabled() || noSelection() || index < 0 || index >= l->count()) return;
    {
        // Clearing and selecting would each raise the native signal; held back, they leave the
        // parent with the single SelChange sent below.
        Quiet q(l);
        if (!(controlStyle_ & res::cs::MultiSel)) l->clearSelection();
        l->setCurrentRow(index);
        l->item(index)->setSelected(true);
    }
    notifyParent(notify::SelChange);
    if (doubleClick) notifyParent(notify::DblClk);
}

// ---------------------------------------------------------------- Slider

namespace {
QSlider* sliderOf(QWidget* w) { return qobject_cast<QSlider*>(w); }

// Towards the minimum counts as up, towards the maximum as down. What is none of the steps is the
// thumb being dragged.
u32 scrollCodeOf(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return sb::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return sb::LineDown;
    case QAbstractSlider::SliderPageStepSub: return sb::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return sb::PageDown;
    case QAbstractSlider::SliderToMinimum: return sb::Top;
    case QAbstractSlider::SliderToMaximum: return sb::Bottom;
    default: return sb::ThumbTrack;
    }
}

int qtKeyOf(u32 k) {
    switch (k) {
    case key::Left: return Qt::Key_Left;
    case key::Right: return Qt::Key_Right;
    case key::Up: return Qt::Key_Up;
    case key::Down: return Qt::Key_Down;
    case key::PageUp: return Qt::Key_PageUp;
    case key::PageDown: return Qt::Key_PageDown;
    case key::Home: return Qt::Key_Home;
    case key::End: return Qt::Key_End;
    default: return 0;
    }
}
} // namespace

QWidget* Slider::createInner(QWidget* host) {
    auto* s = new QSlider((controlStyle_ & res::cs::Vertical) ? Qt::Vertical : Qt::Horizontal, host);
    s->setRange(0, 100);
    // The action comes before the move it makes; the move then tells what
    // moved the slider. Letting the thumb go ends a drag.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [this](int action) { pendingCode_ = scrollCodeOf(action); });
    QObject::connect(s, &QSlider::valueChanged, s, [this] {
        notifyScroll(pendingCode_);
        // The code is used up by one move. A change of value that no action announced is then
        // reported as ThumbPosition.
        pendingCode_ = sb::ThumbPosition;
    });
    QObject::connect(s, &QSlider::sliderReleased, s, [this] { notifyScroll(sb::ThumbPosition); });
    return s;
}

// The notification says just that the slider scrolled, so the code is stored before the parent is
// told.
void Slider::notifyScroll(u32 code) {
    scrollCode_ = code;
    notifyParent(notify::Scroll);
}

void Slider::setRange(int minimum, int maximum) {
    // A narrower range can move the value, which would otherwise notify the parent.
    Quiet q(inner_);
    if (QSlider* s = sliderOf(inner_)) s->setRange(minimum, maximum);
}
int Slider::rangeMin() const { return sliderOf(inner_) ? sliderOf(inner_)->minimum() : 0; }
int Slider::rangeMax() const { return sliderOf(inner_) ? sliderOf(inner_)->maximum() : 0; }
void Slider::setPos(int pos) {
    Quiet q(inner_);
    if (QSlider* s = sliderOf(inner_)) s->setValue(pos);
}
int Slider::getPos() const { return sliderOf(inner_) ? sliderOf(inner_)->value() : 0; }
void Slider::setPageSize(int size) {
    if (QSlider* s = sliderOf(inner_)) s->setPageStep(size);
}
void Slider::setTicFreq(int freq) {
    if (QSlider* s = sliderOf(inner_)) {
        s->setTickInterval(freq);
        s->setTickPosition(freq > 0 ? QSlider::TicksBelow : QSlider::NoTicks);
    }
}
// Makes the moves of a drag so that the parent hears what it would from the mouse. From 10 to 50
// it hears ThumbTrack at 30, ThumbTrack at 50 and then ThumbPosition as the thumb is let go.
void Slider::userMove(int pos) {
    QSlider* s = sliderOf(inner_);
    if (!s || !isEnabled()) return;
    // By way of the half-way point, as a hand moves it.
    s->setSliderDown(true);
    s->setSliderPosition(s->value() + (pos - s->value()) / 2);
    s->setSliderPosition(pos);
    s->setSliderDown(false);
}

// Sends real key events, so that the slider's own key handling picks the action and with it the
// scroll code. sendEvent delivers at once: the parent has been told when this returns. Keys that
// qtKeyOf does not know are ignored.
void Slider::userKey(u32 k) {
    QSlider* s = sliderOf(inner_);
    const int qk = qtKeyOf(k);
    if (!s || !isEnabled() || qk == 0) return;
    QKeyEvent press(QEvent::KeyPress, qk, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &press);
    QKeyEvent release(QEvent::KeyRelease, qk, Qt::NoModifier);
    QCoreApplication::sendEvent(s, &release);
}

} // namespace plat
