/*
 * Checks that DialogueArguments::TryParse reads a script argument into the type of its output
 * parameter, or refuses it. Tables of text and expected value run through Check for the numeric
 * types; the last test repeats a float parse under decimal-comma locales.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "platform/dialogue/dialogue_runner.h"

using Norq::Platform::Dialogue::DialogueArguments;

namespace {

// `value` counts only when `ok` is true; refused rows carry a filler 0.
template <class T>
struct Case {
    const char* text;
    bool ok;
    T value;
};

template <class T>
void Check(const std::vector<Case<T>>& cases) {
    for (const auto& c : cases) {
        // The quotes make empty text and stray blanks visible in a failure.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        T value{};
        EXPECT_EQ(DialogueArguments::TryParse(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(DialogueArguments, NumbersAreWholeInvariantAndInRange) {
    Check<float>({
        {"0.5", true, 0.5f},   {"-0.5", true, -0.5f}, {"+2", true, 2.0f},    {"1e3", true, 1000.0f},
        {".25", true, 0.25f},  {"3", true, 3.0f},     {"1,5", false, 0},     {"0.5 ", false, 0},
        {" 0.5", false, 0},    {"", false, 0},        {"+", false, 0},       {"+-1", false, 0},
        {"abc", false, 0},     {"inf", false, 0},     {"nan", false, 0},     {"1e39", false, 0},
        {"0x10", false, 0},    {"1.5f", false, 0},
    });
    // The lowest value is written as a subtraction because 2147483648 does not fit an int before
    // the minus is applied.
    Check<int32_t>({
        {"0", true, 0},
        {"-17", true, -17},
        {"+5", true, 5},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"1.0", false, 0},
        {"1e2", false, 0},
        {"", false, 0},
        {"12abc", false, 0},
    });
    Check<int64_t>({
        {"123", true, 123},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"0x10", false, 0},
    });
    // A string target takes the text unchanged, quotes and blanks included.
    std::string text;
    EXPECT_TRUE(DialogueArguments::TryParse("any \"text\" at all", text));
    EXPECT_EQ(text, "any \"text\" at all");
}

// A process set to a decimal-comma locale reads script numbers the same.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(DialogueArguments, ADecimalCommaLocaleChangesNothing) {
    // The new locale owns the facet and deletes it, so there is no delete here.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // Copied into a string because later setlocale calls may overwrite the buffer returned.
    const std::string cBefore = std::setlocale(LC_NUMERIC, nullptr);
    // Where the system has a comma locale, the C library's numbers follow it too.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) break;
    }
    float value = 0;
    EXPECT_TRUE(DialogueArguments::TryParse("0.42", value));
    EXPECT_EQ(value, 0.42f);
    EXPECT_FALSE(DialogueArguments::TryParse("0,42", value));
    // Both locales are process-wide, so later tests would inherit them if they were not put back.
    std::setlocale(LC_NUMERIC, cBefore.c_str());
    std::locale::global(before);
}

}  // namespace
