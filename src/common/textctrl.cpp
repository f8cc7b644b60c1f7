/*
 * Filters what is typed into a numeric edit, steps its value, and measures and paints small text
 * controls. SubclassDlgItem has to succeed before an edit is watched; after that the hook
 * overrides pass characters to OnChar and scroll steps to OnVScroll, and both report refusals
 * through OnBadInput. The combo box and the static text draw with system colours and select their
 * font into the device context before measuring or drawing.
 */
#include "common/textctrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/text.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/dialog.h"

// ---------------------------------------------------------------- CNumEdit

u16 CNumEdit::CharClass(u32 ch) {
    // Control has all bits set, so Backspace or Tab passes any mask except 0.
    if (ch < 0x20) return numedit::Control;
    if (ch >= '0' && ch <= '9') return numedit::Digit;
    if (ch == '-') return numedit::Minus;
    if (ch == '.') return numedit::Point;
    // Tested before the letters: Exponent (0x24) includes the Letter bit, so e passes a mask with
    // either bit, while classed as a plain Letter it would fail a mask of 0x20.
    if (ch == 'e' || ch == 'E') return numedit::Exponent;
    if (ch < 0x80 ? std::isalpha(int(ch)) != 0 : ch >= 0xC0) return numedit::Letter;
    return numedit::Other;
}

bool CNumEdit::SubclassDlgItem(u32 id, plat::Window* parent, u16 mask) {
    m_nMask = mask;
    if (!parent) return false;
    plat::Control* c = nullptr;
    for (plat::Window* w : parent->children())
        if (w->id() == int(id)) {
            // The first child with this id decides; if it is no Control, the search ends and the
            // call fails.
            c = dynamic_cast<plat::Control*>(w);
            break;
        }
    if (!c) return false;
    plat::Edit* edit = nullptr;
    if (c->isClass("Edit")) {
        edit = dynamic_cast<plat::Edit*>(c);
    } else if (c->isClass("ComboBox")) {
        for (plat::Window* w : c->children())
            if (auto* e = dynamic_cast<plat::Edit*>(w); e && e->isClass("Edit")) {
                edit = e;
                break;
            }
    }
    if (!edit) return false;
    m_pEdit = edit;
    edit->setHook(this);
    return true;
}

bool CNumEdit::OnChar(u32 ch, u32, u32) {
    if (Accepts(m_nMask, ch)) return true;
    OnBadInput();
    return false;
}

void CNumEdit::OnVScroll(u32 code, u32) {
    if (!m_pEdit || (code != plat::sb::LineUp && code != plat::sb::LineDown)) return;
    m_pEdit->setFocus();
    // The value is the parent's dialog-item integer of this control's id.
    plat::Window* owner = m_pEdit->isComboField() ? m_pEdit->parent() : m_pEdit;
    // For a combo field the edit's parent is the combo, so the dialog is one level further up and
    // the id is the combo's.
    plat::Dialog* dlg = owner ? dynamic_cast<plat::Dialog*>(owner->parent()) : nullptr;
    std::optional<i64> v;
    if (dlg) v = dlg->itemInt(owner->id(), true);
    // The sum is 64-bit and cannot overflow: a step up from 32767 gives 32768 and one down from 0
    // gives -1, and both are refused with the text left as it was.
    const i64 next = v ? *v + (code == plat::sb::LineUp ? 1 : -1) : -1;
    if (!v || next < 0 || next > 32767) {
        OnBadInput();
    } else {
        m_pEdit->setWindowText(plat::formatC("%lld", static_cast<long long>(next)));
    }
    m_pEdit->setSel(0, -1);
}

void CNumEdit::OnBadInput() {
    plat::Control* target = m_pEdit;
    if (m_pEdit && m_pEdit->isComboField()) target = dynamic_cast<plat::Control*>(m_pEdit->parent());
    // Without a target the reply counts as 0, so the beep still sounds.
    const plat::LResult reply = target ? target->notifyParent(plat::notify::BadInput) : 0;
    // The system's default beep.
    if (reply != -1) plat::beep(0, 0);
}

