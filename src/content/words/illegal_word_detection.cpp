#include "content/words/illegal_word_detection.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/text.h"

namespace {

constexpr std::u16string_view kSkipCharacters = u" \t\r\n" u"~!@#$%^&*()_+-=【】、{}|;':" u"\"" u"，。、《》？αβγδεζηθικλμνξοπρστυφχψωΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ。，、；：？！…—·ˉ¨‘’“”々～‖∶＂＇｀｜〃〔〕〈〉《》「」『』．〖〗【】（）［］｛｝ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ⒈⒉⒊⒋⒌⒍⒎⒏⒐⒑⒒⒓⒔⒕⒖⒗⒘⒙⒚⒛㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩①②③④⑤⑥⑦⑧⑨⑩⑴⑵⑶⑷⑸⑹⑺⑻⑼⑽⑾⑿⒀⒁⒂⒃⒄⒅⒆⒇≈≡≠＝≤≥＜＞≮≯∷±＋－×÷／∫∮∝∞∧∨∑∏∪∩∈∵∴⊥∥∠⌒⊙≌∽√§№☆★○●◎◇◆□℃‰€■△▲※→←↑↓〓¤°＃＆＠＼︿＿￣―♂♀┌┍┎┐┑┒┓─┄┈├┝┞┟┠┡┢┣│┆┊┬┭┮┯┰┱┲┳┼┽┾┿╀╁╂╃└┕┖┗┘┙┚┛━┅┉┤┥┦┧┨┩┪┫┃┇┋┴┵┶┷┸┹┺┻╋╊╉╈╇╆╅╄";

constexpr bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// One bit per UTF-16 unit.
class UnitSet {
public:
    bool Has(char16_t u) const { return (bits_[u >> 6] >> (u & 63)) & 1; }
    void Add(char16_t u) { bits_[u >> 6] |= uint64_t{1} << (u & 63); }
    void AddAll(const UnitSet& other) {
        for (size_t i = 0; i < bits_.size(); ++i) bits_[i] |= other.bits_[i];
    }

private:
    std::array<uint64_t, 65536 / 64> bits_{};
};

const UnitSet& SkipUnits() {
    static const UnitSet set = [] {
        UnitSet s;
        for (char16_t u : kSkipCharacters) s.Add(u);
        return s;
    }();
    return set;
}

// A unit of the skip list after the first one never reaches a candidate, so such a word
// can never be found and stays out of the trie.
bool CanBeFound(std::u16string_view word) {
    const UnitSet& skip = SkipUnits();
    return std::none_of(word.begin() + 1, word.end(), [&](char16_t u) { return skip.Has(u); });
}

// The words of one Init in UTF-16, end to end in one buffer.
class WordBatch {
public:
    void Reserve(size_t units, size_t words) {
        units_.reserve(units);
        ends_.reserve(words);
    }
    // Appends the word; false (and nothing kept) when it can never be found. The
    // word's last unit goes to `endUnits` either way.
    void Add(std::string_view utf8, UnitSet& endUnits) {
        const size_t begin = units_.size();
        System::Text::ForEachUtf16Unit(utf8, [&](char16_t u) { units_.push_back(u); });
        const std::u16string_view word(units_.data() + begin, units_.size() - begin);
        endUnits.Add(word.back());
        if (CanBeFound(word)) {
            ends_.push_back(units_.size());
        } else {
            units_.resize(begin);
        }
    }
    size_t Count() const { return ends_.size(); }
    std::u16string_view operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return {units_.data() + begin, ends_[i] - begin};
    }

private:
    std::vector<char16_t> units_;
    std::vector<size_t> ends_;
};

// The words as a trie over UTF-16 units whose edges sit in one open-addressing table
// keyed by (node, unit). A node one unit deep is that unit; a deeper node is named by
// the slot of the edge that leads to it, so an entry is one word: the key and the flag
// "a listed word ends here". A step of a scan is one hashed read, hit or miss, and
// adding a word writes one entry per unit the trie lacks: a build is linear in the
// list's units and a later Init costs only its own words.
class WordTrie {
public:
    static constexpr uint64_t kDepthOneNodes = 65536;

    WordTrie() { Allocate(kMinSlots); }

