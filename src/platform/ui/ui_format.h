#pragma once
// The UI's fixed number text: two decimals, no minus on a zero.

#include <charconv>
#include <initializer_list>
#include <string>

namespace Norq::Platform::detail {

inline std::string Fixed2(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
    std::string s(buf, r.ptr);
    if (s == "-0.00") s = "0.00";
    return s;
}

// "(x, y)", "(x, y, z, w)": appended piece by piece (g++ 12 misreads "(" + string chains).
inline std::string Fixed2(std::initializer_list<float> values) {
    std::string out = "(";
    bool first = true;
    for (float v : values) {
        if (!first) out += ", ";
        out += Fixed2(v);
        first = false;
    }
    out += ')';
    return out;
}
inline std::string Fixed2(float x, float y) { return Fixed2({x, y}); }

}  // namespace Norq::Platform::detail
