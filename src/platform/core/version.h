#pragma once
// The version value the start-up compares versions in (C#'s System.Version): major and
// minor always, build and revision optional (-1 when absent). Parts are non-negative
// 32-bit integers.

#include <cstdint>
#include <string>
#include <string_view>

namespace System {

class Version {
public:
    // 0.0
    Version() = default;
    // A negative part is an argument-out-of-range error.
    Version(int32_t major, int32_t minor);
    Version(int32_t major, int32_t minor, int32_t build);
    Version(int32_t major, int32_t minor, int32_t build, int32_t revision);

    // Two to four parts joined by "."; each part only decimal digits, within int32.
    // Wrong part count: argument error; a part that is not digits: format error; a
    // part past int32: overflow error.
    static Version Parse(std::string_view text);
    static bool TryParse(std::string_view text, Version& result);

    int32_t Major() const { return major_; }
    int32_t Minor() const { return minor_; }
    int32_t Build() const { return build_; }
    int32_t Revision() const { return revision_; }

    // The present parts in decimal joined by "." ("01.2" parses to "1.2").
    std::string ToString() const;

    bool operator==(const Version&) const = default;

private:
    int32_t major_ = 0;
    int32_t minor_ = 0;
    int32_t build_ = -1;
    int32_t revision_ = -1;
};

}  // namespace System
