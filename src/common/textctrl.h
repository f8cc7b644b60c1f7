#pragma once
// Small text controls shared by dialogs, pages, bars and views: a masked
// numeric edit, an owner-drawn text combo box, a static text painted on the
// button face, a font made from height, weight and face, and one entry of
// the image-format table of the export dialogs.
#include <string>

#include "platform/base/types.h"
#include "platform/ui/control.h"
#include "platform/ui/logfont.h"

using LOGFONT = plat::LogFont;

// Character classes of CNumEdit's mask.
namespace numedit {
constexpr u16 Control = 0xFFFF;   // codes below 0x20
constexpr u16 Digit = 0x01;
constexpr u16 Minus = 0x02;
constexpr u16 Letter = 0x04;
constexpr u16 Other = 0x08;
constexpr u16 Point = 0x10;
constexpr u16 Exponent = 0x24;    // e and E (a letter too)
} // namespace numedit

// Watches an edit of a dialog (or the edit field of a combo box) and lets
// only the characters of its mask through; spin steps aimed at the edit move
// its integer by one within 0..32767.
class CNumEdit : public plat::ControlHook {
public:
    CNumEdit() = default;
    ~CNumEdit() override = default;

    // Stores the mask and watches item `id` of `parent`: an "Edit" control,
    // or the edit field of a "ComboBox"; false for any other class.
    bool SubclassDlgItem(u32 id, plat::Window* parent, u16 mask);
    plat::Edit* GetEdit() const { return m_pEdit; }

    static u16 CharClass(u32 ch);
    static bool Accepts(u16 mask, u32 ch) { return (CharClass(ch) & mask) != 0; }

    // A refused character or a step that cannot be made: asks the parent
    // (notification 0x8000) and beeps unless it answers -1.
    virtual void OnBadInput();
    // True when the character may reach the edit.
    bool OnChar(u32 ch, u32 repeat, u32 flags);
    void OnVScroll(u32 code, u32 pos);

    u16 m_nMask = 0;

protected:
    bool onChar(plat::Control& control, u32 ch) override { return OnChar(ch, 1, 0); }
    bool onVScroll(plat::Control& control, u32 code) override {
        OnVScroll(code, 0);
        return true;
    }

private:
    plat::Edit* m_pEdit = nullptr;
};

class CKestFont : public plat::ControlFont {
public:
    bool Create(int height, int weight, const char* face);
};

// Height and weight as given; width, escapement, orientation 0; not italic,
// underlined or struck out; ANSI character set; TrueType output precision,
// default clipping, draft quality, variable pitch Swiss family; the face cut
// to 31 characters.
void MakeLogFont(LOGFONT* lf, int height, int weight, const char* face);

// An owner-drawn combo box of plain texts.
class CTextComboBox : public plat::ComboBox {
public:
    void DrawItem(plat::DrawItemInfo& info);
    void MeasureItem(plat::MeasureItemInfo& info);
    // The height of "W" in `wnd`'s font plus 2, rounded down to even.
    static int GetItemHeight(plat::Window* wnd);
    static int ItemHeightFromText(int textHeight) { return (textHeight + 2) & ~1; }

    void drawItem(plat::DrawItemInfo& info) override { DrawItem(info); }
    void measureItem(plat::MeasureItemInfo& info) override { MeasureItem(info); }
};

// The height of "W" in the font of `wnd` (13 when it has none to measure with).
int TextHeightOfW(const plat::Window* wnd);

class CStaticText : public plat::Static {
public:
    static constexpr int TA_RIGHT = 2;

    void SetText(const std::string& text);
    void SetText(int stringId);
    const std::string& GetText() const { return m_strText; }

    std::string m_strText;
    int m_nAlign = 0;
    CKestFont m_Font;

protected:
    void onPaint(plat::Dc& dc) override;
    bool onEraseBackground(plat::Dc&) override { return true; }
};

struct CFileFilter {
    CFileFilter() = default;
    CFileFilter(std::string name, std::string ext, int format = 0, int bitsPerPixel = 0)
        : m_strName(std::move(name)), m_strExt(std::move(ext)), m_nFormat(format), m_nBitsPerPixel(bitsPerPixel) {}
    std::string m_strName;   // "Bitmap"
    std::string m_strExt;    // "bmp", without the point
    int m_nFormat = 0;       // the image library's format code
    int m_nBitsPerPixel = 0;
};
