#include "platform/core/format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "platform/core/text.h"

namespace System {

namespace {

// A decimal number: 0.d * 10^exp, d without leading or trailing zeros ("" is zero).
struct Decimal {
    std::string d;
    int exp = 0;
    bool negative = false;
    bool IsZero() const { return d.empty(); }
};

void Normalize(Decimal& x) {
    size_t lead = x.d.find_first_not_of('0');
    if (lead == std::string::npos) {
        x.d.clear();
        x.exp = 0;
        return;
    }
    x.d.erase(0, lead);
    x.exp -= static_cast<int>(lead);
    size_t last = x.d.find_last_not_of('0');
    x.d.resize(last + 1);
}

// Parses fmt's output ("123.45", "1.5e-07", "1e+20").
Decimal Parse(std::string_view s) {
    Decimal x;
    size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        x.negative = true;
        ++i;
    }
    int point = -1;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') {
            point = static_cast<int>(x.d.size());
        } else {
            x.d.push_back(s[i]);
        }
    }
    x.exp = point < 0 ? static_cast<int>(x.d.size()) : point;
    if (i < s.size()) x.exp += std::atoi(std::string(s.substr(i + 1)).c_str());
    bool neg = x.negative;
    Normalize(x);
    x.negative = neg;
    return x;
}

Decimal FromDouble(double v, int precision) {
    if (v == 0) return Decimal{{}, 0, std::signbit(v)};
    Decimal x = Parse(fmt::format("{:.{}e}", v, precision - 1));
    return x;
}

Decimal Shortest(double v, bool single) {
    if (v == 0) return Decimal{{}, 0, std::signbit(v)};
    return single ? Parse(fmt::format("{}", static_cast<float>(v))) : Parse(fmt::format("{}", v));
}

Decimal FromInteger(uint64_t magnitude, bool negative) {
    Decimal x;
    x.d = std::to_string(magnitude);
    x.exp = static_cast<int>(x.d.size());
    x.negative = negative;
    Normalize(x);
    x.negative = negative;
    return x;
}

// Rounds half away from zero, keeping `keep` digits after the start of d.
void RoundDigits(Decimal& x, int keep) {
    if (x.IsZero()) return;
    if (keep < 0) {
        x.d.clear();
        x.exp = 0;
        return;
    }
    if (static_cast<size_t>(keep) >= x.d.size()) return;
    bool up = x.d[static_cast<size_t>(keep)] >= '5';
    x.d.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && x.d[static_cast<size_t>(i)] == '9') {
            x.d[static_cast<size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            x.d.insert(x.d.begin(), '1');
            x.exp += 1;
        } else {
            x.d[static_cast<size_t>(i)]++;
        }
    }
    bool neg = x.negative;
    Normalize(x);
    x.negative = neg;
}

std::string IntegerDigits(const Decimal& x) {
    if (x.exp <= 0) return std::string();
    std::string s = x.d.substr(0, std::min(x.d.size(), static_cast<size_t>(x.exp)));
    s.append(static_cast<size_t>(x.exp) - s.size(), '0');
    return s;
}

std::string FractionDigits(const Decimal& x) {
    if (x.IsZero()) return std::string();
    if (x.exp < 0) return std::string(static_cast<size_t>(-x.exp), '0') + x.d;
    if (static_cast<size_t>(x.exp) >= x.d.size()) return std::string();
    return x.d.substr(static_cast<size_t>(x.exp));
}

// The integer digits, "0" when there are none. Written with assign/insert: g++ 12
// warns falsely (-Wrestrict) on literal assignment and concatenation here.
std::string IntegerText(const Decimal& x) {
    std::string i = IntegerDigits(x);
    if (i.empty()) i.assign(1, '0');
    return i;
}

std::string WithSign(const Decimal& x, std::string digits) {
    if (x.negative && !x.IsZero()) digits.insert(digits.begin(), '-');
    return digits;
}

std::string Group(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[static_cast<size_t>(i)]);
    }
    return out;
}

