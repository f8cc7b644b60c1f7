/*
 * Checks CFftWindow against values worked out independently: coefficients, the mean to RMS factor,
 * the stored record, lookup by name and the combo box. A test usually sets the Tap_Han registry
 * value, picks a type with SetType and then compares coefficients, name, taper or factor. That
 * registry value is state shared by the tests, because the window object reads it and also writes
 * it back. The file tests build their expected or input bytes by hand, so that an error made alike
 * in Save and Load still shows.
 */
#include "common/window.h"

#include <gtest/gtest.h>

#include "platform/ui/control.h"

#include <bit>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/array.h"
#include "common/bin_strm.h"
#include "common/kestapp.h"
#include "platform/base/error.h"

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;

// Works only while a test is running, since the name is that of the current test. Parameterised
// tests have a slash in their names, which would otherwise point into a directory that does not
// exist. Calls with the same suffix in one test give the same path, so each case of a loop
// overwrites the file of the case before.
std::string TestPath(const char* suffix = "") {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return (std::filesystem::temp_directory_path() / (name + suffix + ".bin")).string();
}

// A file that cannot be opened gives an empty vector, not an error; the comparison with a 64-byte
// record then fails.
std::vector<u8> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// opened for reading straight away.
void PutBytes(const std::string& path, const std::vector<u8>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lowest byte first, whatever the host's byte order: 1296 is 0x510 and goes out as 10 05 00 00 in
// hex.
void PutU32(std::vector<u8>& bytes, u32 v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<u8>(v >> (8 * i)));
}

// A window record as the format defines it: header, type, 28-byte name,
// taper field, factor bits; the checksum as given.
std::vector<u8> Record(u32 type, const char* name, u32 taperField, u32 factorBits, u32 checksum,
                       u32 chunkVersion = 1296) {
    // The result is 64 bytes: six header words (24 bytes), then 4 + 28 + 4 + 4 = 40 bytes, the
    // number held by the last two header words. Only the third word follows chunkVersion; the
    // first stays 1296.
    std::vector<u8> b;
    PutU32(b, 1296);
    PutU32(b, 10005);
    PutU32(b, chunkVersion);
    PutU32(b, checksum);
    PutU32(b, 40);
    PutU32(b, 40);
    PutU32(b, type);
    // Zero-filled first, so a shorter name is padded with zeros and no stray stack bytes reach the
    // comparison. A name of 28 characters or more fills the field without a terminator.
    char text[28] = {};
    std::memcpy(text, name, std::min(std::strlen(name), sizeof text));
    b.insert(b.end(), text, text + sizeof text);
    PutU32(b, taperField);
    PutU32(b, factorBits);
    return b;
}

// A failed ASSERT returns from this helper only; the test that called it is marked as failed but
// runs on.
void SetRegistryTaper(int taper) { ASSERT_TRUE(CKestApp::SetRegInt("Window", "Tap_Han", taper, false)); }

// The -1000 lies outside the 1 to 49 that the tests expect, so it cannot pass for a stored taper.
int RegistryTaper() { return CKestApp::GetRegInt("Window", "Tap_Han", -1000, false); }

// The type is set before computing, with the same n as the array length. The window is taken by
// reference so that the caller can check its name, taper and factor afterwards.
CFloatArray Coefficients(CFftWindow& w, int type, i32 n) {
    w.SetType(type, n);
    CFloatArray a(n);
    w.Compute(a);
    return a;
}

class FftWindowTest : public ::testing::Test {
protected:
    // The taper outlives a single test, and several tests leave another value behind, so each one
    // starts again from 10.
    void SetUp() override { SetRegistryTaper(10); }
};

TEST_F(FftWindowTest, ConstructedAsRectangleWithTheEightNames) {
    CFftWindow w;
    EXPECT_EQ(w.GetType(), 0);
    EXPECT_EQ(w.GetName(), "Rectangle");
    EXPECT_EQ(w.GetFactor(), 1.0f);
    EXPECT_EQ(w.GetTaper(), 10);
    // The position in the list is the type number, as the combo box and GetNames()[7] rely on. The
    // last name carries the current taper.
    const std::vector<std::string> want = {"Rectangle", "Bartlett", "Blackman Harris", "Exponential",
                                           "Flat Top",  "Hanning",  "Hamming",         "Tapered Hann 10%"};
    EXPECT_EQ(w.GetNames(), want);
}

