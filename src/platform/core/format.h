#pragma once
// .NET-style composite formatting ("{0}", "{1,-5}", "{0:0.00}") and the text form of
// values: booleans as "True"/"False", numbers as C# prints them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/object.h"

namespace System {

// C# ToString() of the built-in values.
std::string ToText(bool v);
std::string ToText(int64_t v);
std::string ToText(uint64_t v);
inline std::string ToText(int32_t v) { return ToText(static_cast<int64_t>(v)); }
inline std::string ToText(uint32_t v) { return ToText(static_cast<uint64_t>(v)); }
inline std::string ToText(int16_t v) { return ToText(static_cast<int64_t>(v)); }
inline std::string ToText(uint16_t v) { return ToText(static_cast<uint64_t>(v)); }
inline std::string ToText(int8_t v) { return ToText(static_cast<int64_t>(v)); }
inline std::string ToText(uint8_t v) { return ToText(static_cast<uint64_t>(v)); }
inline std::string ToText(long long v) { return ToText(static_cast<int64_t>(v)); }
inline std::string ToText(unsigned long long v) { return ToText(static_cast<uint64_t>(v)); }
std::string ToText(double v);  // shortest round-trip text ("0.1", "1E+20")
std::string ToText(float v);
std::string ToText(char16_t v);
inline std::string ToText(std::string_view v) { return std::string(v); }
inline std::string ToText(const std::string& v) { return v; }
inline std::string ToText(const char* v) { return v ? std::string(v) : std::string(); }

// A number with a .NET format string: standard ("F2", "D3", "X4", "N0", "G", "P1",
// "E3") or custom ("0.00", "#0.00", "#,##0", "00"). Custom formats round half away
// from zero on 15 significant digits (7 for single precision), as .NET does.
std::string FormatNumber(double v, std::string_view format);
std::string FormatNumber(float v, std::string_view format);
std::string FormatNumber(int64_t v, std::string_view format);
std::string FormatNumber(uint64_t v, std::string_view format);

// One argument of a composite format.
class FormatArg {
public:
    FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t> &&
                 !std::is_same_v<T, char>)
    FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = static_cast<int64_t>(v);
        } else {
            kind_ = Kind::UInt;
            u_ = static_cast<uint64_t>(v);
        }
    }
    FormatArg(char16_t v) : kind_(Kind::Text), text_(ToText(v)) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const char* v) : kind_(Kind::Text), text_(v ? v : "") {}
    FormatArg(std::nullptr_t) : kind_(Kind::Text) {}
    FormatArg(const Object* v) : kind_(Kind::Text), text_(ToText(v)) {}
    template <class T>
        requires std::is_base_of_v<Object, T>
    FormatArg(const std::shared_ptr<T>& v) : kind_(Kind::Text), text_(ToText(static_cast<const Object*>(v.get()))) {}
    // Enumerations and records with a ToText overload of their own.
    template <class T>
        requires(!std::is_arithmetic_v<T> && !std::is_convertible_v<T, std::string_view> &&
                 !std::is_pointer_v<T> && requires(const T& v) { ToText(v); })
    FormatArg(const T& v) : kind_(Kind::Text), text_(ToText(v)) {}
    template <class T>
        requires(std::is_enum_v<T> && !requires(const T& v) { ToText(v); })
    FormatArg(T v) : FormatArg(static_cast<std::underlying_type_t<T>>(v)) {}

    std::string Render(std::string_view format) const;

private:
    enum class Kind { Bool, Int, UInt, Double, Float, Text };
    Kind kind_;
    union {
        int64_t i_;
        uint64_t u_;
        double d_;
    };
    std::string text_;
};

// Formats a composite format text; a malformed text or a missing argument is a format error.
std::string FormatComposite(std::string_view format, const FormatArg* args, size_t count);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return FormatComposite(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatComposite(format, list, sizeof...(A));
    }
}

}  // namespace System
