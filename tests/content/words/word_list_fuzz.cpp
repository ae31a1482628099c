// libFuzzer target: the sensitive-word list from arbitrary bytes. The data is the list
// (words split at "，" as the word helper splits the list's text), then optionally a NUL
// and a text to check (else the list's text itself is checked). The list is added in
// two Inits; every check finds words inside the text, left to right, never overlapping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/words/illegal_word_detection.h"
#include "platform/core/exceptions.h"
#include "platform/core/text.h"

namespace {

void Add(std::vector<std::string> words) {
    try {
        IllegalWordDetection::Init(words);
    } catch (const System::OverflowException&) {  // no word in it
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view list = input.substr(0, nul);
    std::string text(nul == std::string_view::npos ? list : input.substr(nul + 1));

    IllegalWordDetection::ResetForTests();
    const std::vector<std::string> words = System::Text::Split(std::string(list), "，");
    Add(std::vector<std::string>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(words.size() / 2)));
    Add(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(words.size() / 2), words.end()));

    std::map<int32_t, int32_t> found;
    try {
        found = IllegalWordDetection::DetectIllegalWords(text);
    } catch (const System::InvalidOperationException&) {  // no list yet
        return 0;
    }
    // A UTF-16 unit takes at least one byte.
    int64_t end = 0;
    for (const auto& [start, span] : found) {
        if (start < end || span <= 0 || static_cast<uint64_t>(start) + static_cast<uint64_t>(span) > text.size())
            std::abort();
        end = static_cast<int64_t>(start) + span;
    }
    const std::string before = text;
    IllegalWordDetection::Filter(text, "*");
    if (found.empty() && text != before) std::abort();
    return 0;
}
