#pragma once
// Small stable ids of types: the string hash 23, then h * 31 + each UTF-16 unit (wrapping
// at 32 bits) over the type's full name, the same on every run, build and device and on
// the hot-update module's side. Different types may share an id; nothing resolves that.

#include <cstdint>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/core/text.h"
#include "platform/core/type.h"

namespace Main::MainProject::Helper {

class HashHelper {
public:
    static int32_t GetStableHashCode(std::string_view text) {
        uint32_t h = 23;
        System::Text::ForEachUtf16Unit(text, [&h](char16_t unit) { h = h * 31u + unit; });
        return static_cast<int32_t>(h);
    }
    // The low 16 bits of the hash of the type's full name.
    static uint16_t GetStableHashCode(const System::Type* type) {
        if (!type) throw System::ArgumentNullException("type");
        return static_cast<uint16_t>(GetStableHashCode(std::string_view(type->FullName())) & 0xFFFF);
    }
    template <class T>
    static uint16_t GetStableHashCode() {
        return GetStableHashCode(System::TypeOf<T>());
    }
    // The same 16-bit id as a 32-bit number (0 to 65535), not the whole hash.
    static int32_t GetStableHashCodeInt(const System::Type* type) { return GetStableHashCode(type); }
};

// Per-type holders, computed on first read. A module that reads one has its own copy of
// the cache; harmless, since the value is a pure function of the name.
template <class T>
class StableHashCodeInt {
public:
    static int32_t Value() {
        static const int32_t value = HashHelper::GetStableHashCodeInt(System::TypeOf<T>());
        return value;
    }
};

template <class T>
class StableHashCodeUShort {
public:
    static uint16_t Value() {
        static const uint16_t value = HashHelper::GetStableHashCode<T>();
        return value;
    }
};

}  // namespace Main::MainProject::Helper
