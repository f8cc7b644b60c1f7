#pragma once
// CColorPalettes: the program's set of 256-entry logical palettes. Every 8-bit
// picture (video image, colour maps, isolines, meshes, markers, the gauge) is
// drawn with indices into one shared layout:
//   0..9, 246..255  the twenty static system colours
//   10..15, 240..245 black
//   16..79          a grey ramp of 64 levels (entry 16 + i = 4i, 4i, 4i)
//   80..239         a colour ramp of 160 entries, the one thing that differs
//                   between the palettes
// Six palettes are built in; the current one persists per user in
// "Palette"/"Last". The display is always one of more than 8 bits per pixel,
// so realising a palette means repainting what shows it.
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/dibsection.h"

class CColorPalettes {
public:
    static constexpr int kMaxPalettes = 50;
    static constexpr int kEntries = 256;

    CColorPalettes();
    // Writes "Palette"/"Last" := the current index (once the set was
    // initialised, so that a start that failed early keeps the user's choice).
    ~CColorPalettes();
    CColorPalettes(const CColorPalettes&) = delete;
    CColorPalettes& operator=(const CColorPalettes&) = delete;

    // Start-up: builds the palettes, takes the current one from the profile
    // (an index that is not a palette's gives 0) and realises it, unless the
    // splash window shows its own picture (`deferRealization`).
    bool Init(bool deferRealization = false);
    void BuildPalettes();
    // Adds a palette of 256 entries: message 6008 when 50 palettes exist,
    // 6009 when the palette cannot be made; false then.
    bool AddPalette(const plat::PaletteEntry* entries, const std::string& name);
    // The selection dialog (CPaletteSelectDlg); on OK the chosen palette
    // becomes current and is realised, Cancel changes nothing.
    void ChoosePalette();
    // Makes the current palette the one windows show (nothing while deferred).
    void Realize();

    // The splash window ends the deferral when it closes (and then realises).
    void SetRealizationDeferred(bool deferred) { m_bRealizationDeferred = deferred; }
    bool IsRealizationDeferred() const { return m_bRealizationDeferred; }
    bool IsInitialised() const { return m_bInitialised; }

    int GetPaletteCount() const { return m_nPalettes; }
    int GetCurrent() const { return m_nCurrent; }
    const std::string& GetName(int index) const;
    const std::vector<std::string>& GetNames() const { return m_names; }
    const plat::Palette& GetPalette(int index) const;
    // The palette every drawing context uses (empty before Init).
    const plat::Palette& GetCurrentPalette() const { return GetPalette(m_nCurrent); }
    // Selects the current palette into a context for drawing palette
    // colours; the caller selects the returned palette back when done.
    const plat::Palette* SelectInto(plat::Dc* dc) const { return dc ? dc->selectPalette(&GetCurrentPalette()) : nullptr; }

    int GetGreyStart() const { return m_nGreyStart; }
    int GetGreyCount() const { return m_nGreyCount; }
    int GetColorStart() const { return m_nColorStart; }
    int GetColorCount() const { return m_nColorCount; }

    // What realising does: the user interface repaints the windows that show
    // palette pictures. Returns the previous handler.
    using RealizeHandler = std::function<void(const plat::Palette& palette)>;
    static RealizeHandler SetRealizeHandler(RealizeHandler handler);

private:
    bool m_bInitialised = false;
    std::vector<plat::Palette> m_palettes;
    int m_nGreyStart = 16;
    int m_nColorStart = 80;
    int m_nGreyCount = 64;
    int m_nGreyStep = 4;
    int m_nGreyOffset = 0;
    int m_nColorCount = 160;
    std::vector<std::string> m_names;
    int m_nPalettes = 0;
    int m_nMaxPalettes = kMaxPalettes;
    int m_nCurrent = 0;
    u8 m_entryFlags = plat::kPaletteNoCollapse;
    bool m_bRealizationDeferred = false;
};