TEST_F(FftWindowTest, Hanning512) {
    CFftWindow w;
    const CFloatArray a = Coefficients(w, CFftWindow::kHanning, 512);
    EXPECT_EQ(w.GetName(), "Hanning");
    EXPECT_EQ(a[0], 0.0f);
    // The raw window is 1 - cos(2 pi i / 512), which gives 1 - (-1) = 2 at the middle. Its mean is
    // already 1, so normalising leaves the peak at 2.
    EXPECT_FLOAT_EQ(a[256], 2.0f);
    double sum = 0.0;
    for (i32 i = 0; i < 512; ++i) sum += a[i];
    EXPECT_NEAR(sum / 512.0, 1.0, 1e-6);
    // The mean square of 1 - cos is 1 + 1/2 = 1.5, so mean over RMS is about 0.8165.
    EXPECT_NEAR(w.GetFactor(), 1.0 / std::sqrt(1.5), 1e-6);
}

// Mean of the raw window and the amplitude-to-RMS factor (mean / RMS of the
// raw window, analytic values); after normalisation the mean is 1 except for
// Rectangle and Exponential, whose coefficients stay as computed.
TEST_F(FftWindowTest, MeansAndFactorsOfEveryType) {
    struct Case {
        int type;
        double rawMean;
        double factor;
        bool normalised;
    };
    // Over whole periods the mean square of a cosine sum is the constant squared plus half of each
    // squared amplitude. Here that is about 0.1287 + 0.1293 = 0.2580, which gives a factor of
    // 0.35875 / 0.5079, about 0.706.
    const double bhMs = 0.35875 * 0.35875 + (0.48829 * 0.48829 + 0.14128 * 0.14128 + 0.01168 * 0.01168) / 2;
    const double ftMs = 1.0 + (1.93 * 1.93 + 1.29 * 1.29 + 0.388 * 0.388 + 0.0322 * 0.0322) / 2;
    const Case cases[] = {
        {CFftWindow::kRectangle, 1.0, 1.0, false},
        {CFftWindow::kBartlett, 1.0, std::sqrt(3.0 / 4.0), true},
        {CFftWindow::kBlackmanHarris, 0.35875, 0.35875 / std::sqrt(bhMs), true},
        {CFftWindow::kExponential, (1.0 - std::exp(-4.0)) / 4.0, 1.0, false},
        {CFftWindow::kFlatTop, 1.0, 1.0 / std::sqrt(ftMs), true},
        {CFftWindow::kHanning, 1.0, 1.0 / std::sqrt(1.5), true},
        {CFftWindow::kHamming, 0.54, 0.54 / std::sqrt(0.54 * 0.54 + 0.46 * 0.46 / 2), true},
        // taper 10%: two tapers of 10% each with mean 1/2 and mean square 3/8
        {CFftWindow::kTaperedHann, 0.9, 0.9 / std::sqrt(0.8 + 0.2 * 0.375), true},
    };
    // The length matters for Exponential: its sum exceeds the analytic integral by about 2/n of
    // the value, which is 1.2e-4 at 4096 and within the tolerance of 2e-4. At 512 it would be
    // about 9.6e-4 and fail.
    const i32 n = 4096;
    for (const Case& c : cases) {
        CFftWindow w;
        const CFloatArray a = Coefficients(w, c.type, n);
        double sum = 0.0;
        for (i32 i = 0; i < n; ++i) sum += a[i];
        EXPECT_NEAR(sum / n, c.normalised ? 1.0 : c.rawMean, 2e-4) << c.type;
        EXPECT_NEAR(w.GetFactor(), c.factor, 2e-4) << c.type;
        // For the types that are not normalised the factor must be exactly 1, not just close to
        // it.
        if (!c.normalised) { EXPECT_EQ(w.GetFactor(), 1.0f) << c.type; }
    }
}

