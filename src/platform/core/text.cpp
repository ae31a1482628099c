/*
 * Converts between UTF-8 and UTF-16 and does the basic string work on UTF-8 text. Decoding goes
 * through one code point reader that moves an index forward, and Split and Trim step through text
 * with it so that they can recognise white space longer than one byte. Malformed input does not
 * raise an error: it turns into U+FFFD and the scan goes on. The functions share no state.
 */
#include "platform/core/text.h"

namespace System::Text {

namespace detail {

// Needs i < s.size(), since the first byte is read unchecked. E2 82 AC gives 0x2, then 0x82, then
// 0x20AC. i moves by at least one whatever the bytes are, which is what ends the callers' loops.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    size_t len;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A cut-off or broken sequence uses up only its lead byte, so a valid character right after it
    // is still decoded.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    // Overlong forms, surrogates and values past U+10FFFF are well formed in their bits, so the
    // whole sequence is consumed for a single U+FFFD: C0 80 yields 0, below the minimum 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

}  // namespace detail

std::u16string ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a UTF-8 byte yields at most one unit (four bytes make two).
    out.reserve(utf8.size());
    ForEachUtf16Unit(utf8, [&](char16_t u) { out.push_back(u); });
    return out;
}

std::string ToUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra ++i skips the low
            // half, which would otherwise come out again as U+FFFD.
            u = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        out += ToUtf8(u);
    }
    return out;
}

size_t Utf16Length(std::string_view utf8) {
    size_t n = 0;
    ForEachUtf16Unit(utf8, [&](char16_t) { ++n; });
    return n;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
    // An empty find would match at pos without moving it, and the loop would not end.
    if (find.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(find, pos);
        if (hit == std::string_view::npos) break;
        out.append(text.substr(pos, hit - pos));
        out.append(replacement);
        pos = hit + find.size();
    }
    out.append(text.substr(pos));
    return out;
}

namespace {
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}
}  // namespace

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string> parts;
    // Each white space character ends a part, so "a  b" with two blanks gives "a", "" and "b";
    // empty text gives one empty part.
    if (separator.empty()) {
        size_t start = 0, i = 0;
        while (i < text.size()) {
            size_t at = i;
            char32_t c = detail::DecodeUtf8(text, i);
            if (IsWhiteSpace(c)) {
                parts.emplace_back(text.substr(start, at - start));
                start = i;
            }
        }
        parts.emplace_back(text.substr(start));
        return parts;
    }
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(separator, pos);
        if (hit == std::string_view::npos) break;
        parts.emplace_back(text.substr(pos, hit - pos));
        pos = hit + separator.size();
    }
    parts.emplace_back(text.substr(pos));
    return parts;
}

std::string Join(std::string_view separator, const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(separator);
        out.append(parts[i]);
    }
    return out;
}

std::string ToLowerInvariant(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Working byte by byte is fine in UTF-8, as the bytes of longer sequences are never in the
        // ASCII range.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ToUpperInvariant(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string Trim(std::string_view text) {
    size_t i = 0, begin = 0;
    while (i < text.size()) {
        size_t at = i;
        if (!IsWhiteSpace(detail::DecodeUtf8(text, i))) {
            begin = at;
            break;
        }
        // When the text is all white space, begin ends at text.size() and the result is empty.
        begin = i;
    }
    size_t end = begin;
    i = begin;
    while (i < text.size()) {
        // end follows the last character that is not white space, so inner blanks stay and only
        // the trailing ones fall off.
        if (!IsWhiteSpace(detail::DecodeUtf8(text, i))) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace System::Text
