// The sensitive-word detector: 1 MB of Chinese text against a textbook Aho-Corasick
// automaton over the same words; crafted texts that would make a scan superlinear
// (time per unit should stay flat as they grow); eight check jobs at once against the
// same eight in a row; the build of large lists and a small addition to one.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "content/words/word_helper.h"
#include "platform/core/text.h"

namespace {

using System::Text::ToUtf16;
using System::Text::ToUtf8;

// Common CJK units; texts and words draw from the same pool so that words do occur.
constexpr char16_t kPoolStart = 0x4E00;
constexpr int kPoolSize = 2500;

std::u16string RandomWord(std::mt19937& rng) {
    std::uniform_int_distribution<int> length(2, 4), unit(0, kPoolSize - 1);
    std::u16string w;
    for (int n = length(rng); n > 0; --n) w.push_back(static_cast<char16_t>(kPoolStart + unit(rng)));
    return w;
}

const std::vector<std::u16string>& Words() {
    static const std::vector<std::u16string> words = [] {
        std::mt19937 rng(7);
        std::vector<std::u16string> w;
        for (int i = 0; i < 10000; ++i) w.push_back(RandomWord(rng));
        return w;
    }();
    return words;
}

// Random pool units with "，" and "。" now and then, and a listed word planted in about
// one place in fifty.
std::string ChineseText(size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> unit(0, kPoolSize - 1), roll(0, 99);
    std::u16string text;
    while (text.size() * 3 < bytes) {
        const int r = roll(rng);
        if (r < 2) {
            text += Words()[rng() % Words().size()];
        } else if (r < 6) {
            text.push_back(r < 5 ? u'，' : u'。');
        } else {
            text.push_back(static_cast<char16_t>(kPoolStart + unit(rng)));
        }
    }
    return ToUtf8(text);
}

const std::string& MegabyteText() {
    static const std::string text = ChineseText(1 << 20, 11);
    return text;
}

void LoadWords() {
    IllegalWordDetection::ResetForTests();
    std::vector<std::string> words;
    for (const auto& w : Words()) words.push_back(ToUtf8(w));
    IllegalWordDetection::Init(words);
}

// Textbook Aho-Corasick over UTF-16 units: goto edges in a hash map per state, failure
// links built breadth first, and each state's output joined with its failure state's.
class AhoCorasick {
public:
    explicit AhoCorasick(const std::vector<std::u16string>& words) {
        states_.emplace_back();
        for (const auto& w : words) {
            int32_t s = 0;
            for (char16_t u : w) {
                auto it = states_[s].next.find(u);
                if (it == states_[s].next.end()) {
                    states_.emplace_back();
                    it = states_[s].next.emplace(u, static_cast<int32_t>(states_.size() - 1)).first;
                }
                s = it->second;
            }
            states_[s].outputs = 1;
        }
        std::vector<int32_t> queue;
        for (const auto& [u, s] : states_[0].next) queue.push_back(s);
        for (size_t i = 0; i < queue.size(); ++i) {
            const int32_t s = queue[i];
            for (const auto& [u, t] : states_[s].next) {
                int32_t f = states_[s].fail;
                while (f != 0 && !states_[f].next.count(u)) f = states_[f].fail;
                auto it = states_[f].next.find(u);
                states_[t].fail = it != states_[f].next.end() ? it->second : 0;
                states_[t].outputs += states_[states_[t].fail].outputs;
                queue.push_back(t);
            }
        }
    }

