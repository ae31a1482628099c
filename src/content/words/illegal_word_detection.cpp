#include "content/words/illegal_word_detection.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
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

// The words as a double-array trie over UTF-16 units: the children of the node in slot
// s sit at slots base(s) + unit, each naming its parent, so one step is two array reads.
// The root's base is 0: a word's first unit u is slot u, a flat table of 64K slots.
struct Slot {
    int32_t base = 0;
    // (parent slot + 2) << 1, plus 1 when a listed word ends here; 0 is a free slot.
    uint32_t link = 0;
};
constexpr int32_t kRoot = -1;
constexpr uint32_t OwnerOf(int32_t parent) { return static_cast<uint32_t>(parent + 2); }
constexpr size_t kRootSlots = 65536;

struct WordTables {
    std::vector<Slot> slots;
    // The last unit of every listed word, found or not: from its tenth unit on, a
    // candidate goes on only through these.
    UnitSet endUnits;
    // The words the trie holds, sorted and distinct; the next Init builds on them.
    std::vector<std::u16string> words;
};

// A unit of the skip list after the first one never reaches a candidate, so such a word
// can never be found and stays out of the trie.
bool CanBeFound(std::u16string_view word) {
    const UnitSet& skip = SkipUnits();
    return std::none_of(word.begin() + 1, word.end(), [&](char16_t u) { return skip.Has(u); });
}

class TrieBuilder {
public:
    explicit TrieBuilder(WordTables& tables) : words_(tables.words), slots_(tables.slots) {}

    void Build() {
        slots_.assign(kRootSlots, Slot{});
        Expand({kRoot, 0, words_.size(), 0});
        // Breadth first: the queue only grows while it is walked.
        for (size_t next = 0; next < queue_.size(); ++next) Expand(queue_[next]);
        slots_.shrink_to_fit();
    }

private:
    // The words [lo, hi) run through `slot`, which sits `depth` units deep.
    struct Node {
        int32_t slot;
        size_t lo, hi, depth;
    };
    struct Group {
        char16_t unit;
        size_t lo, hi;
    };

    void Expand(const Node node) {
        size_t i = node.lo;
        // Sorted: the word that ends at this node comes first among those through it.
        if (i < node.hi && words_[i].size() == node.depth) ++i;
        if (i == node.hi) return;
        groups_.clear();
        while (i < node.hi) {
            const char16_t unit = words_[i][node.depth];
            size_t j = i + 1;
            while (j < node.hi && words_[j][node.depth] == unit) ++j;
            groups_.push_back({unit, i, j});
            i = j;
        }
        const int32_t base = node.slot == kRoot ? 0 : FindBase();
        if (node.slot != kRoot) slots_[node.slot].base = base;
        for (const Group& g : groups_) {
            const auto at = static_cast<size_t>(base + g.unit);
            if (at >= slots_.size()) slots_.resize(at + 1);
            const bool ends = words_[g.lo].size() == node.depth + 1;
            slots_[at].link = (OwnerOf(node.slot) << 1) | (ends ? 1u : 0u);
            queue_.push_back({static_cast<int32_t>(at), g.lo, g.hi, node.depth + 1});
        }
    }

    bool IsFree(int64_t at) const { return at >= static_cast<int64_t>(slots_.size()) || slots_[at].link == 0; }

    // The lowest base that puts every child of the current groups on a free slot.
    int32_t FindBase() {
        while (!IsFree(firstFree_)) ++firstFree_;
        for (int64_t at = firstFree_;; ++at) {
            if (!IsFree(at)) continue;
            const int64_t base = at - groups_.front().unit;
            const bool fits = std::all_of(groups_.begin() + 1, groups_.end(),
                                          [&](const Group& g) { return IsFree(base + g.unit); });
            if (fits) {
                // Slot indexes, and a base plus any unit, stay 32-bit.
                if (at > std::numeric_limits<int32_t>::max() - 2 * 65536) throw System::OverflowException();
                return static_cast<int32_t>(base);
            }
        }
    }