std::string Fixed(Decimal x, int decimals, bool grouped) {
    RoundDigits(x, x.exp + decimals);
    std::string i = IntegerText(x);
    if (grouped) i = Group(i);
    std::string f = FractionDigits(x);
    f.append(static_cast<size_t>(std::max(0, decimals - static_cast<int>(f.size()))), '0');
    std::string out = (x.negative && !x.IsZero()) ? "-" : "";
    out += i;
    if (decimals > 0) out += "." + f;
    return out;
}

std::string Exponent(int e, int minDigits, bool plus) {
    std::string digits = std::to_string(std::abs(e));
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
    return std::string(e < 0 ? "-" : (plus ? "+" : "")) + digits;
}

std::string Scientific(Decimal x, int decimals, char e, int expDigits, bool roundFirst) {
    if (roundFirst) RoundDigits(x, decimals + 1);
    int sciExp = x.IsZero() ? 0 : x.exp - 1;
    std::string d = x.d.empty() ? "0" : x.d;
    std::string out = (x.negative && !x.IsZero()) ? "-" : "";
    out.push_back(d[0]);
    std::string rest = d.substr(1);
    if (decimals >= 0) rest.append(static_cast<size_t>(std::max(0, decimals - static_cast<int>(rest.size()))), '0');
    if (!rest.empty()) out += "." + rest;
    out.push_back(e);
    out += Exponent(sciExp, expDigits, true);
    return out;
}

// C#'s general form: fixed for -5 < exponent < precision, else "d.ddE+XX".
std::string General(const Decimal& x, int threshold, char e) {
    if (x.IsZero()) return x.negative ? "-0" : "0";
    int sciExp = x.exp - 1;
    if (sciExp > -5 && sciExp < threshold) {
        std::string i = IntegerText(x);
        std::string f = FractionDigits(x);
        return (x.negative ? "-" : "") + i + (f.empty() ? "" : "." + f);
    }
    return Scientific(x, -1, e, 2, false);
}

bool ParseStandard(std::string_view fmt, char& letter, int& precision) {
    if (fmt.empty()) return false;
    char c = fmt[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    if (fmt.size() > 3) return false;
    precision = -1;
    if (fmt.size() > 1) {
        precision = 0;
        for (char d : fmt.substr(1)) {
            if (d < '0' || d > '9') return false;
            precision = precision * 10 + (d - '0');
        }
    }
    letter = c;
    return true;
}

// Custom numeric formats: '0' and '#' placeholders, '.', ',' grouping, '%', quoted
// literals and '\' escapes, ';' sections.
std::string Custom(Decimal x, std::string_view format) {
    std::vector<std::string_view> sections;
    {
        size_t start = 0;
        char quote = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            char c = format[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '\\') {
                ++i;
            } else if (c == ';') {
                sections.push_back(format.substr(start, i - start));
                start = i + 1;
            }
        }
        sections.push_back(format.substr(start));
    }
    std::string_view section = sections[0];
    bool explicitNegative = false;
    if (x.negative && !x.IsZero() && sections.size() >= 2 && !sections[1].empty()) {
        section = sections[1];
        explicitNegative = true;
    }

    int intPlaceholders = 0, firstIntZero = -1, fracZeros = 0, fracPlaces = 0, percents = 0;
    bool seenPoint = false, grouping = false;
    {
        char quote = 0;
        for (size_t i = 0; i < section.size(); ++i) {
            char c = section[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            switch (c) {
                case '\'':
                case '"': quote = c; break;
                case '\\': ++i; break;
                case '0':
                case '#':
                    if (seenPoint) {
                        ++fracPlaces;
                        if (c == '0') fracZeros = fracPlaces;
                    } else {
                        if (c == '0' && firstIntZero < 0) firstIntZero = intPlaceholders;
                        ++intPlaceholders;
                    }
                    break;
                case '.': seenPoint = true; break;
                case ',':
                    if (!seenPoint && intPlaceholders > 0) grouping = true;
                    break;
                case '%': ++percents; break;
                default: break;
            }
        }
    }
    for (int p = 0; p < percents; ++p) x.exp += 2;
    RoundDigits(x, x.exp + fracPlaces);
    int minInt = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    std::string intDigits = IntegerDigits(x);
    if (static_cast<int>(intDigits.size()) < minInt) {
        intDigits.insert(0, static_cast<size_t>(minInt) - intDigits.size(), '0');
    }
    if (grouping) intDigits = Group(intDigits);
    std::string frac = FractionDigits(x);
    frac.resize(static_cast<size_t>(fracPlaces), '0');
    while (static_cast<int>(frac.size()) > fracZeros && frac.back() == '0') frac.pop_back();
    if (sections.size() >= 3 && x.IsZero() && !sections[2].empty() && section != sections[2]) {
        return Custom(Decimal{}, sections[2]);
    }

    std::string out;
    if (x.negative && !x.IsZero() && !explicitNegative) out.push_back('-');
    bool intEmitted = false, pointSeen = false;
    size_t fracIndex = 0;
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i) {
        char c = section[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
            } else {
                out.push_back(c);
            }
            continue;
        }
        switch (c) {
            case '\'':
            case '"': quote = c; break;
            case '\\':
                if (i + 1 < section.size()) out.push_back(section[++i]);
                break;
            case '0':
            case '#':
                if (!pointSeen) {
                    if (!intEmitted) {
                        out += intDigits;
                        intEmitted = true;
                    }
                } else if (fracIndex < frac.size()) {
                    out.push_back(frac[fracIndex++]);
                }
                break;
            case '.':
                pointSeen = true;
                if (!intEmitted) {
                    out += intDigits;
                    intEmitted = true;
                }
                if (!frac.empty()) out.push_back('.');
                break;
            case ',': break;
            default: out.push_back(c); break;
        }
    }
    if (!intEmitted && intPlaceholders > 0) out += intDigits;
    return out;
}

