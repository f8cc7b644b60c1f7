// String service, %1 formatting, C-locale printf/scanf and Windows-1252.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/base/cp1252.h"
#include "platform/base/text.h"
#include "resources/string_table.h"

TEST(LoadString, KnownIdAndVisibleMarkerForUnknown) {
    EXPECT_EQ(plat::loadString(5027), "The specified file has been corrupted.\n\nFile cannot be opened.");
    EXPECT_TRUE(plat::hasString(5027));
    EXPECT_FALSE(plat::hasString(987654));
    // The marker carries the id, so a missing text can be traced from the screen.
    EXPECT_EQ(plat::loadString(987654), "<missing string 987654>");
}

// Areas add their texts side by side; an id defined twice would show only
// one of its texts wherever it is used.
TEST(LoadString, EveryIdIsDefinedByOneAreaOnly) {
    EXPECT_EQ(res::duplicateStringIds(), std::vector<int>{});
}

TEST(FormatMessage, ReplacesNumberedArguments) {
    struct Case { const char* text; const char* expected; };
    // Only a percent sign followed by the number of a given argument is replaced: "%2%1%2" becomes
    // bb, a, bb. With two arguments "%3" stays as it is, and so do "%0" and a lone percent sign.
    for (const Case& c : {Case{"%1 of %2", "a of bb"}, Case{"%2%1%2", "bbabb"},
                          Case{"100%", "100%"}, Case{"%3 stays", "%3 stays"},
                          Case{"%x and %", "%x and %"}, Case{"%0", "%0"}})
        EXPECT_EQ(plat::formatMessage(c.text, {"a", "bb"}), c.expected) << c.text;
    EXPECT_EQ(plat::formatMessage("%9", {"1", "2", "3", "4", "5", "6", "7", "8", "nine"}), "nine");
}

namespace {

// Tries a German locale (decimal comma); skips when none is installed.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied at once, because the setlocale calls below may overwrite the returned text.
        old_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_ALL, name)) {
                found_ = true;
                break;
            }
        if (!found_) GTEST_SKIP() << "no de_DE locale installed";
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        // A locale may be installed under a German name and still print a point, which would make
        // the test pass without proving anything.
        if (std::string(probe) != "1,5") GTEST_SKIP() << "locale has no decimal comma";
    }
    // Runs after a skip in SetUp too, so a locale that was already switched is put back.
    void TearDown() override { std::setlocale(LC_ALL, old_.c_str()); }
    std::string old_;
    bool found_ = false;
};

} // namespace

TEST_F(GermanLocale, FormatAndScanUseCLocale) {
    EXPECT_EQ(plat::formatC("%f|%.2e|%g", 0.125, 1234.5, 2.5), "0.125000|1.23e+03|2.5");
    double d = 0;
    // Under the German locale a plain scanf would stop at the point and read 12. The result 1 is
    // the number of converted fields.
    ASSERT_EQ(plat::scanC("12.75 Hz", "%lf", &d), 1);
    EXPECT_EQ(d, 12.75);
    // The process locale is untouched afterwards.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");
    // This changes the number format of the whole process, so it comes last; TearDown undoes it.
    plat::pinNumericLocale();
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1.5");
}

TEST(FormatC, LongOutputIsNotCut) {
    const std::string big(1000, 'x');
    // The expected text has 1003 characters, and the 7 at its end shows that the tail is kept.
    EXPECT_EQ(plat::formatC("<%s>%d", big.c_str(), 7), "<" + big + ">7");
}

TEST(Cp1252, EveryByteRoundTrips) {
    std::string all;
    // Starts at 1, leaving out the zero byte. The five bytes to which Windows-1252 assigns no
    // character are included and must come back unchanged too.
    for (int b = 1; b < 256; ++b) all += char(b);
    EXPECT_EQ(plat::utf8ToCp1252(plat::cp1252ToUtf8(all)), all);
}

TEST(Cp1252, KnownMappings) {
    // Bytes 80 to 9F are where Windows-1252 departs from Latin-1: 80 is the euro sign, U+20AC,
    // while B5 keeps its value as U+00B5.
    EXPECT_EQ(plat::cp1252ToUtf8("\x80 \xB5m \xE4\x9F"), "\u20AC \u00B5m \u00E4\u0178");
    EXPECT_EQ(plat::utf8ToCp1252("\u20AC \u00B5m \u00E4\u0178"), "\x80 \xB5m \xE4\x9F");
}

TEST(Cp1252, UnmappableAndMalformedBecomeQuestionMarks) {
    struct Case { std::string in; std::string out; };
    // A malformed run gives one question mark, not one per byte: the overlong C0 AF, the encoded
    // surrogate ED A0 80 and two stray continuation bytes each become a single "?". A valid
    // character after a broken start is kept, so C3 followed by A gives "?A".
    for (const Case& c : {Case{"a\u4E2Db", "a?b"}, Case{"\U0001F600", "?"}, Case{"x\xC3", "x?"},
                          Case{"\xC3" "A", "?A"}, Case{"\xC0\xAF", "?"}, Case{"\xED\xA0\x80!", "?!"},
                          Case{"\x80\x80z", "?z"}})
        EXPECT_EQ(plat::utf8ToCp1252(c.in), c.out);
}
