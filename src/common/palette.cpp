/*
 * Builds six palettes from one working table of 256 entries: system colours, black gaps and the
 * grey ramp are filled in once, then each block rewrites just the colour ramp and hands the whole
 * table to AddPalette. Init comes first: it builds the set, restores the stored index and realises
 * it. ChoosePalette later moves m_nCurrent and realises again. Realize passes the current palette
 * to one handler shared by all CColorPalettes objects.
 */
#include "common/palette.h"

#include <algorithm>
#include <array>

#include "common/kestapp.h"
#include "common/msg_ids.h"
#include "common/palette_dlg.h"
#include "platform/ui/modal.h"
#include "resources/string_table.h"

namespace {

CColorPalettes::RealizeHandler& realizer() {
    static CColorPalettes::RealizeHandler r;
    return r;
}

// The twenty static colours of a true-colour display: entries 0..9 and 246..255.
constexpr plat::PaletteEntry kLowSystem[10] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
constexpr plat::PaletteEntry kHighSystem[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0},
};

u8 Trunc(double v) { return u8(int(v)); }

} // namespace

CColorPalettes::CColorPalettes() : m_palettes(kMaxPalettes), m_names(kMaxPalettes) {}

CColorPalettes::~CColorPalettes() {
    if (m_bInitialised) CKestApp::SetRegInt("Palette", "Last", m_nCurrent, true);
}

CColorPalettes::RealizeHandler CColorPalettes::SetRealizeHandler(RealizeHandler handler) {
    RealizeHandler previous = std::move(realizer());
    realizer() = std::move(handler);
    return previous;
}

const std::string& CColorPalettes::GetName(int index) const {
    static const std::string none;
    return index >= 0 && index < m_nPalettes ? m_names[std::size_t(index)] : none;
}

const plat::Palette& CColorPalettes::GetPalette(int index) const {
    static const plat::Palette none;
    return index >= 0 && index < m_nPalettes ? m_palettes[std::size_t(index)] : none;
}

bool CColorPalettes::Init(bool deferRealization) {
    m_bRealizationDeferred = deferRealization;
    BuildPalettes();
    // Index 4, the Red-Green palette, is the default. The palettes are built before this because
    // the range check below needs their number.
    m_nCurrent = CKestApp::GetRegInt("Palette", "Last", 4, true);
    if (m_nCurrent < 0 || m_nCurrent >= m_nPalettes) m_nCurrent = 0;
    Realize();
    m_bInitialised = true;
    return true;
}