    // The entry of the edge from `node` by `unit`, or nullptr.
    const uint64_t* Find(uint64_t node, char16_t unit) const {
        const uint64_t key = Key(node, unit);
        for (size_t i = Home(node, unit);; i = (i + 1) & mask_) {
            const uint64_t e = slots_[i];
            if (e == 0) return nullptr;
            if ((e >> 1) == key) return &slots_[i];
        }
    }
    // The node an entry leads to, and whether a listed word ends there.
    uint64_t NodeOf(const uint64_t* entry) const { return kDepthOneNodes + static_cast<uint64_t>(entry - slots_.data()); }
    static bool Ends(const uint64_t* entry) { return (*entry & 1) != 0; }

    // Per first unit: whether the unit alone is a listed word, and a filter of the
    // second units of the longer ones, so that most starts that lead nowhere end on
    // this one read.
    class Head {
    public:
        bool Empty() const { return (bits_[0] | bits_[1]) == 0; }
        bool Single() const { return (bits_[1] >> 63) != 0; }
        void SetSingle() { bits_[1] |= uint64_t{1} << 63; }
        // False: no listed word goes on with this second unit.
        bool MayGoOnWith(char16_t second) const {
            const auto [a, b] = Bits(second);
            return ((bits_[a >> 6] >> (a & 63)) & (bits_[b >> 6] >> (b & 63)) & 1) != 0;
        }
        void AddSecond(char16_t second) {
            const auto [a, b] = Bits(second);
            bits_[a >> 6] |= uint64_t{1} << (a & 63);
            bits_[b >> 6] |= uint64_t{1} << (b & 63);
        }

    private:
        // Two of the 127 filter bits, by two hashes of the unit.
        static std::pair<uint32_t, uint32_t> Bits(char16_t unit) {
            const uint64_t a = static_cast<uint32_t>(unit * 0x9E3779B1u);
            const uint64_t b = static_cast<uint32_t>(unit * 0x85EBCA77u);
            return {static_cast<uint32_t>((a * 127) >> 32), static_cast<uint32_t>((b * 127) >> 32)};
        }
        uint64_t bits_[2] = {0, 0};  // bit 63 of the second: Single
    };
    const Head& HeadOf(char16_t unit) const { return heads_[unit]; }
    bool IsEndUnit(char16_t unit) const { return endUnits_.Has(unit); }

    // At most how many edges adding the words would make: the units past the part of
    // each word the trie holds already. Only reads.
    size_t NewEdgesAtMost(const WordBatch& words) const {
        size_t fresh = 0;
        for (size_t i = 0; i < words.Count(); ++i) {
            const std::u16string_view w = words[i];
            uint64_t node = w[0];
            size_t j = 1;
            for (; j < w.size(); ++j) {
                const uint64_t* e = Find(node, w[j]);
                if (!e) break;
                node = NodeOf(e);
            }
            fresh += w.size() - j;
        }
        return fresh;
    }

    // A copy with room for `edges` more, or nothing when this one has the room.
    std::optional<WordTrie> GrownFor(size_t edges) const {
        const size_t want = edges_ + edges;
        if (want <= MaxEdges(slots_.size())) return std::nullopt;
        size_t slots = slots_.size();
        while (want > MaxEdges(slots)) slots *= 2;
        WordTrie grown;
        grown.heads_ = heads_;
        grown.endUnits_ = endUnits_;
        grown.Allocate(slots);
        grown.CopyEdgesOf(*this);
        return grown;
    }

    // The most slots past its home that any edge lies.
    size_t LongestDisplacement() const {
        size_t longest = 0;
        for (size_t i = 0; i < slots_.size(); ++i) {
            const uint64_t e = slots_[i];
            if (e == 0) continue;
            const uint64_t key = e >> 1;
            const size_t home = Home((key >> 16) - 1, static_cast<char16_t>(key));
            longest = std::max(longest, (i - home) & mask_);
        }
        return longest;
    }