    const std::vector<std::u16string>& words_;
    std::vector<Slot>& slots_;
    std::vector<Node> queue_;
    std::vector<Group> groups_;
    int64_t firstFree_ = 0;
};

struct Detector {
    // One Init at a time: each one builds on the list the one before it published.
    std::mutex building;
    // Detections share it for their whole scan; publishing a new list takes it alone.
    std::shared_mutex reading;
    // None before the first successful Init.
    std::unique_ptr<const WordTables> tables;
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
// on after it; otherwise a one-unit word there is taken. A step costs O(1), so a start
// costs at most the longest word, also on crafted texts.
void Scan(const WordTables& tables, const ScanText& text, std::map<int32_t, int32_t>& found) {
    const Slot* slots = tables.slots.data();
    const auto size = static_cast<uint32_t>(tables.slots.size());
    const int32_t n = text.unitCount;
    const auto keptCount = static_cast<size_t>(text.keptCount);
    size_t next = 0;  // the first kept unit after the start
    int32_t start = 0;
    while (start < n) {
        const char16_t first = text.units[start];
        const Slot head = slots[first];
        if ((head.link >> 1) != OwnerOf(kRoot)) {
            ++start;
            continue;
        }
        while (next < keptCount && text.keptAt[next] <= start) ++next;
        int32_t node = first;
        int32_t span = 0;
        for (size_t i = next, index = 1; i < keptCount; ++i, ++index) {
            const char16_t u = text.kept[i];
            const auto at = static_cast<uint32_t>(slots[node].base + u);
            if (at >= size || (slots[at].link >> 1) != OwnerOf(node)) break;
            if (slots[at].link & 1) {
                span = text.keptAt[i] - start + 1;
                break;
            }
            // The list keeps lengths up to 8 units: from index 9 on, only a unit that ends
            // some listed word lets the candidate grow.
            if (index >= 9 && !tables.endUnits.Has(u)) break;
            node = static_cast<int32_t>(at);
        }
        if (span != 0) {
            found.emplace_hint(found.end(), start, span);
            start += span;
            continue;
        }
        if (head.link & 1) found.emplace_hint(found.end(), start, 1);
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
    std::vector<std::u16string> added;
    UnitSet endUnits;
    bool any = false;
    for (std::string& word : words) {
        if (word.empty()) continue;
        ToLowerAsciiInPlace(word);
        any = true;
        std::u16string units = System::Text::ToUtf16(word);
        endUnits.Add(units.back());
        if (CanBeFound(units)) added.push_back(std::move(units));
    }
    // Not one word: the overflow error that hot-update code has always met here.
    if (!any) throw System::OverflowException();

    Detector& detector = State();
    std::lock_guard building(detector.building);
    auto tables = std::make_unique<WordTables>();
    tables->endUnits = endUnits;
    // Only an Init replaces the tables, and this one holds `building`.
    if (const WordTables* current = detector.tables.get()) {
        tables->endUnits.AddAll(current->endUnits);
        tables->words = current->words;
    }
    tables->words.insert(tables->words.end(), std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
    std::sort(tables->words.begin(), tables->words.end());
    tables->words.erase(std::unique(tables->words.begin(), tables->words.end()), tables->words.end());
    TrieBuilder(*tables).Build();

    std::unique_ptr<const WordTables> old;
    {
        std::unique_lock publish(detector.reading);
        old = std::exchange(detector.tables, std::move(tables));
    }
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
    if (!detector.tables) throw System::InvalidOperationException();
    Scan(*detector.tables, scanText, found);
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

std::u16string_view IllegalWordDetection::SkipCharacters() { return kSkipCharacters; }

void IllegalWordDetection::ResetForTests() {
    Detector& detector = State();
    std::lock_guard building(detector.building);
    std::unique_ptr<const WordTables> old;
    std::unique_lock publish(detector.reading);
    old = std::move(detector.tables);
}
