/*
 * Tests the illegal word detector in two ways: tables of small cases that pin single rules, and
 * random lists and texts whose results must equal those of PlainScan, a simple model of the same
 * scan. Text goes in as UTF-8, but positions and lengths count UTF-16 units. The word list is
 * static and grows with further Inits, so the fixture resets it around a test, and tests that try
 * several lists reset it between them. In the random tests the detector and the model must receive
 * the same words in the same calls, or their answers could not be compared.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "platform/core/exceptions.h"
#include "platform/core/text.h"

using System::Text::ToUtf16;
using System::Text::ToUtf8;
using Spans = std::map<int32_t, int32_t>;

namespace {

class Detector : public ::testing::Test {
protected:
    void SetUp() override { IllegalWordDetection::ResetForTests(); }
    void TearDown() override { IllegalWordDetection::ResetForTests(); }
    // Takes the words by value so that a test can pass a braced list; the detector wants a list it
    // can modify.
    static void Init(std::vector<std::string> words) { IllegalWordDetection::Init(words); }
};

// ---------------------------------------------------------------------------------
// The rules case by case.

struct RuleCase {
    const char* name;
    std::vector<std::vector<std::string>> inits;  // one Init call each
    std::string text;
    // Start unit to length in units. The length includes skip units inside the match: "ab" found
    // in "a b" at 0 is {0, 3}.
    Spans found;
    const char* masked;  // Filter(text, "*"), or nullptr when not checked
};

// Neighbouring, distinct UTF-16 units, returned as UTF-8. Having no repeats, a word made this way
// matches at one place only.
std::string Units(char16_t first, int count) {
    std::u16string s;
    for (int i = 0; i < count; ++i) s.push_back(static_cast<char16_t>(first + i));
    return ToUtf8(s);
}

TEST_F(Detector, RulesTable) {
    // Ten and eleven distinct units; the tenth ends no listed word.
    const std::string ten = Units(u'一', 10);
    const std::string eleven = Units(u'丁', 11);
    // The plain word starts at 40. After its two units and forty fillers the blanked one starts at
    // 82 and is three units long.
    const std::string longText = std::string(40, 'x') + "ab" + std::string(40, 'y') + "a b";
    // Some rows hang on the order of steps. With "a" and "ab" listed, "ab" is first noted with
    // length 1 and then overwritten with 2. A listed "a b" cannot be found, because the blank in
    // the text is dropped before comparing and leaves "ab". The emoji counts as two units, so "a😀"
    // at 1 has length 3.
    const RuleCase cases[] = {
        {"shortest word wins", {{"ab", "abc"}}, "abcd", {{0, 2}}, "**cd"},
        {"two units replace one", {{"a", "ab"}}, "ab", {{0, 2}}, "**"},
        {"one unit when nothing longer", {{"a", "ab"}}, "ac", {{0, 1}}, "*c"},
        {"blank inside is passed over", {{"ab"}}, "a b", {{0, 3}}, "***"},
        {"skip unit inside, later start", {{"ab"}}, "xa-b", {{1, 3}}, "x***"},
        {"ASCII comma is no skip unit", {{"ab"}}, "a,b", {}, "a,b"},
        {"full-width comma is one", {{"ab"}}, "a，b", {{0, 3}}, "***"},
        {"listed word with a blank inside", {{"a b"}}, "a b", {}, nullptr},
        {"word may begin with a skip unit", {{" a"}}, "x a", {{1, 2}}, "x**"},
        {"words lowered", {{"Ab"}}, "AB", {{0, 2}}, "**"},
        {"no ASCII capital: not lowered", {{"ｂ"}}, "Ｂ", {}, nullptr},
        {"an ASCII capital lowers all", {{"ｂ"}}, "ＢA", {{0, 1}}, "*A"},
        {"words lowered for ASCII only", {{"Ä"}}, "ÄA", {}, nullptr},
        {"fixed mapping, not the locale's", {{"i"}}, "İX", {{0, 1}}, nullptr},
        {"one-unit text listed", {{"a"}}, "a", {{0, 1}}, "*"},
        {"one-unit text begins no word", {{"ab"}}, "b", {}, nullptr},
        {"text much longer than the words", {{"ab"}}, longText, {{40, 2}, {82, 3}}, nullptr},
        {"second Init adds", {{"ab"}, {"cd"}}, "ab cd", {{0, 2}, {3, 2}}, "** **"},
        {"no overlap, scan goes on after", {{"ab", "bc"}}, "abc", {{0, 2}}, "**c"},
        {"duplicates do no harm", {{"ab", "ab", "", "ab"}}, "xab", {{1, 2}}, nullptr},
        {"ten units found", {{ten}}, ten, {{0, 10}}, "**********"},
        {"eleventh unit out of reach", {{eleven}}, eleven, {}, nullptr},
        // The tenth unit ends a listed word: the candidate grows past it.
        {"eleven units through an end unit", {{eleven, Units(u'丁' + 9, 1)}}, eleven, {{0, 11}}, nullptr},
        {"surrogate pair inside a word", {{"a😀"}}, "xa😀y", {{1, 3}}, "x***y"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        IllegalWordDetection::ResetForTests();
        for (const auto& words : c.inits) Init(words);
        EXPECT_EQ(IllegalWordDetection::DetectIllegalWords(c.text), c.found);
        if (c.masked) {
            // Filter rewrites the string it is given, so it gets a copy and the table stays as
            // written.
            std::string text = c.text;
            EXPECT_EQ(IllegalWordDetection::Filter(text, "*"), c.masked);
            EXPECT_EQ(text, c.masked);
        }
    }
}

TEST_F(Detector, InitLowersTheCallersWords) {
    std::vector<std::string> words = {"AbC", "", "中Z"};
    IllegalWordDetection::Init(words);
    EXPECT_THAT(words, ::testing::ElementsAre("abc", "", "中z"));
}

TEST_F(Detector, FilterRewritesTheGivenText) {
    Init({"ab", "a😀"});
    struct Case {
        std::string text;
        std::string mask;
        std::string masked;
    };
    // One mask unit replaces one UTF-16 unit of the match. "a😀" has three units, so "中" appears
    // three times though the match shows two characters.
    const Case cases[] = {
        {"AB", "*", "**"},
        {"xa😀y", "中", "x中中中y"},  // a mask unit of three bytes: the text grows
        {"a😀", "😀", "\uFFFD\uFFFD\uFFFD"},  // its first unit is a lone surrogate
        {"\xFF" "ab\xC3", "*", "\xFF**\xC3"},  // bytes outside the words stay as they are
        {"a\xFF" "b", "#", "a\xFF" "b"},  // an invalid byte is one unit, no skip unit
        {"none here", "", "none here"},  // nothing found: the mask is not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.masked);
        std::string text = c.text;
        std::string& result = IllegalWordDetection::Filter(text, c.mask);
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.masked);
    }
    std::string text = "ab";
    // The mask's first unit is read only once a word has been found, so an empty mask throws here
    // but not in the last row above. The text must be left untouched by the failure.
    EXPECT_THROW(IllegalWordDetection::Filter(text, ""), System::IndexOutOfRangeException);
    EXPECT_EQ(text, "ab");
}

TEST_F(Detector, UnbuiltAndFailedInits) {
    // Empty texts need no list.
    EXPECT_TRUE(IllegalWordDetection::DetectIllegalWords("").empty());
    std::string empty;
    EXPECT_EQ(IllegalWordDetection::Filter(empty, "*"), "");

    std::vector<std::string> none;
    IllegalWordDetection::Init(none);  // nothing to add, nothing changes
    EXPECT_THROW(IllegalWordDetection::DetectIllegalWords("x"), System::InvalidOperationException);

    // A list with entries but no usable word is an error, unlike the empty list before it. The
    // next check shows that the failed call does not count as building the list.
    EXPECT_THROW(Init({"", ""}), System::OverflowException);
    EXPECT_THROW(IllegalWordDetection::DetectIllegalWords("x"), System::InvalidOperationException);
    std::string text = "x";
    EXPECT_THROW(IllegalWordDetection::Filter(text, "*"), System::InvalidOperationException);
    EXPECT_EQ(text, "x");

    Init({"ab"});
    EXPECT_THROW(Init({""}), System::OverflowException);  // leaves the built list as it was
    EXPECT_EQ(IllegalWordDetection::DetectIllegalWords("ab"), (Spans{{0, 2}}));
}

TEST_F(Detector, SkipList) {
    const std::u16string_view skip = IllegalWordDetection::SkipCharacters();
    EXPECT_EQ(skip.size(), 348u);
    // Nine of the 348 entries are repeats, so code that reads the list must not assume distinct
    // units.
    EXPECT_EQ(std::set<char16_t>(skip.begin(), skip.end()).size(), 339u);
    EXPECT_EQ(skip.substr(0, 5), u" \t\r\n~");
    EXPECT_EQ(skip.substr(28, 2), u"\"，");
    EXPECT_EQ(skip.back(), u'╄');
    // A line break inside a text is passed over like a blank.
    Init({"ab"});
    EXPECT_EQ(IllegalWordDetection::DetectIllegalWords("a\r\n\tb"), (Spans{{0, 5}}));
}

// ---------------------------------------------------------------------------------
// Against a plain scan: tables indexed by unit and a set of whole words, with every
// candidate whose last unit could end a word looked up in the set.

class PlainScan {
public:
    // Works on its own copy and lowers only A to Z, as in 'A' + 0x20 = 'a'. An empty list returns
    // early and leaves the model unbuilt.
    void Init(std::vector<std::u16string> words) {
        if (words.empty()) return;
        // Stays negative if no word has any units, which is how the check after the loop
        // recognises a list of nothing but empty words.
        int32_t longest = INT32_MIN;
        for (std::u16string& w : words) {
            if (w.empty()) continue;
            for (char16_t& u : w) {
                if (u >= u'A' && u <= u'Z') u += 0x20;
            }
            const auto length = static_cast<int32_t>(w.size());
            longest = std::max(longest, length);
            // Bit j says that the unit stands at index j of some word; indices from 7 up share the
            // top bit. "ab" sets bit 0 for 'a' and bit 1 for 'b'.
            for (int32_t j = 0; j < length; ++j) position_[w[j]] |= j <= 6 ? (1 << j) : 0x80;
            const int32_t k = std::min(8, length);
            // Bit k - 1 marks a word of length k that starts with this unit, with lengths from 8
            // up counted as 8. "ab" sets bit 1 for 'a'.
            startLength_[w[0]] |= 1 << (k - 1);
            maxStart_[w[0]] = std::max<int32_t>(maxStart_[w[0]], k);
            end_[w.back()] = true;
            set_.insert(w);
        }
        if (longest < 0) throw System::OverflowException();
        built_ = true;
        for (char16_t u : IllegalWordDetection::SkipCharacters()) skip_[u] = true;
    }

    Spans Detect(std::u16string text) const {
        Spans found;
        if (text.empty()) return found;
        // A single ASCII capital causes the whole text to be lowered, other alphabets included;
        // without one nothing is lowered. Mapping unit by unit keeps the length, so the spans also
        // fit the original text. Surrogates are left out.
        if (std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= u'A' && u <= u'Z'; })) {
            for (char16_t& u : text) {
                if (u < 0xD800 || u > 0xDFFF) u = static_cast<char16_t>(u_tolower(u));
            }
        }
        // Comes after the check for empty text, so an empty text gives an empty result even before
        // any Init.
        if (!built_) throw System::InvalidOperationException();
        const auto n = static_cast<int32_t>(text.size());
        int32_t p = 0;
        while (p < n) {
            while (!(position_[text[p]] & 1) && p < n - 1) ++p;
            // The loop above also stops at the last unit, whether or not it can start a word, so
            // the tables are asked again before a hit is noted.
            const char16_t first = text[p];
            // Noted for now: a longer match from the same start overwrites the entry, since both
            // use p as key.
            if (maxStart_[first] != 0 && (startLength_[first] & 1)) found[p] = 1;
            std::u16string candidate(1, first);
            int32_t skipped = 0;
            bool resumed = false;
            for (int32_t i = 1; i <= n - p - 1; ++i) {
                const int32_t s = p + i;
                const char16_t u = text[s];
                // Skip units lengthen the span but do not enter the candidate. For "a b" with "ab"
                // listed, i = 1 is skipped, then i = 2 gives k = 1, the candidate "ab" and the
                // length 3.
                if (skip_[u]) {
                    ++skipped;
                    continue;
                }
                const int32_t k = i - skipped;
                // Asks whether the unit stands at index k or later in any word. This is looser
                // than an exact match and merely ends hopeless candidates early; the set decides.
                if ((position_[u] >> std::min(k, 7)) == 0) break;
                candidate.push_back(u);
                if ((startLength_[first] >> std::min(k - 1, 7)) != 0 && end_[u]) {
                    if (set_.count(candidate)) {
                        found[p] = i + 1;
                        // The scan goes on behind the match, so matches cannot overlap: in "abc"
                        // with "ab" and "bc" listed, only the first is found.
                        p = s + 1;
                        resumed = true;
                        break;
                    }
                    // Skips the length limit below. That is how a candidate whose tenth unit ends
                    // some listed word can grow to eleven units.
                    continue;
                }
                // maxStart_ is at most 8, so a candidate stops here by k = 9, its tenth unit,
                // unless that unit ends a word. The ten-unit word of the table is found because
                // the set is asked first.
                if (k > maxStart_[first]) break;
            }
            if (!resumed) ++p;
        }
        return found;
    }

private:
    std::set<std::u16string> set_;
    std::array<uint8_t, 65536> position_{};
    std::array<uint8_t, 65536> startLength_{};
    // The longest length, capped at 8, among words starting with the unit; 0 means that none does.
    std::array<uint8_t, 65536> maxStart_{};
    std::vector<bool> end_ = std::vector<bool>(65536);
    std::vector<bool> skip_ = std::vector<bool>(65536);
    bool built_ = false;
};

// Code points of a small alphabet: letters in both cases, skip units (blank, hyphen,
// full-width comma, line break), CJK, a letter ICU lowers but ASCII does not, and two
// characters beyond the BMP.
constexpr char32_t kAlphabet[] = {U'a', U'b', U'c', U'A', U'B', U' ', U'-', U'，', U'\n',
                                  U'中', U'文', U'Ä', U'ä', U'😀', U'𠀀'};

std::u32string RandomRun(std::mt19937& rng, size_t minUnits, size_t maxUnits) {
    std::uniform_int_distribution<size_t> length(minUnits, maxUnits);
    std::uniform_int_distribution<size_t> pick(0, std::size(kAlphabet) - 1);
    const size_t target = length(rng);
    std::u32string run;
    size_t units = 0;
    while (units < target) {
        char32_t cp = kAlphabet[pick(rng)];
        // A character beyond the BMP takes two units. If it would pass the maximum, 'a' takes its
        // place, so a run ends between its target and maxUnits.
        if (cp >= 0x10000 && units + 2 > maxUnits) cp = U'a';
        run.push_back(cp);
        units += cp >= 0x10000 ? 2 : 1;
    }
    return run;
}

std::string Utf8(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) out += ToUtf8(cp);
    return out;
}

TEST_F(Detector, SameAsPlainScanOnRandomListsAndTexts) {
    // A fixed seed repeats the same run with the same standard library, so a failing text can be
    // found again.
    std::mt19937 rng(20240611);
    std::bernoulli_distribution coin(0.5);
    for (int list = 0; list < 300; ++list) {
        IllegalWordDetection::ResetForTests();
        PlainScan plain;
        std::vector<std::u32string> listed;
        const int inits = 1 + list % 3;
        for (int call = 0; call < inits; ++call) {
            std::vector<std::string> words;
            std::vector<std::u16string> plainWords;
            const int count = 1 + static_cast<int>(rng() % 12);
            for (int i = 0; i < count; ++i) {
                // Mostly short words, so that texts hit them; some of 10 to 12 units.
                const std::u32string w = rng() % 5 == 0 ? RandomRun(rng, 10, 12) : RandomRun(rng, 1, 4);
                listed.push_back(w);
                words.push_back(Utf8(w));
                // Converted before Init lowers `words` in place, so the model gets the raw words
                // and has to do its own lowering.
                plainWords.push_back(ToUtf16(words.back()));
            }
            // An empty entry next to real words must change nothing. Alone it would make both
            // sides throw, but count is at least 1 here.
            if (coin(rng)) {
                words.emplace_back();
                plainWords.emplace_back();
            }
            IllegalWordDetection::Init(words);
            plain.Init(plainWords);
        }
        for (int t = 0; t < 30; ++t) {
            std::u32string text;
            while (text.size() < 60) {
                if (coin(rng)) {
                    text += RandomRun(rng, 1, 6);
                    continue;
                }
                // A listed word, with skip units and case changes sprinkled in.
                for (char32_t cp : listed[rng() % listed.size()]) {
                    if (rng() % 6 == 0) text.push_back(rng() % 2 ? U' ' : U'，');
                    // Flipping bit 0x20 swaps the case of an ASCII letter: 'a' is 0x61 and 'A' is
                    // 0x41. A capital made this way causes the whole text to be lowered.
                    if (cp < 0x80 && std::isalpha(static_cast<int>(cp)) && rng() % 4 == 0) cp ^= 0x20;
                    text.push_back(cp);
                }
            }
            const std::string utf8 = Utf8(text);
            SCOPED_TRACE(utf8);
            ASSERT_EQ(IllegalWordDetection::DetectIllegalWords(utf8), plain.Detect(ToUtf16(utf8)));
        }
    }
}

// Lists that grow over many Inits of every size, their words sharing first units, so
// the trie is copied into larger tables several times with its inner nodes renamed;
// the texts draw on every earlier Init alike.
TEST_F(Detector, SameAsPlainScanWhileTheListGrows) {
    std::mt19937 rng(391);
    auto word = [&] {
        // Sixteen first units for thousands of words force many words under one start. The loop
        // adds up to six units more, drawn from 400.
        std::u32string w(1, U'一' + rng() % 16);
        for (size_t n = rng() % 7; n > 0; --n) w.push_back(U'丁' + rng() % 400);
        if (rng() % 50 == 0) w.push_back(U' ');  // never found, still listed
        return w;
    };
    PlainScan plain;
    std::vector<std::vector<std::u32string>> inits;
    for (size_t batch : {1u, 3u, 40u, 700u, 2u, 5000u, 20000u, 10u, 1u}) {
        std::vector<std::u32string>& listed = inits.emplace_back();
        std::vector<std::string> words;
        std::vector<std::u16string> plainWords;
        for (size_t i = 0; i < batch; ++i) {
            listed.push_back(word());
            words.push_back(Utf8(listed.back()));
            plainWords.push_back(ToUtf16(words.back()));
        }
        IllegalWordDetection::Init(words);
        plain.Init(plainWords);
        for (int t = 0; t < 60; ++t) {
            std::u32string text;
            while (text.size() < 60) {
                const auto& from = inits[rng() % inits.size()];
                // A quarter of the draws are single loose units, which break words up or extend
                // them; the rest come from any batch so far, so words from before a table was
                // enlarged are still tested.
                text += rng() % 4 == 0 ? std::u32string(1, U'丁' + rng() % 400) : from[rng() % from.size()];
            }
            const std::string utf8 = Utf8(text);
            SCOPED_TRACE(utf8);
            ASSERT_EQ(IllegalWordDetection::DetectIllegalWords(utf8), plain.Detect(ToUtf16(utf8)));
        }
    }
}

// One node deep in the trie with 20,000 children (and grandchildren under some), then
// random words on top: every edge stays near its hashed place, and the scan agrees.
TEST_F(Detector, SameAsPlainScanUnderANodeWithManyChildren) {
    std::mt19937 rng(2039);
    const std::u32string prefix = U"中华";
    constexpr char32_t kChildren = 20000;
    PlainScan plain;
    // Feeds one list to both sides and converts the words for the model before the detector lowers
    // them.
    auto init = [&](const std::vector<std::u32string>& listed) {
        std::vector<std::string> words;
        std::vector<std::u16string> plainWords;
        for (const std::u32string& w : listed) {
            words.push_back(Utf8(w));
            plainWords.push_back(ToUtf16(words.back()));
        }
        IllegalWordDetection::Init(words);
        plain.Init(plainWords);
    };
    std::vector<std::u32string> fanned;
    for (char32_t x = 0; x < kChildren; ++x) {
        // Runs from U+4E00 to U+9C1F, below the surrogates, so a child is one UTF-16 unit and thus
        // one step under the prefix.
        fanned.push_back(prefix + static_cast<char32_t>(U'一' + x));
        // Every fourth child also gets a longer word. The shorter one is found first and ends the
        // match, so these longer words shape the trie but do not show up as spans of their own.
        if (x % 4 == 0) fanned.push_back(fanned.back() + static_cast<char32_t>(U'人' + x % 10));
    }
    init(fanned);
    // A table filled to about three quarters keeps every edge within a few dozen slots
    // of its place; children gathered by their parent lie up to the fan-out away.
    EXPECT_LT(IllegalWordDetection::LongestEdgeDisplacementForTests(), 200u);
    std::vector<std::u32string> random;
    for (int i = 0; i < 20000; ++i) {
        std::u32string w;
        for (size_t n = 2 + rng() % 4; n > 0; --n) w.push_back(U'一' + rng() % 20000);
        random.push_back(w);
    }
    init(random);
    // Measured again because the second Init adds 20,000 words of two to five units on top of the
    // wide node, and its edges must stay near their places too.
    ASSERT_LT(IllegalWordDetection::LongestEdgeDisplacementForTests(), 200u);
    for (int t = 0; t < 200; ++t) {
        std::u32string text;
        while (text.size() < 80) {
            switch (rng() % 4) {
            case 0: text += fanned[rng() % fanned.size()]; break;
            case 1: text += random[rng() % random.size()]; break;
            // The last 100 values lie past the listed children, so some of these texts follow the
            // prefix and then miss.
            case 2: text += prefix + static_cast<char32_t>(U'一' + rng() % (kChildren + 100)); break;
            default: text.push_back(rng() % 3 == 0 ? U' ' : U'一' + rng() % 20000);
            }
        }
        const std::string utf8 = Utf8(text);
        SCOPED_TRACE(utf8);
        ASSERT_EQ(IllegalWordDetection::DetectIllegalWords(utf8), plain.Detect(ToUtf16(utf8)));
    }
}

}  // namespace