    // Needs the room (GrownFor) for every unit of the words that the trie lacks.
    void Add(const WordBatch& words, const UnitSet& endUnits) {
        // A long list's first edges and heads land all over their tables: each word
        // asks for its two lines a few words ahead, so that the misses overlap.
        constexpr size_t kAhead = 32;
        for (size_t i = 0; i < words.Count(); ++i) {
            if (i + kAhead < words.Count()) {
                const std::u16string_view ahead = words[i + kAhead];
                __builtin_prefetch(&heads_[ahead[0]], 1);
                if (ahead.size() > 1) __builtin_prefetch(&slots_[Home(ahead[0], ahead[1])], 1);
            }
            const std::u16string_view w = words[i];
            if (w.size() == 1) {
                heads_[w[0]].SetSingle();
                continue;
            }
            heads_[w[0]].AddSecond(w[1]);
            uint64_t node = w[0];
            uint64_t* e = nullptr;
            for (size_t j = 1; j < w.size(); ++j) {
                e = FindOrInsert(node, w[j]);
                node = NodeOf(e);
            }
            *e |= 1;
        }
        endUnits_.AddAll(endUnits);
    }

private:
    static constexpr size_t kMinSlots = 1024;
    // Scans mostly miss where the heads let them probe at all: a table at most three
    // quarters full ends a miss within a cache line or two.
    static constexpr size_t MaxEdges(size_t slots) { return slots / 4 * 3; }

