#pragma once
// Finds the words of the sensitive-word list in a text and masks them. Positions and
// spans count the UTF-16 units of the UTF-8 text, as the hot-update code counts them.
// Units of a fixed skip list (blanks, punctuation, symbols) inside a word are passed
// over, so "a b" is found when "ab" is listed. One list per process, built by Init
// and read by any number of threads at once.
//
// The list is a trie over UTF-16 units held in fixed per-unit tables and one hash table
// of edges: an Init costs time in proportion to its own words' units (a later Init adds,
// it never rebuilds), and a detection does one hashed look-up per step, at most the
// longest word's steps per start. Memory: 1 MiB of per-unit tables, plus a table of
// 8-byte slots, a power of two at most three quarters full of edges. An Init sizes it
// for every unit of its words past the part the list held before, counted word by word,
// so prefixes shared inside one Init and repeated words count once per word: the table
// can be up to that count x 4/3 rounded up to a power of two, however few edges the
// words make (200,000 copies of one 7-unit word: 16 MiB for 6 edges). 200,000 random
// CJK words of 2 to 6 units take 9 MiB. An Init that grows the table holds, at its
// peak, the old table, the new one and 8 bytes per old slot: the new table plus twice
// the old.
//
// Threads: every call may come from any thread. Inits run one at a time; a detection or
// filter runs wholly before or wholly after an Init's words go in (see Init).
// ResetForTests only while no other thread uses the detector.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class IllegalWordDetection {
public:
    IllegalWordDetection() = delete;

    // Adds the words to the list. Each entry's ASCII capitals are lowered in place;
    // empty entries are ignored. An empty list changes nothing; a list with no
    // non-empty entry raises System::OverflowException and changes nothing either.
    // A detection runs wholly before or wholly after an Init's words go in; one that
    // comes while the first list is being built waits for it.
    static void Init(std::vector<std::string>& words);

    // Start index -> span (skipped units inside included) of every word found, left to
    // right, never overlapping; from one start the shortest listed word of two or more
    // units wins over a one-unit word. An empty text gives an empty map; any other
    // text before the first successful Init raises System::InvalidOperationException.
    static std::map<int32_t, int32_t> DetectIllegalWords(std::string_view text);

    // Writes the first UTF-16 unit of `mask` over every unit of every found word, in
    // `text` itself, and returns `text`. A code point of two units becomes two mask
    // units; every byte outside the found words stays as it was. Nothing found: the
    // text is untouched (and `mask` is not read).
    static std::string& Filter(std::string& text, std::string_view mask);

    // The units passed over inside a word (348 units, some twice).
    static std::u16string_view SkipCharacters();

    // The most slots past its hashed place that any edge of the list lies, so the
    // longest search a look-up can make for a listed edge.
    static size_t LongestEdgeDisplacementForTests();

    // Drops the list (the state before the first Init).
    static void ResetForTests();
};
