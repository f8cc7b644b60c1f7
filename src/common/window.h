#pragma once
// The FFT window of one channel: one of eight window types, its display name,
// its coefficients for any sample count and the amplitude-to-RMS factor that
// the spectrum processing applies to RMS levels.
//
// Every window but Rectangle and Exponential is normalised to mean 1 (a
// sine's peak amplitude survives the windowing); the factor is then the
// inverse RMS of the normalised coefficients. Coefficients are never stored
// in the object: they are computed for the sample count the caller needs.
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;
class CFloatArray;

// What the window choice needs of a combo box. The acquisition pages hand in
// an adapter around their control; tests hand in a fake.
class CComboList {
public:
    virtual ~CComboList() = default;
    virtual void ResetContent() = 0;
    virtual void AddString(std::string_view text) = 0;
    virtual void SetCurSel(int index) = 0;
    virtual int GetCurSel() const = 0;   // -1 when nothing is selected
};

namespace plat { class ComboBox; }

class CFftWindow {
public:
    enum Type : int {
        kRectangle = 0,
        kBartlett = 1,
        kBlackmanHarris = 2,
        kExponential = 3,
        kFlatTop = 4,
        kHanning = 5,
        kHamming = 6,
        kTaperedHann = 7,
    };
    static constexpr int kTypeCount = 8;

    // String-table ids of the display names, index = type.
    static constexpr int kNameIds[kTypeCount] = {4000, 4012, 4003, 4013, 4004, 4001, 4002, 4022};

    // Registry value of the Tapered Hann taper (machine-wide).
    static constexpr const char* kTaperSection = "Window";
    static constexpr const char* kTaperEntry = "Tap_Han";
    static constexpr int kDefaultTaper = 10;
    static constexpr int kMinTaper = 1;
    static constexpr int kMaxTaper = 49;

    // Window record (nested chunk).
    static constexpr u32 kChunkId = 10005;
    static constexpr u32 kChunkVersion = 1296;
    static constexpr u32 kFormatVersion = 1296;
    static constexpr size_t kRecordNameSize = 28;
    static constexpr size_t kFormat0NameSize = 32;

    // Rectangle, taper 10, factor 1.
    CFftWindow();
    CFftWindow(const CFftWindow&) = default;
    CFftWindow& operator=(const CFftWindow&) = default;

    // The eight display names from the string table; entry 7 carries the
    // current taper.
    void LoadNames();

    int GetType() const { return m_nType; }
    std::string GetName() const { return m_strName; }
    float GetFactor() const { return m_fFactor; }
    int GetTaper() const { return m_nTaper; }
    const std::vector<std::string>& GetNames() const { return m_names; }
    bool IsValid() const { return m_nType >= 0 && m_nType < kTypeCount; }

    // Sets type and name and refreshes the factor for n samples.
    void SetType(int type, i32 n);
    // Computes the coefficients for n samples only to refresh the factor.
    void UpdateFactor(i32 n);
    // Fills the array with the normalised coefficients of the current type for
    // N = the array's count. An invalid type gives the Rectangle window.
    void Compute(CFloatArray& coefficients);

    // The generators: w[i] for i = 0..count-1 in the periodic form; nothing
    // happens when the buffer is absent.
    static void Rectangle(i32 count, float* buffer);
    static void Bartlett(i32 count, float* buffer);
    static void BlackmanHarris(i32 count, float* buffer);
    static void Exponential(i32 count, float* buffer);
    static void FlatTop(i32 count, float* buffer);
    static void Hanning(i32 count, float* buffer);
    static void Hamming(i32 count, float* buffer);
    // Re-reads the taper from the registry first (ReadTaperSetting).
    void TaperedHann(i32 count, float* buffer);

    // The taper from the machine-wide registry, clamped to 1..49 and written
    // back; name 7 is re-formatted with it.
    void ReadTaperSetting();

    // Re-reads the taper and lists the eight names; an invalid type becomes
    // Rectangle; the current type is selected.
    void FillComboBox(CComboList& combo);
    // type := the combo's selection (0 when none), then SetType.
    void OnComboSelChange(const CComboList& combo, i32 n);
    // The same on a framework combo box (defined with the controls,
    // window_combo.cpp in library `common`).
    void FillComboBox(plat::ComboBox& combo);
    void OnComboSelChange(plat::ComboBox& combo, i32 n);

    // The window record as a nested chunk with a checksum of its own. A
    // stored type that is not one of the eight becomes Rectangle.
    void Load(CBinIStream in);
    void Save(CBinOStream out) const;
    void ReadBody(CBinIStream& in);
    // A window stored by its 32-byte name (settings records of format 0). A
    // name that is none of the eight (a window this program does not have)
    // gives Rectangle.
    void ReadByName(CBinIStream& in);

private:
    void Normalize(CFloatArray& coefficients);
    void FormatTaperedName();
    void ResetToRectangle();

    std::vector<std::string> m_names;
    int m_nType = kRectangle;
    std::string m_strName;
    float m_fFactor = 1.0f;
    int m_nTaper = kDefaultTaper;
};