// ---------------------------------------------------------------- fonts

void MakeLogFont(LOGFONT* lf, int height, int weight, const char* face) {
    if (!lf) return;
    *lf = LOGFONT{};
    lf->height = height;
    lf->weight = weight;
    lf->charSet = 0;          // ANSI
    lf->outPrecision = 4;     // TrueType
    lf->clipPrecision = 0;
    lf->quality = 1;          // draft
    lf->pitchAndFamily = 0x02 | 0x20;   // variable pitch, Swiss
    if (face) {
        // Longer names are cut so that the terminator still fits in faceName.
        const std::size_t n = std::min<std::size_t>(std::strlen(face), sizeof(lf->faceName) - 1);
        std::memcpy(lf->faceName, face, n);
        lf->faceName[n] = 0;
    }
}

bool CKestFont::Create(int height, int weight, const char* face) {
    LOGFONT lf;
    MakeLogFont(&lf, height, weight, face);
    return createIndirect(lf);
}

// ---------------------------------------------------------------- CTextComboBox

int TextHeightOfW(const plat::Window* wnd) {
    const auto* c = dynamic_cast<const plat::Control*>(wnd);
    if (!c || !c->isCreated()) return 13;
    plat::Dc dc = const_cast<plat::Control*>(c)->windowDc();
    c->font().select(dc);
    const int h = dc.textExtent("W").cy;
    return h > 0 ? h : 13;
}

void CTextComboBox::MeasureItem(plat::MeasureItemInfo& info) { info.itemHeight = TextHeightOfW(this); }

// A text height of 13 gives 15, rounded down to 14.
int CTextComboBox::GetItemHeight(plat::Window* wnd) { return ItemHeightFromText(TextHeightOfW(wnd)); }

void CTextComboBox::DrawItem(plat::DrawItemInfo& info) {
    if (info.itemId < 0 || !info.dc || !(info.itemAction & (plat::oda::DrawEntire | plat::oda::Select))) return;
    plat::Dc& dc = *info.dc;
    const bool selected = info.itemState & plat::ods::Selected;
    dc.fillRect(info.rcItem, plat::sysColor(selected ? plat::SysColor::Highlight : plat::SysColor::Window));
    if (info.itemState & plat::ods::Disabled) dc.fillRect(info.rcItem, plat::sysColor(plat::SysColor::BtnFace));
    font().select(dc);
    dc.setBkTransparent(true);
    dc.setTextColor(plat::sysColor(selected ? plat::SysColor::HighlightText : plat::SysColor::WindowText));
    dc.textOut({info.rcItem.left + 1, info.rcItem.top}, info.itemText);
}

// ---------------------------------------------------------------- CStaticText

void CStaticText::SetText(const std::string& text) {
    m_strText = text;
    // No erase is requested because onPaint fills the whole client rectangle itself.
    invalidate(false);
}

void CStaticText::SetText(int stringId) { SetText(plat::loadString(stringId)); }

void CStaticText::onPaint(plat::Dc& dc) {
    const plat::Rect rc = clientRect();
    if (m_Font.isCreated()) m_Font.select(dc);
    else font().select(dc);
    // Opaque over the whole client rectangle, in the button-face colour.
    dc.fillRect(rc, plat::sysColor(plat::SysColor::BtnFace));
    dc.setBkColor(plat::sysColor(plat::SysColor::BtnFace));
    dc.setBkTransparent(true);
    dc.setTextColor(plat::sysColor(plat::SysColor::BtnText));
    int x = rc.left;
    // With a right edge of 100 and a text 30 wide, x becomes 70; text wider than the control
    // starts left of its edge.
    if (m_nAlign & TA_RIGHT) x = rc.right - dc.textExtent(m_strText).cx;
    dc.textOut({x, rc.top}, m_strText);
}
