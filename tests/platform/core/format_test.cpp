/*
 * Checks composite formatting, the shortest text of numbers, and custom and standard number
 * formats. The expected texts follow .NET's conventions, such as True, 1E+20 and doubled braces.
 * Many cases sit on a boundary where plain binary rounding or a careless parser would give another
 * answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"

using namespace System;

namespace {

TEST(Format, CompositeItems) {
    EXPECT_EQ(Format("重复的OpCode {0} ,type = {1}", uint16_t{12}, "Hotfix.Ping"), "重复的OpCode 12 ,type = Hotfix.Ping");
    EXPECT_EQ(Format("{0} , {1}", true, false), "True , False");
    EXPECT_EQ(Format("{1}{0}{1}", "a", "b"), "bab");
    // A positive width aligns to the right and a negative one to the left.
    EXPECT_EQ(Format("[{0,5}|{0,-5}]", "ab"), "[   ab|ab   ]");
    EXPECT_EQ(Format("[{0,3}]", "中文"), "[ 中文]");  // width counts UTF-16 units
    // Doubled braces stand for literal ones, so the inner pair is the item and the outer ones are
    // printed.
    EXPECT_EQ(Format("{{{0}}}", 7), "{7}");
    EXPECT_EQ(Format("{0:0.00}Mb / {1:0.00}Mb  ... {2}% ", 1.5f, 12.345f, 12), "1.50Mb / 12.35Mb  ... 12% ");
    EXPECT_EQ(Format("{0}", nullptr), "");
    EXPECT_EQ(Format("{0:X4}", 255), "00FF");
    EXPECT_EQ(Format("no items"), "no items");
}

TEST(Format, MalformedTextsAreFormatErrors) {
    // An argument is supplied every time, so the failure comes from the text itself.
    for (const char* bad : {"{", "}", "{0", "{a}", "{0,}", "x}y", "{0:{}"}) {
        EXPECT_THROW(Format(bad, 1), FormatException) << bad;
    }
    // This text is well formed, but index 1 needs a second argument.
    EXPECT_THROW(Format("{1}", 1), FormatException);
}

TEST(Format, ShortestTextOfNumbers) {
    struct Case {
        double value;
        const char* text;
    };
    // The pairs mark where exponents begin: 15 whole digits stay plain while 1E+15 does not, and
    // 0.0001 stays plain while 0.00001 does not.
    const Case cases[] = {
        {0.1, "0.1"},          {1.0, "1"},
        {-2.5, "-2.5"},        {1e20, "1E+20"},
        {1e15, "1E+15"},       {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},    {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},   {0.30000000000000004, "0.30000000000000004"},
        {-0.0, "-0"},          {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToText(c.value), c.text) << c.value;
    // A float needs its own shortest digits; widened to double first, 0.1f would print as
    // 0.10000000149011612.
    EXPECT_EQ(ToText(0.1f), "0.1");
    EXPECT_EQ(ToText(16777216.0f), "16777216");
    EXPECT_EQ(ToText(1e10f), "1E+10");
    EXPECT_EQ(ToText(1234567.0f), "1234567");
    EXPECT_EQ(ToText(std::nan("")), "NaN");
    EXPECT_EQ(ToText(int64_t{-42}), "-42");
    EXPECT_EQ(ToText(char16_t{u'中'}), "中");
}

TEST(Format, CustomAndStandardFormats) {
    struct Case {
        double value;
        const char* format;
        const char* text;
    };
    // The double nearest 2.675 lies slightly below it, so rounding the stored value would give
    // 2.67. A result that rounds to zero loses its sign, as -0.004 does, and # prints nothing for
    // a zero.
    const Case cases[] = {
        // Ties round away from zero on the 15-digit decimal form.
        {2.675, "0.00", "2.68"},  {1.005, "0.00", "1.01"},    {0.125, "0.00", "0.13"},
        {-0.125, "0.00", "-0.13"}, {2.665, "0.00", "2.67"},    {0.5, "0", "1"},
        {1.5, "0", "2"},          {2.5, "0", "3"},            {-0.5, "0", "-1"},
        {0.004, "0.00", "0.00"},  {-0.004, "0.00", "0.00"},   {99.995, "0.00", "100.00"},
        {0.0, "#0.00", "0.00"},   {12.3456, "#0.00", "12.35"}, {0.0, "#", ""},
        {5.0, "00", "05"},        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0.1234, "0.#", "0.1"},   {3.0, "0.##", "3"},          {0.256, "0.0%", "25.6%"},
        {2.675, "F2", "2.68"},    {1234.5, "N1", "1,234.5"},   {0.5, "P0", "50 %"},
        {12345.678, "E2", "1.23E+004"}, {-1.5, "F0", "-2"},    {1.0, "0.00;(0.00)", "1.00"},
        {-1.0, "0.00;(0.00)", "(1.00)"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value, c.format), c.text) << c.value << " " << c.format;
    // Single precision rounds on 7 digits: 0.615f is 0.61500001...
    EXPECT_EQ(FormatNumber(0.615f, "0.00"), "0.62");
    EXPECT_EQ(FormatNumber(12.345f, "0.00"), "12.35");
    // The 3 counts digits only, so the minus sign comes on top: -007.
    EXPECT_EQ(FormatNumber(int64_t{-7}, "D3"), "-007");
    EXPECT_EQ(FormatNumber(int64_t{1234}, "#,##0"), "1,234");
    EXPECT_EQ(FormatNumber(uint64_t{48879}, "x"), "beef");
    // D is accepted for integers only.
    EXPECT_THROW(FormatNumber(1.5, "D2"), FormatException);
}

}  // namespace