void CColorPalettes::BuildPalettes() {
    std::array<plat::PaletteEntry, kEntries> e{};
    // The display has more than 8 bits per pixel: the static colours.
    for (int i = 0; i < 10; ++i) {
        e[std::size_t(i)] = kLowSystem[i];
        e[std::size_t(i)].flags = m_entryFlags;
        e[std::size_t(246 + i)] = kHighSystem[i];
        e[std::size_t(246 + i)].flags = m_entryFlags;
    }
    for (int i = 10; i < 16; ++i) e[std::size_t(i)] = {0, 0, 0, m_entryFlags};
    for (int i = 240; i < 246; ++i) e[std::size_t(i)] = {0, 0, 0, m_entryFlags};
    for (int i = 0; i < m_nGreyCount; ++i) {
        // With 64 levels, step 4 and offset 0 this is 4i: level 0 gives (0 - 32) * 4 + 128 = 0 and
        // level 63 gives 252. The clamp matters only for other steps or offsets.
        const int v = std::clamp((i - m_nGreyCount / 2) * m_nGreyStep + m_nGreyOffset + 128, 0, 255);
        e[std::size_t(m_nGreyStart + i)] = {u8(v), u8(v), u8(v), m_entryFlags};
    }

    const int c0 = m_nColorStart;
    const double n = m_nColorCount;
    const auto set = [&](int index, u8 r, u8 g, u8 b) { e[std::size_t(index)] = {r, g, b, m_entryFlags}; };
    // k selects the name's string id and, as long as every earlier add succeeded, equals the
    // palette's index. That index is what the profile stores, so reordering the blocks would
    // change which palette a stored choice selects.
    const auto add = [&](int k) {
        AddPalette(e.data(), res::findString(msgid::kFirstPaletteName + k) ? res::findString(msgid::kFirstPaletteName + k) : "");
    };

    // Grey.
    {
        double v = 0;
        // The step is 256 / 160 = 1.6, so the ramp ends at 159 * 1.6 = 254.4, stored as 254.
        for (int i = 0; i < 160; ++i, v += 256 / n) set(c0 + i, Trunc(v), Trunc(v), Trunc(v));
        add(0);
    }
    // Blue, Red and Green: a dark half rising to the full channel, then a
    // light half rising towards white.
    for (int channel = 0; channel < 3; ++channel) {   // 0 blue, 1 red, 2 green
        const auto put = [&](int index, u8 full, u8 rest) {
            if (channel == 0) set(index, rest, rest, full);
            else if (channel == 1) set(index, full, rest, rest);
            else set(index, rest, full, rest);
        };
        double v = 0;
        // Each half has 80 entries and a step of 3.2, so it runs from 0 to 252; the light half
        // restarts at 0 with the full channel held at 255.
        for (int i = 0; i < 80; ++i, v += 512 / n) put(c0 + i, Trunc(v), 0);
        v = 0;
        for (int i = 80; i < 160; ++i, v += 512 / n) put(c0 + i, 255, Trunc(v));
        add(1 + channel);
    }
    // Red-Green: pale green to green, green to a dark grey-green, dark grey to
    // red, red to pale red.
    {
        double v = 210;
        for (int i = 0; i < 40; ++i, v -= 840 / n) set(c0 + i, Trunc(v), 255, Trunc(v));
        v = 255;
        for (int i = 40; i < 80; ++i, v -= 768 / n) set(c0 + i, Trunc(85 - v / 3), Trunc(v), Trunc(85 - v / 3));
        // v is not reset here: the loop above leaves it at about 63, where the channels nearly
        // meet (85 - 63 / 3 = 64), and it climbs back to about 250.
        for (int i = 80; i < 120; ++i, v += 768 / n) set(c0 + i, Trunc(v), Trunc(85 - v / 3), Trunc(85 - v / 3));
        v = 0;
        for (int i = 120; i < 160; ++i, v += 840 / n) set(c0 + i, 255, Trunc(v), Trunc(v));
        add(4);
    }
    // Colorbands: six bands of one hue each with rising brightness.
    {
        const int count = m_nColorCount;
        // For 160 entries the bands end at 26, 53, 80, 106, 133 and 160, and the step is 5. The
        // brightest value is the last yellow, 112 + 26 * 5 = 242, so no band wraps its byte.
        const int ends[6] = {int(count / 6 + 0.5),      int(count * 2 / 6.0 + 0.5), int(count * 3 / 6.0 + 0.5),
                             int(count * 4 / 6.0),      int(count * 5 / 6.0 + 0.5), count};
        const u8 starts[6] = {24, 64, 48, 96, 80, 112};
        const u8 step = u8(800 / count);
        int k = 0;
        for (int band = 0; band < 6; ++band) {
            u8 c = starts[band];
            for (; k < ends[band]; ++k, c = u8(c + step)) {
                switch (band) {
                case 0: set(c0 + k, 0, c, c); break;   // cyan
                case 1: set(c0 + k, 0, 0, c); break;   // blue
                case 2: set(c0 + k, c, 0, c); break;   // magenta
                case 3: set(c0 + k, c, 0, 0); break;   // red
                case 4: set(c0 + k, 0, c, 0); break;   // green
                default: set(c0 + k, c, c, 0); break;  // yellow
                }
            }
        }
        add(5);
    }
}

bool CColorPalettes::AddPalette(const plat::PaletteEntry* entries, const std::string& name) {
    if (m_nPalettes >= m_nMaxPalettes) {
        plat::messageBoxId(msgid::kTooManyPalettes);
        return false;
    }
    // Name and count are set only after create succeeds, so a failed slot stays out of range and
    // is used by the next call.
    if (!m_palettes[std::size_t(m_nPalettes)].create(entries, kEntries)) {
        plat::messageBoxId(msgid::kPaletteFailed);
        return false;
    }
    m_names[std::size_t(m_nPalettes)] = name;
    ++m_nPalettes;
    return true;
}

void CColorPalettes::ChoosePalette() {
    CPaletteSelectDlg dlg(&m_names, m_nPalettes, nullptr);
    dlg.m_nSelection = m_nCurrent;
    if (dlg.doModal() != plat::id::Ok) return;
    if (dlg.m_nSelection < 0 || dlg.m_nSelection >= m_nPalettes) return;
    m_nCurrent = dlg.m_nSelection;
    Realize();
}

void CColorPalettes::Realize() {
    // m_nCurrent may already have changed by now; whoever ends the deferral must call Realize as
    // well, since SetRealizationDeferred only sets the flag.
    if (m_bRealizationDeferred) return;
    if (realizer() && m_nCurrent >= 0 && m_nCurrent < m_nPalettes) realizer()(GetCurrentPalette());
}
