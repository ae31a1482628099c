/*
 * Holds the UTF-8 and UTF-16 conversions and the string helpers to literal results, mostly on
 * non-ASCII, malformed or empty input.
 */
#include <gtest/gtest.h>

#include "platform/core/text.h"

using namespace System::Text;

namespace {

TEST(Text, Utf16CodeUnits) {
    const std::string text = "a中😀";  // 1 + 1 + 2 UTF-16 units
    std::u16string units = ToUtf16(text);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0], u'a');
    EXPECT_EQ(units[1], u'中');
    // U+1F600 less 0x10000 is 0xF600: its high ten bits, 0x3D, give 0xD83D and its low ten bits,
    // 0x200, give 0xDE00.
    EXPECT_EQ(units[2], 0xD83D);
    EXPECT_EQ(units[3], 0xDE00);
    EXPECT_EQ(Utf16Length(text), 4u);
    EXPECT_EQ(ToUtf8(units), text);

    std::u16string seen;
    ForEachUtf16Unit(text, [&](char16_t u) { seen.push_back(u); });
    EXPECT_EQ(seen, units);
}

TEST(Text, InvalidSequencesBecomeReplacementCharacters) {
    EXPECT_EQ(ToUtf16("\xff"), std::u16string(1, 0xFFFD));
    EXPECT_EQ(ToUtf16("\xe4\xb8"), std::u16string(u"\uFFFD\uFFFD"));  // truncated: one per byte
    EXPECT_EQ(ToUtf16("\xc0\x80"), std::u16string(1, 0xFFFD));         // overlong
    EXPECT_EQ(ToUtf8(std::u16string(1, 0xD800)), "\xEF\xBF\xBD");        // lone surrogate
}

TEST(Text, SplitReplaceTrim) {
    EXPECT_EQ(Split("赌博，毒品，，暴力", "，"), (std::vector<std::string>{"赌博", "毒品", "", "暴力"}));
    EXPECT_EQ(Split("", ","), std::vector<std::string>{""});
    EXPECT_EQ(ReplaceAll("Norq.Game.LoaderHelper", ".", "_"), "Norq_Game_LoaderHelper");
    // Matching runs left to right without overlap: the first two letters become "b" and the third
    // is left over.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(Trim("\u3000 x y \t"), "x y");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(ToLowerInvariant("Main_UI-Panel"), "main_ui-panel");
    EXPECT_EQ(Join(", ", {"a", "", "b"}), "a, , b");
}

}  // namespace
