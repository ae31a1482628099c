#pragma once
// The UI's fixed number text: two decimals, no minus on a zero.

#include <charconv>
#include <string>

namespace Norq::Platform::detail {

inline std::string Fixed2(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    if (s == "-0.00") s = "0.00";
    return s;
}

inline std::string Fixed2(float x, float y) { return "(" + Fixed2(x) + ", " + Fixed2(y) + ")"; }

}  // namespace Norq::Platform::detail
