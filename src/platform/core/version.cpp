/*
 * Builds, parses and prints version values of two to four parts. Parse and TryParse share one
 * parser that returns an error code instead of throwing; Parse turns that code into an exception,
 * TryParse into false. An absent build or revision is held as -1, which parsed digits can never
 * produce, and printing stops at the first absent part.
 */
#include "platform/core/version.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/core/exceptions.h"

namespace System {

namespace {

// Returns the part so that it can run inside a member initialiser. An explicit -1 is rejected too,
// so callers leave a part out by choosing a shorter constructor.
int32_t Checked(int32_t part, const char* name) {
    if (part < 0) throw ArgumentOutOfRangeException(name, "Version's parameters must be greater than or equal to zero.");
    return part;
}

enum class ParseError { None, Count, Format, Overflow };

// On failure, parts and count may hold the pieces read so far, so callers use them only after
// None.
ParseError ParseParts(std::string_view text, std::array<int32_t, 4>& parts, int& count) {
    const auto dots = std::count(text.begin(), text.end(), '.');
    // This check also bounds the loop: at most three dots means at most four writes into parts.
    if (dots < 1 || dots > 3) return ParseError::Count;
    count = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // Digits only: from_chars alone would take a '-' sign.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return ParseError::Format;
        int32_t value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // 2147483647 still fits; 2147483648 ends here.
        if (ec == std::errc::result_out_of_range) return ParseError::Overflow;
        if (ec != std::errc() || end != part.data() + part.size()) return ParseError::Format;
        parts[static_cast<size_t>(count++)] = value;
        if (dot == std::string_view::npos) return ParseError::None;
        // After a trailing dot, as in "1.", start equals the text's length, substr gives an empty
        // part, and the next round reports Format.
        start = dot + 1;
    }
}

}  // namespace

Version::Version(int32_t major, int32_t minor) : major_(Checked(major, "major")), minor_(Checked(minor, "minor")) {}

Version::Version(int32_t major, int32_t minor, int32_t build)
    : major_(Checked(major, "major")), minor_(Checked(minor, "minor")), build_(Checked(build, "build")) {}

Version::Version(int32_t major, int32_t minor, int32_t build, int32_t revision)
    : major_(Checked(major, "major")),
      minor_(Checked(minor, "minor")),
      build_(Checked(build, "build")),
      revision_(Checked(revision, "revision")) {}

Version Version::Parse(std::string_view text) {
    std::array<int32_t, 4> parts{};
    int count = 0;
    switch (ParseParts(text, parts, count)) {
        case ParseError::None: break;
        case ParseError::Count: throw ArgumentException("Version string portion was too short or too long.", "input");
        case ParseError::Format: throw FormatException("Input string was not in a correct format.");
        case ParseError::Overflow: throw OverflowException("Value was either too large or too small for an Int32.");
    }
    switch (count) {
        case 2: return Version(parts[0], parts[1]);
        case 3: return Version(parts[0], parts[1], parts[2]);
        default: return Version(parts[0], parts[1], parts[2], parts[3]);
    }
}

bool Version::TryParse(std::string_view text, Version& result) {
    std::array<int32_t, 4> parts{};
    int count = 0;
    if (ParseParts(text, parts, count) != ParseError::None) return false;
    // Reached only after a full parse, so a failed call leaves the caller's value untouched.
    result = Version();
    result.major_ = parts[0];
    result.minor_ = parts[1];
    // Set directly because Checked would refuse -1. "1.2" gives 1, 2, -1, -1.
    result.build_ = count > 2 ? parts[2] : -1;
    result.revision_ = count > 3 ? parts[3] : -1;
    return true;
}

std::string Version::ToString() const {
    // Appends, not operator+ on temporaries (g++ 12 warns falsely on those in Release).
    std::string text = std::to_string(major_);
    text += '.';
    text += std::to_string(minor_);
    if (build_ >= 0) {
        text += '.';
        text += std::to_string(build_);
        if (revision_ >= 0) {
            text += '.';
            text += std::to_string(revision_);
        }
    }
    return text;
}

}  // namespace System