// Every coefficient of every type at N = 64 against the formulas in double,
// normalised by their double mean (float tolerance).
TEST_F(FftWindowTest, CoefficientTableAt64) {
    const i32 n = 64;
    // Both i and N are doubles so that no division truncates. The period is N, not N - 1, so the
    // peak falls on N / 2 and the last sample does not return to the first one's value.
    auto raw = [](int type, double i, double N) -> double {
        const double x = 2.0 * kPi * i / N;
        switch (type) {
        case 0: return 1.0;
        case 1: return 2.0 * (1.0 - std::fabs(i - N / 2.0) * 2.0 / N);
        case 2: return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        case 3: return std::exp(-i * 4.0 / N);
        case 4:
            return 1.0 - 1.93 * std::cos(x) + 1.29 * std::cos(2 * x) - 0.388 * std::cos(3 * x) +
                   0.0322 * std::cos(4 * x);
        case 5: return 1.0 - std::cos(x);
        case 6: return 0.54 - 0.46 * std::cos(x);
        default: {
            // The 10 is the taper stored by SetUp. At N = 64, d is 6.4 and not whole: the rise
            // covers i = 0 to 6, the flat part 7 to 57, and the fall starts at 58.
            const double d = 10.0 * N / 100.0;
            if (i <= d) return 0.5 - 0.5 * std::cos(kPi * i / d);
            if (i < N - d) return 1.0;
            return 0.5 - 0.5 * std::cos(kPi * (N - i) / d);
        }
        }
    };
    for (int type = 0; type < CFftWindow::kTypeCount; ++type) {
        CFftWindow w;
        const CFloatArray a = Coefficients(w, type, n);
        double mean = 0.0;
        for (i32 i = 0; i < n; ++i) mean += raw(type, i, n) / n;
        const double norm = (type == 0 || type == 3) ? 1.0 : mean;
        // The tolerance grows with the coefficient because float spacing does; at the Flat Top
        // peak of about 4.64 it is 5.6e-6.
        for (i32 i = 0; i < n; ++i)
            EXPECT_NEAR(a[i], raw(type, i, n) / norm, 1e-6 * (1.0 + std::fabs(a[i]))) << "type " << type << " i " << i;
    }
}

TEST_F(FftWindowTest, TaperIsClampedAndWrittenBack) {
    struct Case {
        int registry;
        int taper;
    };
    // The limits are 1 and 49, tested on both sides. At 49 the two tapers still leave 2% of the
    // window flat.
    const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {25, 25}, {49, 49}, {50, 49}, {1000, 49}};
    for (const Case& c : cases) {
        SetRegistryTaper(c.registry);
        CFftWindow w;
        w.ReadTaperSetting();
        EXPECT_EQ(w.GetTaper(), c.taper) << c.registry;
        // The corrected value must also replace the one in the registry: 1000 is read, 49 is found
        // there afterwards.
        EXPECT_EQ(RegistryTaper(), c.taper) << c.registry;
        EXPECT_EQ(w.GetNames()[7], "Tapered Hann " + std::to_string(c.taper) + "%") << c.registry;
    }
}

// The computation takes the registry's taper, not the one the object had.
TEST_F(FftWindowTest, TaperedHannUsesTheRegistryTaper) {
    SetRegistryTaper(20);
    CFftWindow w;
    const CFloatArray a = Coefficients(w, CFftWindow::kTaperedHann, 100);
    EXPECT_EQ(w.GetTaper(), 20);
    // d = 20: half way up the taper at 10, flat from 20 to 80, mean 0.8.
    EXPECT_EQ(a[0], 0.0f);
    // At 10 of 20 the rise is 0.5 - 0.5 cos(pi / 2) = 0.5. The mean is 0.6 from the flat part plus
    // 0.4 times 1/2, so 0.8.
    EXPECT_NEAR(a[10], 0.5 / 0.8, 1e-6);
    EXPECT_NEAR(a[20], 1.0 / 0.8, 1e-6);
    EXPECT_NEAR(a[50], 1.0 / 0.8, 1e-6);
    // Index 80 is where the fall begins, and there (100 - 80) / 20 = 1 still gives full height.
    EXPECT_NEAR(a[80], 1.0 / 0.8, 1e-6);
    EXPECT_NEAR(a[90], 0.5 / 0.8, 1e-6);
}

TEST_F(FftWindowTest, RecordIsWrittenByteForByteAndReadBack) {
    struct Case {
        int type;
        int registryTaper;
        const char* name;
    };
    const Case cases[] = {{CFftWindow::kHanning, 10, "Hanning"},
                          {CFftWindow::kRectangle, 10, "Rectangle"},
                          {CFftWindow::kTaperedHann, 20, "Tapered Hann 20%"}};
    for (const Case& c : cases) {
        SetRegistryTaper(c.registryTaper);
        CFftWindow w;
        w.SetType(c.type, 512);
        // The expected bits come from the object itself, so this test checks that the factor is
        // carried exactly, not that its value is right.
        const u32 bits = std::bit_cast<u32>(w.GetFactor());
        const u32 taperField = c.type == CFftWindow::kTaperedHann ? u32(c.registryTaper) : 0u;
        const std::string path = TestPath();
        {
            CBinOStream out(path);
            w.Save(CBinOStream(out));
            out.Close();
        }
        // The checksum is the 32-bit sum of type, taper field and factor bits, wrapping on
        // overflow; the name and the header words are not part of it.
        EXPECT_EQ(FileBytes(path), Record(u32(c.type), c.name, taperField, bits, u32(c.type) + taperField + bits))
            << c.name;

        SetRegistryTaper(10);   // the name comes from the stored taper
        CFftWindow back;
        {
            CBinIStream in(path);
            back.Load(CBinIStream(in));
            // Load reads through a temporary stream built on this one, yet the outer position must
            // end just behind the 64-byte record.
            EXPECT_EQ(in.GetPosition(), 64);
        }
        EXPECT_EQ(back.GetType(), c.type);
        EXPECT_EQ(back.GetName(), c.name);
        EXPECT_EQ(std::bit_cast<u32>(back.GetFactor()), bits);

        const std::string again = TestPath("-again");
        {
            CBinOStream out(again);
            back.Save(CBinOStream(out));
            out.Close();
        }
        EXPECT_EQ(FileBytes(again), FileBytes(path)) << c.name;
    }
}