    // Number of occurrences (ends of listed words) in the text.
    int64_t Count(std::u16string_view text) const {
        int64_t count = 0;
        int32_t s = 0;
        for (char16_t u : text) {
            for (;;) {
                auto it = states_[s].next.find(u);
                if (it != states_[s].next.end()) {
                    s = it->second;
                    break;
                }
                if (s == 0) break;
                s = states_[s].fail;
            }
            count += states_[s].outputs;
        }
        return count;
    }

private:
    struct State {
        std::unordered_map<char16_t, int32_t> next;
        int32_t fail = 0;
        int32_t outputs = 0;
    };
    std::vector<State> states_;
};

void BM_Detect_1MB_10000Words(benchmark::State& state) {
    LoadWords();
    const std::string& text = MegabyteText();
    size_t found = 0;
    for (auto _ : state) {
        found = IllegalWordDetection::DetectIllegalWords(text).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Detect_1MB_10000Words)->Unit(benchmark::kMillisecond);

// The automaton gets the text already in UTF-16 units, which the detector converts itself.
void BM_AhoCorasick_1MB_10000Words(benchmark::State& state) {
    static const AhoCorasick automaton(Words());
    const std::string& text = MegabyteText();
    const std::u16string units = ToUtf16(text);
    int64_t found = 0;
    for (auto _ : state) {
        found = automaton.Count(units);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_AhoCorasick_1MB_10000Words)->Unit(benchmark::kMillisecond);

void BM_Init_10000Words(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        IllegalWordDetection::ResetForTests();
        std::vector<std::string> words;
        for (const auto& w : Words()) words.push_back(ToUtf8(w));
        state.ResumeTiming();
        IllegalWordDetection::Init(words);
    }
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Init_10000Words)->Unit(benchmark::kMillisecond);

// Random words of 2 to 6 units drawn from the whole basic CJK block (U+4E00..U+9FA5).
std::vector<std::string> CjkWords(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> length(2, 6), unit(0, 0x9FA5 - 0x4E00);
    std::vector<std::string> words;
    words.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::u16string w;
        for (int n = length(rng); n > 0; --n) w.push_back(static_cast<char16_t>(0x4E00 + unit(rng)));
        words.push_back(ToUtf8(w));
    }
    return words;
}

// The first Init of a list of range(0) words: time should grow with the list's units.
void BM_Init_CjkWords(benchmark::State& state) {
    const std::vector<std::string> list = CjkWords(static_cast<size_t>(state.range(0)), 3);
    for (auto _ : state) {
        state.PauseTiming();
        IllegalWordDetection::ResetForTests();
        std::vector<std::string> words = list;
        state.ResumeTiming();
        IllegalWordDetection::Init(words);
    }
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Init_CjkWords)->Arg(25000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// Ten more words on a list of 200k: what a later Init costs.
void BM_Init_TenOn200kWords(benchmark::State& state) {
    const std::vector<std::string> list = CjkWords(200000, 3);
    const std::vector<std::string> more = CjkWords(10, 5);
    for (auto _ : state) {
        state.PauseTiming();
        IllegalWordDetection::ResetForTests();
        std::vector<std::string> words = list;
        IllegalWordDetection::Init(words);
        words = more;
        state.ResumeTiming();
        IllegalWordDetection::Init(words);
    }
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Init_TenOn200kWords)->Unit(benchmark::kMillisecond)->Iterations(3);

// Detection of 1 MB against the 200k list.
void BM_Detect_1MB_200kCjkWords(benchmark::State& state) {
    IllegalWordDetection::ResetForTests();
    std::vector<std::string> words = CjkWords(200000, 3);
    IllegalWordDetection::Init(words);
    const std::string& text = MegabyteText();
    size_t found = 0;
    for (auto _ : state) {
        found = IllegalWordDetection::DetectIllegalWords(text).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["found"] = static_cast<double>(found);
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Detect_1MB_200kCjkWords)->Unit(benchmark::kMillisecond);

// range(0) words "中华" + one unit each: one node with as many children. The build and
// the scan should cost as much per unit as a list without the shared prefix.
std::vector<std::string> FannedWords(size_t count) {
    std::vector<std::string> words;
    for (size_t i = 0; i < count; ++i) words.push_back(ToUtf8(u"中华" + std::u16string(1, static_cast<char16_t>(0x4E00 + i))));
    return words;
}

void BM_Init_OneNodeWithManyChildren(benchmark::State& state) {
    const std::vector<std::string> list = FannedWords(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        IllegalWordDetection::ResetForTests();
        std::vector<std::string> words = list;
        state.ResumeTiming();
        IllegalWordDetection::Init(words);
    }
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Init_OneNodeWithManyChildren)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// 300k units of "中华z" ("z" no child there): every start misses under the fanned node.
void BM_Detect_UnderOneNodeWithManyChildren(benchmark::State& state) {
    IllegalWordDetection::ResetForTests();
    std::vector<std::string> words = FannedWords(static_cast<size_t>(state.range(0)));
    IllegalWordDetection::Init(words);
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "中华z";
    for (auto _ : state) benchmark::DoNotOptimize(IllegalWordDetection::DetectIllegalWords(text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 300000));
    IllegalWordDetection::ResetForTests();
}
BENCHMARK(BM_Detect_UnderOneNodeWithManyChildren)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Texts that make a per-start scan run far: units per second should not fall with size.
void RunCrafted(benchmark::State& state, std::vector<std::string> words, char unit, char last = 0) {
    IllegalWordDetection::ResetForTests();
    IllegalWordDetection::Init(words);
    std::string text(static_cast<size_t>(state.range(0)), unit);
    if (last != 0) text.back() = last;
    for (auto _ : state) benchmark::DoNotOptimize(IllegalWordDetection::DetectIllegalWords(text));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    IllegalWordDetection::ResetForTests();
}

// A word of nine units starting with "a", and "a" the last unit of another word: every
// start could grow a candidate to the end of a text of "a"s.
void BM_Crafted_RepeatedEndUnit(benchmark::State& state) { RunCrafted(state, {"aaaaaaaab", "ba"}, 'a'); }
BENCHMARK(BM_Crafted_RepeatedEndUnit)->RangeMultiplier(10)->Range(1000, 1000000);

// A word that begins with a blank, and a text of blanks: every start sits in the run.
void BM_Crafted_SkipRun(benchmark::State& state) { RunCrafted(state, {" a"}, ' '); }
BENCHMARK(BM_Crafted_SkipRun)->RangeMultiplier(10)->Range(1000, 1000000);

// The same run ending in a unit that is no word's second: every start in the run reaches
// that unit, across the whole run, unless the run is crossed once for all of them.
void BM_Crafted_SkipRunThenUnit(benchmark::State& state) { RunCrafted(state, {" a"}, ' ', 'b'); }
BENCHMARK(BM_Crafted_SkipRunThenUnit)->RangeMultiplier(10)->Range(1000, 1000000);

// "a" ends a listed word, so from the tenth unit on a candidate of "a"s still grows: each
// start walks the sixteen-unit word as far as the text lets it, never further.
void BM_Crafted_LongWordThroughEndUnits(benchmark::State& state) {
    RunCrafted(state, {std::string(15, 'a') + "b", "xa"}, 'a');
}
BENCHMARK(BM_Crafted_LongWordThroughEndUnits)->RangeMultiplier(10)->Range(1000, 1000000);

const std::vector<std::string>& JobTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (unsigned i = 0; i < 8; ++i) t.push_back(ChineseText(128 << 10, 100 + i));
        return t;
    }();
    return texts;
}

void BM_ContentAsync_EightInARow(benchmark::State& state) {
    LoadWords();
    for (auto _ : state) {
        for (const std::string& text : JobTexts()) benchmark::DoNotOptimize(Main::WordHelper::ContentAsync(text).Result());
    }
}
BENCHMARK(BM_ContentAsync_EightInARow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ContentAsync_EightAtOnce(benchmark::State& state) {
    LoadWords();
    std::vector<System::Threading::Tasks::Task<bool>> jobs;
    for (auto _ : state) {
        jobs.clear();
        for (const std::string& text : JobTexts()) jobs.push_back(Main::WordHelper::ContentAsync(text));
        for (auto& job : jobs) benchmark::DoNotOptimize(job.Result());
    }
}
BENCHMARK(BM_ContentAsync_EightAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
