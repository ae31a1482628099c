#pragma once
// Text: UTF-8 std::string everywhere; UTF-16 code units where the system counts or
// hashes them (C# strings are UTF-16).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace System::Text {

// Invalid UTF-8 becomes U+FFFD; a lone surrogate in UTF-16 becomes U+FFFD.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
std::string ToUtf8(char32_t codePoint);

// Calls f(char16_t) for each UTF-16 code unit of the UTF-8 text, without allocating.
template <class F>
void ForEachUtf16Unit(std::string_view utf8, F&& f);

// Number of UTF-16 code units (C#'s string.Length).
size_t Utf16Length(std::string_view utf8);

// Every occurrence, left to right, not overlapping (C#'s string.Replace).
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);
// C#'s string.Split(separator): empty parts kept; an empty separator splits at white space.
std::vector<std::string> Split(std::string_view text, std::string_view separator);
std::string Join(std::string_view separator, const std::vector<std::string>& parts);
// ASCII letters only; other characters are kept.
std::string ToLowerInvariant(std::string_view text);
std::string ToUpperInvariant(std::string_view text);
// Trims C# white space (ASCII blanks and controls, U+00A0, U+3000 and the other Unicode spaces).
std::string Trim(std::string_view text);

namespace detail {
// Decodes one code point at text[i], advancing i; U+FFFD for an invalid sequence.
char32_t DecodeUtf8(std::string_view text, size_t& i);
}  // namespace detail

template <class F>
void ForEachUtf16Unit(std::string_view utf8, F&& f) {
    size_t i = 0;
    while (i < utf8.size()) {
        // ASCII, most of what is hashed and counted, without the call.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            f(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        // Three bytes (CJK), well formed, without the call too.
        if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            const auto c1 = static_cast<unsigned char>(utf8[i + 1]);
            const auto c2 = static_cast<unsigned char>(utf8[i + 2]);
            const char32_t cp = (char32_t{c & 0x0Fu} << 12) | (char32_t{c1 & 0x3Fu} << 6) | (c2 & 0x3Fu);
            if ((c1 & 0xC0) == 0x80 && (c2 & 0xC0) == 0x80 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                f(static_cast<char16_t>(cp));
                i += 3;
                continue;
            }
        }
        char32_t cp = detail::DecodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            f(static_cast<char16_t>(0xD800 + (cp >> 10)));
            f(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            f(static_cast<char16_t>(cp));
        }
    }
}

}  // namespace System::Text