// Records as a file may hold them: the taper field of a type other than 7 is
// neither read nor summed; a type this program does not know becomes
// Rectangle; a wrong checksum or a newer chunk version is refused.
TEST_F(FftWindowTest, LoadingStoredRecords) {
    // The checksums below are built from these bits, and the exact float comparison holds because
    // the same literal is expected back.
    const u32 factor = std::bit_cast<u32>(0.8165f);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        int error;   // 0: loads
        int type;
        const char* name;
        float factor;
    };
    const Case cases[] = {
        {"taper of a Hanning window", Record(5, "Hanning", 33, factor, 5 + factor), 0, 5, "Hanning", 0.8165f},
        {"stored name ignored", Record(6, "Kaiser", 0, factor, 6 + factor), 0, 6, "Hamming", 0.8165f},
        {"unknown type", Record(99, "Kaiser", 0, factor, 99 + factor), 0, 0, "Rectangle", 1.0f},
        {"negative type", Record(0xffffffffu, "", 0, factor, 0xffffffffu + factor), 0, 0, "Rectangle", 1.0f},
        {"bad checksum", Record(5, "Hanning", 0, factor, 6 + factor), 5027, 0, "", 0.0f},
        {"taper summed for type 7", Record(7, "", 30, factor, 7 + factor), 5027, 0, "", 0.0f},
        {"newer chunk version", Record(5, "Hanning", 0, factor, 5 + factor, 1297), 5029, 0, "", 0.0f},
    };
    for (const Case& c : cases) {
        const std::string path = TestPath();
        PutBytes(path, c.bytes);
        CFftWindow w;
        // Starting from Flat Top, a type no case expects, shows that the result comes from Load
        // and is not left over from construction.
        w.SetType(CFftWindow::kFlatTop, 512);
        CBinIStream in(path);
        if (c.error) {
            try {
                w.Load(CBinIStream(in));
                ADD_FAILURE() << c.what << ": loaded";
            } catch (const plat::ErrorId& e) {
                EXPECT_EQ(e.id(), c.error) << c.what;
            }
            // After a refused load the state of the window is not checked, so the last three
            // values of those cases are mere fillers.
            continue;
        }
        w.Load(CBinIStream(in));
        EXPECT_EQ(w.GetType(), c.type) << c.what;
        EXPECT_TRUE(w.IsValid()) << c.what;
        EXPECT_EQ(w.GetName(), c.name) << c.what;
        EXPECT_EQ(w.GetFactor(), c.factor) << c.what;
    }
}

TEST_F(FftWindowTest, ReadByName) {
    struct Case {
        std::string stored;   // up to 32 bytes
        int registryTaperBefore;   // read before the name, -1: none
        int type;
        const char* name;
    };
    const Case cases[] = {
        {"Hanning", -1, 5, "Hanning"},
        {"Blackman Harris", -1, 2, "Blackman Harris"},
        {"Tapered Hann 10%", -1, 7, "Tapered Hann 10%"},
        {"Tapered Hann 10%", 20, 0, "Rectangle"},
        // matched while the list carries 20; the computation then takes the
        // registry's taper, and the name follows it
        {"Tapered Hann 20%", 20, 7, "Tapered Hann 10%"},
        {"Kaiser", -1, 0, "Rectangle"},
        {"hanning", -1, 0, "Rectangle"},
        {std::string(32, 'A'), -1, 0, "Rectangle"},   // no terminator within the 32 bytes
    };
    for (const Case& c : cases) {
        // The field is always 32 bytes, zero-padded; the 32 letters A fill it completely and leave
        // no terminator.
        std::vector<u8> bytes(32, 0);
        std::memcpy(bytes.data(), c.stored.data(), std::min<size_t>(c.stored.size(), 32));
        bytes.push_back(0x5a);   // the next field
        const std::string path = TestPath();
        PutBytes(path, bytes);

        CFftWindow w;
        // Reading the setting puts 20 into the name list, and the registry then goes back to 10.
        // So "Tapered Hann 10%" finds no match in that list and falls back to Rectangle.
        if (c.registryTaperBefore >= 0) {
            SetRegistryTaper(c.registryTaperBefore);
            w.ReadTaperSetting();
            SetRegistryTaper(10);
        }
        CBinIStream in(path);
        w.ReadByName(in);
        EXPECT_EQ(in.GetPosition(), 32) << c.stored;
        // The name bytes must not be added to the stream's checksum.
        EXPECT_EQ(in.GetChecksum(), 0u) << c.stored;
        EXPECT_EQ(w.GetType(), c.type) << c.stored;
        EXPECT_EQ(w.GetName(), c.name) << c.stored;
        if (c.type == CFftWindow::kHanning) { EXPECT_NEAR(w.GetFactor(), 1.0 / std::sqrt(1.5), 1e-6); }
        if (c.type == CFftWindow::kRectangle) { EXPECT_EQ(w.GetFactor(), 1.0f); }
    }
}