std::string Hex(uint64_t v, int precision, bool upper) {
    std::string s = upper ? fmt::format("{:X}", v) : fmt::format("{:x}", v);
    if (precision > static_cast<int>(s.size())) s.insert(0, static_cast<size_t>(precision) - s.size(), '0');
    return s;
}

std::string FormatDecimal(const Decimal& x, std::string_view format, bool single, bool integer, uint64_t raw) {
    char letter;
    int precision;
    if (format.empty()) {
        if (integer) return WithSign(x, IntegerText(x));
        return General(x, single ? 9 : 15, 'E');
    }
    if (ParseStandard(format, letter, precision)) {
        switch (letter) {
            case 'D':
            case 'd': {
                if (!integer) throw FormatException("Format specifier was invalid.");
                std::string i = IntegerText(x);
                if (precision > static_cast<int>(i.size())) i.insert(0, static_cast<size_t>(precision) - i.size(), '0');
                return WithSign(x, std::move(i));
            }
            case 'X':
            case 'x':
                if (!integer) throw FormatException("Format specifier was invalid.");
                return Hex(raw, precision, letter == 'X');
            case 'F':
            case 'f': return Fixed(x, precision < 0 ? 2 : precision, false);
            case 'N':
            case 'n': return Fixed(x, precision < 0 ? 2 : precision, true);
            case 'P':
            case 'p': {
                Decimal y = x;
                if (!y.IsZero()) y.exp += 2;
                return Fixed(y, precision < 0 ? 2 : precision, true) + " %";
            }
            case 'E':
            case 'e': return Scientific(x, precision < 0 ? 6 : precision, letter, 3, true);
            case 'G':
            case 'g':
            case 'R':
            case 'r': {
                if (integer && precision <= 0) return FormatDecimal(x, "", single, integer, raw);
                Decimal y = x;
                int threshold = single ? 9 : 15;
                if (precision > 0) {
                    RoundDigits(y, precision);
                    threshold = precision;
                }
                return General(y, threshold, letter == 'g' ? 'e' : 'E');
            }
            default: break;
        }
    }
    return Custom(x, format);
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v > 0 ? "Infinity" : "-Infinity";
}

}  // namespace