    // Nodes and units both fit, and the key of a real edge is never 0.
    static uint64_t Key(uint64_t node, char16_t unit) { return ((node + 1) << 16) | unit; }
    // Every edge by its whole key: placing children near their parent's slot made a
    // node with many children one long run of taken slots, walked by every miss there.
    size_t Home(uint64_t node, char16_t unit) const {
        return static_cast<size_t>((Key(node, unit) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    void Allocate(size_t slots) {
        slots_.assign(slots, 0);
        mask_ = slots - 1;
        shift_ = 64 - std::countr_zero(slots);
        edges_ = 0;
    }

    uint64_t* FindOrInsert(uint64_t node, char16_t unit) {
        const uint64_t key = Key(node, unit);
        for (size_t i = Home(node, unit);; i = (i + 1) & mask_) {
            uint64_t& e = slots_[i];
            if (e == 0) {
                e = key << 1;
                ++edges_;
                return &e;
            }
            if ((e >> 1) == key) return &e;
        }
    }

    // Every edge of `old` into this empty, larger table. A deeper node's name is its
    // slot, which changes here, so an edge goes in after the edge that leads to its
    // node, with its node renamed.
    void CopyEdgesOf(const WordTrie& old) {
        constexpr uint64_t kNotYet = ~uint64_t{0};
        std::vector<uint64_t> renamed(old.slots_.size(), kNotYet);
        std::vector<size_t> chain;
        for (size_t s = 0; s < old.slots_.size(); ++s) {
            if (old.slots_[s] == 0 || renamed[s] != kNotYet) continue;
            chain.push_back(s);
            while (!chain.empty()) {
                const size_t at = chain.back();
                const uint64_t e = old.slots_[at];
                const uint64_t node = (e >> 17) - 1;
                uint64_t from = node;
                if (node >= kDepthOneNodes) {
                    const size_t parent = static_cast<size_t>(node - kDepthOneNodes);
                    if (renamed[parent] == kNotYet) {
                        chain.push_back(parent);
                        continue;
                    }
                    from = renamed[parent];
                }
                uint64_t* copy = FindOrInsert(from, static_cast<char16_t>(e >> 1));
                *copy |= e & 1;
                renamed[at] = NodeOf(copy);
                chain.pop_back();
            }
        }
    }

    std::vector<uint64_t> slots_;  // 0: free; else key << 1 | ends
    size_t mask_ = 0;
    int shift_ = 64;
    size_t edges_ = 0;
    std::vector<Head> heads_ = std::vector<Head>(65536);  // 1 MiB: on the heap, not a worker's stack
    // The last unit of every listed word, found or not: from its tenth unit on, a
    // candidate goes on only through these.
    UnitSet endUnits_;
};

struct Detector {
    // One Init at a time; only an Init changes the list, so one holding this may read
    // the list beside detections.
    std::mutex building;
    // Detections hold it shared for their scan; an Init takes it alone to add its words.
    std::shared_mutex reading;
    WordTrie trie;
    bool built = false;  // a first Init succeeded
};

Detector& State() {
    // Never destroyed: a worker job may still be scanning while the process exits.
    static Detector* detector = new Detector;
    return *detector;
}

bool HasAsciiUpper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// ASCII bytes of UTF-8 are exactly the ASCII units.
void ToLowerAsciiInPlace(std::string& text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
}

// The simple lower case of a BMP unit; the same everywhere, whatever the process locale.
char16_t ToLowerUnit(char16_t u) {
    if (IsSurrogate(u)) return u;
    const UChar32 lower = u_tolower(u);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : u;
}

// A text as the scan reads it: every unit (lowered in full when the text holds an ASCII
// capital), and apart the units that are not skipped with their indexes, so a run of
// skip units costs one step however many starts walk across it. Kept per thread, so a
// detection allocates nothing once its thread has seen a text of that size.
struct ScanText {
    std::unique_ptr<char16_t[]> units;
    std::unique_ptr<char16_t[]> kept;
    std::unique_ptr<int32_t[]> keptAt;
    size_t capacity = 0;
    int32_t unitCount = 0;
    int32_t keptCount = 0;

    void Read(std::string_view text) {
        // A UTF-8 text has at least as many bytes as UTF-16 units.
        if (capacity < text.size()) {
            *this = ScanText{};
            units = std::make_unique_for_overwrite<char16_t[]>(text.size());
            kept = std::make_unique_for_overwrite<char16_t[]>(text.size());
            keptAt = std::make_unique_for_overwrite<int32_t[]>(text.size());
            capacity = text.size();
        }
        const bool lower = HasAsciiUpper(text);
        const UnitSet& skip = SkipUnits();
        int32_t n = 0, m = 0;
        System::Text::ForEachUtf16Unit(text, [&](char16_t u) {
            if (lower) u = ToLowerUnit(u);
            units[n] = u;
            if (!skip.Has(u)) {
                kept[m] = u;
                keptAt[m] = n;
                ++m;
            }
            ++n;
        });
        unitCount = n;
        keptCount = m;
    }

    // A long text's buffers are not kept once its detection is over.
    void Trim() {
        if (capacity > kKeep) *this = ScanText{};
    }
    static constexpr size_t kKeep = size_t{1} << 16;
};

// This thread's buffers (one look-up of the thread-local slot per detection).
[[gnu::noinline]] ScanText& ThreadScanText() {
    thread_local ScanText scanText;
    return scanText;
}

// From each start the shortest listed word of two or more units wins and the scan goes
// on after it; otherwise a one-unit word there is taken. A step is one hashed look-up,
// so a start costs at most the longest word, also on crafted texts.
void Scan(const WordTrie& trie, const ScanText& text, std::map<int32_t, int32_t>& found) {
    const int32_t n = text.unitCount;
    const auto keptCount = static_cast<size_t>(text.keptCount);
    size_t next = 0;  // the first kept unit after the start
    int32_t start = 0;
    while (start < n) {
        const char16_t first = text.units[start];
        const WordTrie::Head& head = trie.HeadOf(first);
        if (head.Empty()) {
            ++start;
            continue;
        }
        int32_t span = 0;
        while (next < keptCount && text.keptAt[next] <= start) ++next;
        if (next < keptCount && head.MayGoOnWith(text.kept[next])) {
            uint64_t node = first;
            for (size_t i = next, index = 1; i < keptCount; ++i, ++index) {
                const char16_t u = text.kept[i];
                const uint64_t* edge = trie.Find(node, u);
                if (!edge) break;
                if (WordTrie::Ends(edge)) {
                    span = text.keptAt[i] - start + 1;
                    break;
                }
                // The list keeps lengths up to 8 units: from index 9 on, only a unit that
                // ends some listed word lets the candidate grow.
                if (index >= 9 && !trie.IsEndUnit(u)) break;
                node = trie.NodeOf(edge);
            }
        }
        if (span != 0) {
            found.emplace_hint(found.end(), start, span);
            start += span;
            continue;
        }
        if (head.Single()) found.emplace_hint(found.end(), start, 1);
        ++start;
    }
}

// The first UTF-16 unit of the mask as UTF-8 (a lone surrogate cannot be written: U+FFFD).
std::string MaskUnit(std::string_view mask) {
    if (mask.empty()) throw System::IndexOutOfRangeException();
    size_t i = 0;
    const char32_t cp = System::Text::detail::DecodeUtf8(mask, i);
    return System::Text::ToUtf8(cp >= 0x10000 ? char32_t{0xFFFD} : cp);
}

}  // namespace

void IllegalWordDetection::Init(std::vector<std::string>& words) {
    if (words.empty()) return;
    Detector& detector = State();
    std::lock_guard building(detector.building);
    // Only Inits change the list, and one holding `building` reads it beside detections.
    // Until a first list is in, a detection waits for this one rather than fail.
    std::unique_lock writing(detector.reading, std::defer_lock);
    if (!detector.built) writing.lock();

    size_t bytes = 0;
    for (const std::string& word : words) bytes += word.size();
    // Not one word: the overflow error that hot-update code has always met here.
    if (bytes == 0) throw System::OverflowException();
    WordBatch added;
    added.Reserve(bytes, words.size());  // a UTF-8 text has at least as many bytes as units
    UnitSet endUnits;
    for (std::string& word : words) {
        if (word.empty()) continue;
        ToLowerAsciiInPlace(word);
        added.Add(word, endUnits);
    }

    // A larger table is filled beside running detections; the words go in alone.
    std::optional<WordTrie> grown = detector.trie.GrownFor(detector.trie.NewEdgesAtMost(added));
    if (!writing.owns_lock()) writing.lock();
    if (grown) std::swap(detector.trie, *grown);
    detector.trie.Add(added, endUnits);
    detector.built = true;
    writing.unlock();
}

std::map<int32_t, int32_t> IllegalWordDetection::DetectIllegalWords(std::string_view text) {
    std::map<int32_t, int32_t> found;
    if (text.empty()) return found;
    // Indexes are 32-bit, as the platform's strings are.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) throw System::OverflowException();
    ScanText& scanText = ThreadScanText();
    struct TrimAfter {
        ScanText& scanText;
        ~TrimAfter() { scanText.Trim(); }
    } trim{scanText};
    scanText.Read(text);
    Detector& detector = State();
    std::shared_lock reading(detector.reading);
    if (!detector.built) throw System::InvalidOperationException();
    Scan(detector.trie, scanText, found);
    return found;
}

std::string& IllegalWordDetection::Filter(std::string& text, std::string_view mask) {
    const std::map<int32_t, int32_t> found = DetectIllegalWords(text);
    if (found.empty()) return text;
    const std::string unit = MaskUnit(mask);
    // Each piece written is no longer than what it replaces when the mask is one byte
    // (a code point of two units has four bytes), so that case rewrites in place.
    std::string grown;
    const bool inPlace = unit.size() == 1;
    size_t written = 0;
    auto put = [&](const char* piece, size_t length) {
        if (inPlace) {
            std::memmove(text.data() + written, piece, length);
            written += length;
        } else {
            grown.append(piece, length);
        }
    };
    auto span = found.begin();
    int32_t index = 0;  // UTF-16 index of the code point at `at`
    size_t i = 0;
    while (i < text.size()) {
        const size_t at = i;
        const char32_t cp = System::Text::detail::DecodeUtf8(text, i);
        const int32_t width = cp >= 0x10000 ? 2 : 1;
        while (span != found.end() && span->first + span->second <= index) ++span;
        if (span != found.end() && span->first < index + width) {
            for (int32_t w = 0; w < width; ++w) put(unit.data(), unit.size());
        } else {
            put(text.data() + at, i - at);
        }
        index += width;
    }
    if (inPlace) {
        text.resize(written);
    } else {
        text.swap(grown);
    }
    return text;
}

size_t IllegalWordDetection::LongestEdgeDisplacementForTests() {
    Detector& detector = State();
    std::shared_lock reading(detector.reading);
    return detector.trie.LongestDisplacement();
}

std::u16string_view IllegalWordDetection::SkipCharacters() { return kSkipCharacters; }

void IllegalWordDetection::ResetForTests() {
    Detector& detector = State();
    std::lock_guard building(detector.building);
    WordTrie empty;
    std::unique_lock writing(detector.reading);
    std::swap(detector.trie, empty);
    detector.built = false;
}