class FakeCombo : public CComboList {
public:
    void ResetContent() override {
        items.clear();
        selection = -1;
    }
    void AddString(std::string_view text) override { items.emplace_back(text); }
    void SetCurSel(int index) override { selection = index; }
    int GetCurSel() const override { return selection; }

    // Starts with an old entry and a selection, so the list comparison fails if FillComboBox adds
    // names without clearing first.
    std::vector<std::string> items{"stale"};
    int selection = 3;
};

TEST_F(FftWindowTest, ComboListsTheNamesAndSetsTheSelectedType) {
    SetRegistryTaper(0);
    CFftWindow w;
    w.SetType(99, 512);   // an invalid type is shown as Rectangle
    EXPECT_FALSE(w.IsValid());
    FakeCombo combo;
    w.FillComboBox(combo);
    const std::vector<std::string> want = {"Rectangle", "Bartlett", "Blackman Harris", "Exponential",
                                           "Flat Top",  "Hanning",  "Hamming",         "Tapered Hann 1%"};
    EXPECT_EQ(combo.items, want);
    EXPECT_EQ(combo.selection, 0);
    EXPECT_EQ(w.GetType(), 0);
    // Filling the list also reads the taper: the 0 set above is raised to 1, shown in the last
    // name and written back.
    EXPECT_EQ(RegistryTaper(), 1);

    combo.SetCurSel(6);
    w.OnComboSelChange(combo, 512);
    EXPECT_EQ(w.GetType(), 6);
    EXPECT_EQ(w.GetName(), "Hamming");
    EXPECT_NEAR(w.GetFactor(), 0.54 / std::sqrt(0.54 * 0.54 + 0.46 * 0.46 / 2), 1e-5);
    w.FillComboBox(combo);
    EXPECT_EQ(combo.selection, 6);

    // No selection, -1, must lead to Rectangle and not be used as an index.
    combo.SetCurSel(-1);
    w.OnComboSelChange(combo, 512);
    EXPECT_EQ(w.GetType(), 0);
    EXPECT_EQ(w.GetFactor(), 1.0f);
}

// Runs without the fixture, so the taper is whatever was stored last; for that reason no check
// here looks at the last name.
TEST(FftWindowCombo, FrameworkComboBoxIsFilledAndReadDirectly) {
    // Declared before the combo box, so the parent is destroyed after its child.
    plat::Window parent;
    plat::ComboBox combo;
    ASSERT_TRUE(parent.create(nullptr, plat::Rect(0, 0, 120, 40), 0));
    ASSERT_TRUE(combo.create(&parent, plat::Rect(0, 0, 110, 20)));
    CFftWindow w;
    w.SetType(CFftWindow::kFlatTop, 512);
    w.FillComboBox(combo);
    ASSERT_EQ(combo.getCount(), 8);
    EXPECT_EQ(combo.getLBText(0), "Rectangle");
    EXPECT_EQ(combo.getLBText(5), "Hanning");
    EXPECT_EQ(combo.getCurSel(), int(CFftWindow::kFlatTop));

    combo.setCurSel(5);
    w.OnComboSelChange(combo, 512);
    EXPECT_EQ(w.GetType(), int(CFftWindow::kHanning));
    EXPECT_EQ(w.GetName(), "Hanning");
    combo.setCurSel(-1);
    w.OnComboSelChange(combo, 512);
    EXPECT_EQ(w.GetType(), int(CFftWindow::kRectangle));
}

} // namespace