std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(int64_t v) { return fmt::format("{}", v); }
std::string ToText(uint64_t v) { return fmt::format("{}", v); }
std::string ToText(double v) { return FormatNumber(v, ""); }
std::string ToText(float v) { return FormatNumber(v, ""); }
std::string ToText(char16_t v) { return Text::ToUtf8(std::u16string_view(&v, 1)); }

namespace {
// Single precision keeps 7 significant digits where double keeps 15.
std::string FormatFloating(double v, bool single, std::string_view format) {
    if (!std::isfinite(v)) return NonFinite(v);
    char letter;
    int precision;
    bool standard = ParseStandard(format, letter, precision);
    bool shortest = format.empty() ||
                    (standard && (letter == 'G' || letter == 'g' || letter == 'R' || letter == 'r') && precision <= 0);
    Decimal x = shortest ? Shortest(v, single) : FromDouble(v, single ? 7 : 15);
    return FormatDecimal(x, format, single, false, 0);
}
}  // namespace

std::string FormatNumber(double v, std::string_view format) { return FormatFloating(v, false, format); }
std::string FormatNumber(float v, std::string_view format) { return FormatFloating(v, true, format); }

std::string FormatNumber(int64_t v, std::string_view format) {
    uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return FormatDecimal(FromInteger(magnitude, v < 0), format, false, true, static_cast<uint64_t>(v));
}

std::string FormatNumber(uint64_t v, std::string_view format) {
    return FormatDecimal(FromInteger(v, false), format, false, true, v);
}

std::string FormatArg::Render(std::string_view format) const {
    switch (kind_) {
        case Kind::Bool: return ToText(i_ != 0);
        case Kind::Int: return format.empty() ? ToText(i_) : FormatNumber(i_, format);
        case Kind::UInt: return format.empty() ? ToText(u_) : FormatNumber(u_, format);
        case Kind::Double: return FormatNumber(d_, format);
        case Kind::Float: return FormatNumber(static_cast<float>(d_), format);
        case Kind::Text: return text_;
    }
    return text_;
}

namespace {
[[noreturn]] void BadFormat() { throw FormatException("Input string was not in a correct format."); }
}  // namespace

std::string FormatComposite(std::string_view f, const FormatArg* args, size_t count) {
    std::string out;
    out.reserve(f.size() + 16 * count);
    size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        if (c == '}') {
            if (i + 1 < f.size() && f[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            BadFormat();
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        ++i;
        size_t index = 0;
        bool digits = false;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
            index = index * 10 + static_cast<size_t>(f[i] - '0');
            digits = true;
            ++i;
            if (index > 1000000) BadFormat();
        }
        if (!digits) BadFormat();
        while (i < f.size() && f[i] == ' ') ++i;
        int align = 0;
        if (i < f.size() && f[i] == ',') {
            ++i;
            while (i < f.size() && f[i] == ' ') ++i;
            bool left = false;
            if (i < f.size() && f[i] == '-') {
                left = true;
                ++i;
            }
            bool alignDigits = false;
            while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
                align = align * 10 + (f[i] - '0');
                alignDigits = true;
                ++i;
                if (align > 1000000) BadFormat();
            }
            if (!alignDigits) BadFormat();
            if (left) align = -align;
            while (i < f.size() && f[i] == ' ') ++i;
        }
        std::string_view itemFormat;
        if (i < f.size() && f[i] == ':') {
            size_t start = ++i;
            while (i < f.size() && f[i] != '}') {
                if (f[i] == '{') BadFormat();
                ++i;
            }
            itemFormat = f.substr(start, i - start);
        }
        if (i >= f.size() || f[i] != '}') BadFormat();
        ++i;
        if (index >= count) {
            throw FormatException(
                "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        }
        std::string text = args[index].Render(itemFormat);
        size_t width = static_cast<size_t>(std::abs(align));
        size_t len = Text::Utf16Length(text);
        if (len < width && align > 0) out.append(width - len, ' ');
        out += text;
        if (len < width && align < 0) out.append(width - len, ' ');
    }
    return out;
}

}  // namespace System
