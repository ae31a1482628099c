#pragma once
// Field tables: the named fields of a class that scene descriptions, templates and
// data assets set, and that Instantiate copies. Registered beside the type record:
//
//   // .cpp, after NORQ_TYPE(Norq::Game::Mover) { ... }
//   NORQ_FIELDS(Norq::Game::Mover) {
//       f.Field("speed", &Mover::speed)          // numbers, texts, booleans, enums (as numbers)
//        .Field("path", &Mover::path)            // lists: std::vector<T>
//        .Field("target", &Mover::target)        // references: {"ref": localId}; assets: {"asset": key}
//        .Property("label", &Mover::Label, &Mover::SetLabel)
//        .Alias("moveSpeed", "speed");           // scene data under an older name
//   }
//
// A nested record is a struct with its own table (NORQ_DECLARE_TYPE + NORQ_FIELDS), or a
// shared_ptr to a class with one (a new instance is made). Fields of the base classes'
// tables apply too. An unknown field, or a value of the wrong kind, is a FormatException
// naming it. Copying (Instantiate) copies values, copies nested records, and remaps
// references into the copied tree; everything else (assets) is shared.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/type_builder.h"
#include "platform/engine/math.h"

namespace Norq::Platform {

// A value of a description, without the JSON library in this header.
class FieldValue {
public:
    enum class Kind { Null, Bool, Integer, Number, String, Array, Object };
    explicit FieldValue(const void* json) : node_(json) {}

    Kind GetKind() const;
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool AsBool() const;
    int64_t AsInt64() const;
    uint64_t AsUInt64() const;
    double AsDouble() const;
    std::string AsString() const;
    size_t Size() const;
    FieldValue At(size_t index) const;
    bool Has(std::string_view key) const;
    FieldValue Get(std::string_view key) const;
    std::vector<std::string> Keys() const;
    std::string Dump() const;
    const void* Node() const { return node_; }

private:
    const void* node_;
};

// What reading a value needs beyond the value: the objects of the build by local id
// and the asset resolver. `where` names the field being read, for errors.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // The object or component with `localId`, as `expected` (an object's component or a
    // component's object when that is what the field takes).
    virtual System::ObjectPtr Reference(int64_t localId, const System::Type* expected) = 0;
    System::ObjectPtr Asset(const std::string& key, const System::Type* expected);
    std::string where;
};

// Instantiate's copy: references to the original tree map to the copy.
class CopyContext {
public:
    virtual ~CopyContext() = default;
    virtual System::ObjectPtr Remap(const System::ObjectPtr& original) const = 0;
};

[[noreturn]] void ThrowField(const FieldContext& ctx, const std::string& problem);

struct FieldEntry {
    std::string name;
    // `target` is the System::Object* of a class, or the record itself for a struct.
    std::function<void(void* target, const FieldValue&, FieldContext&)> set;
    std::function<void(const void* from, void* to, const CopyContext&)> copy;
    // Drops references to engine objects (empty for fields that hold none).
    std::function<void(void* target)> release;
};

struct FieldTable {
    std::vector<FieldEntry> entries;
    std::vector<std::pair<std::string, std::string>> aliases;  // old name, name
};

struct FieldTables {
    static void Register(const System::Type* type, FieldTable table);
    // The type's own table, or nullptr.
    static const FieldTable* Find(const System::Type* type);
    // Whether the type or one of its bases has a table.
    static bool Has(const System::Type* type);
    // Sets `fields` (an object value) on a class instance, through the tables of its
    // run-time type and its bases.
    static void Fill(System::Object& target, const FieldValue& fields, FieldContext& ctx);
    static void Fill(System::Object& target, const System::Type* type, const FieldValue& fields, FieldContext& ctx);
    // The same for a struct record of exactly `type`.
    static void FillRecord(void* record, const System::Type* type, const FieldValue& fields, FieldContext& ctx);
    static void Copy(const System::Object& from, System::Object& to, const CopyContext& ctx);
    static void CopyRecord(const void* from, void* to, const System::Type* type, const CopyContext& ctx);
    // A destroyed component drops the references its fields hold to engine objects, so
    // reference cycles in scene data do not outlive it (the host calls this).
    static void Release(System::Object& target);

    // The asset store installs how {"asset": key} values load.
    using AssetResolver = std::function<System::ObjectPtr(const System::Type* type, const std::string& key)>;
    static void SetAssetResolver(AssetResolver resolver);
    static AssetResolver GetAssetResolver();
};

// Reading and copying one field's C++ type.
template <class M, class = void>
struct FieldCodec;

namespace detail {
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

float ReadFloat(const FieldValue& v, FieldContext& ctx, size_t index);
void CheckComponents(const FieldValue& v, FieldContext& ctx, size_t count);
System::ObjectPtr ReadObject(const FieldValue& v, FieldContext& ctx, const System::Type* expected);
System::ObjectPtr CopyObject(const System::ObjectPtr& from, const CopyContext& ctx);
bool IsEngineObject(const System::Object* o);
template <class M>
constexpr bool HoldsReferences() {
    if constexpr (requires { FieldCodec<M>::kHoldsReferences; }) {
        return FieldCodec<M>::kHoldsReferences;
    } else {
        return false;
    }
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
    static void Read(bool& out, const FieldValue& v, FieldContext& ctx) {
        if (v.GetKind() != FieldValue::Kind::Bool) ThrowField(ctx, "expected true or false");
        out = v.AsBool();
    }
    static void Copy(const bool& from, bool& to, const CopyContext&) { to = from; }
};

template <class M>
struct FieldCodec<M, std::enable_if_t<(std::is_integral_v<M> && !std::is_same_v<M, bool>) || std::is_enum_v<M>>> {
    static void Read(M& out, const FieldValue& v, FieldContext& ctx) {
        using U = typename std::conditional_t<std::is_enum_v<M>, std::underlying_type<M>, std::type_identity<M>>::type;
        if (v.GetKind() != FieldValue::Kind::Integer) ThrowField(ctx, "expected a whole number");
        if constexpr (std::is_signed_v<U>) {
            const int64_t x = v.AsInt64();
            if (x < static_cast<int64_t>(std::numeric_limits<U>::min()) ||
                x > static_cast<int64_t>(std::numeric_limits<U>::max())) {
                ThrowField(ctx, "number out of range");
            }
            out = static_cast<M>(static_cast<U>(x));
        } else {
            if (v.Dump().starts_with("-")) ThrowField(ctx, "number out of range");
            const uint64_t x = v.AsUInt64();
            if (x > static_cast<uint64_t>(std::numeric_limits<U>::max())) ThrowField(ctx, "number out of range");
            out = static_cast<M>(static_cast<U>(x));
        }
    }
    static void Copy(const M& from, M& to, const CopyContext&) { to = from; }
};

template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static void Read(M& out, const FieldValue& v, FieldContext& ctx) {
        const auto k = v.GetKind();
        if (k != FieldValue::Kind::Number && k != FieldValue::Kind::Integer) ThrowField(ctx, "expected a number");
        out = static_cast<M>(v.AsDouble());
    }
    static void Copy(const M& from, M& to, const CopyContext&) { to = from; }
};

template <>
struct FieldCodec<std::string> {
    static void Read(std::string& out, const FieldValue& v, FieldContext& ctx) {
        if (v.GetKind() != FieldValue::Kind::String) ThrowField(ctx, "expected a text");
        out = v.AsString();
    }
    static void Copy(const std::string& from, std::string& to, const CopyContext&) { to = from; }
};

// A text that can be none: null reads as none.
template <>
struct FieldCodec<std::optional<std::string>> {
    static void Read(std::optional<std::string>& out, const FieldValue& v, FieldContext& ctx) {
        if (v.IsNull()) {
            out.reset();
            return;
        }
        if (v.GetKind() != FieldValue::Kind::String) ThrowField(ctx, "expected a text or null");
        out = v.AsString();
    }
    static void Copy(const std::optional<std::string>& from, std::optional<std::string>& to, const CopyContext&) {
        to = from;
    }
};

// Vectors and rotations: [x, y(, z(, w))] or {"x": .., "y": ..}. A quaternion given
// with three numbers is Euler angles in degrees.
template <>
struct FieldCodec<MarletEngine::Vector2> {
    static void Read(MarletEngine::Vector2& out, const FieldValue& v, FieldContext& ctx) {
        detail::CheckComponents(v, ctx, 2);
        out = {detail::ReadFloat(v, ctx, 0), detail::ReadFloat(v, ctx, 1)};
    }
    static void Copy(const MarletEngine::Vector2& from, MarletEngine::Vector2& to, const CopyContext&) { to = from; }
};
template <>
struct FieldCodec<MarletEngine::Vector3> {
    static void Read(MarletEngine::Vector3& out, const FieldValue& v, FieldContext& ctx) {
        detail::CheckComponents(v, ctx, 3);
        out = {detail::ReadFloat(v, ctx, 0), detail::ReadFloat(v, ctx, 1), detail::ReadFloat(v, ctx, 2)};
    }
    static void Copy(const MarletEngine::Vector3& from, MarletEngine::Vector3& to, const CopyContext&) { to = from; }
};
template <>
struct FieldCodec<MarletEngine::Vector4> {
    static void Read(MarletEngine::Vector4& out, const FieldValue& v, FieldContext& ctx) {
        detail::CheckComponents(v, ctx, 4);
        out = {detail::ReadFloat(v, ctx, 0), detail::ReadFloat(v, ctx, 1), detail::ReadFloat(v, ctx, 2),
               detail::ReadFloat(v, ctx, 3)};
    }
    static void Copy(const MarletEngine::Vector4& from, MarletEngine::Vector4& to, const CopyContext&) { to = from; }
};
// Colours: [r, g, b(, a)] or {"r": .., "g": .., "b": .., "a": ..}; alpha 1 when left out.
template <>
struct FieldCodec<MarletEngine::Color> {
    static void Read(MarletEngine::Color& out, const FieldValue& v, FieldContext& ctx);
    static void Copy(const MarletEngine::Color& from, MarletEngine::Color& to, const CopyContext&) { to = from; }
};
template <>
struct FieldCodec<MarletEngine::Quaternion> {
    static void Read(MarletEngine::Quaternion& out, const FieldValue& v, FieldContext& ctx);
    static void Copy(const MarletEngine::Quaternion& from, MarletEngine::Quaternion& to, const CopyContext&) {
        to = from;
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(std::vector<T>& out, const FieldValue& v, FieldContext& ctx) {
        if (v.GetKind() != FieldValue::Kind::Array) ThrowField(ctx, "expected a list");
        std::vector<T> items(v.Size());
        const std::string where = ctx.where;
        for (size_t i = 0; i < items.size(); ++i) {
            ctx.where = where + "[" + std::to_string(i) + "]";
            if constexpr (std::is_same_v<T, bool>) {
                bool b = false;
                FieldCodec<bool>::Read(b, v.At(i), ctx);
                items[i] = b;
            } else {
                FieldCodec<T>::Read(items[i], v.At(i), ctx);
            }
        }
        ctx.where = where;
        out = std::move(items);
    }
    static constexpr bool kHoldsReferences = detail::HoldsReferences<T>();
    static void Release(std::vector<T>& value) {
        if constexpr (kHoldsReferences) {
            for (auto& item : value) FieldCodec<T>::Release(item);
        }
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, const CopyContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            to = from;
        } else {
            std::vector<T> items(from.size());
            for (size_t i = 0; i < from.size(); ++i) FieldCodec<T>::Copy(from[i], items[i], ctx);
            to = std::move(items);
        }
    }
};

// References, assets and class records.
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static void Read(std::shared_ptr<T>& out, const FieldValue& v, FieldContext& ctx) {
        auto o = detail::ReadObject(v, ctx, System::TypeOf<T>());
        if (!o) {
            out.reset();
            return;
        }
        out = System::detail::CastObject<T>(std::move(o));
        if (!out) ThrowField(ctx, "the value is not a " + System::TypeOf<T>()->FullName());
    }
    static void Copy(const std::shared_ptr<T>& from, std::shared_ptr<T>& to, const CopyContext& ctx) {
        to = from ? System::detail::CastObject<T>(detail::CopyObject(from, ctx)) : nullptr;
    }
    static constexpr bool kHoldsReferences = true;
    static void Release(std::shared_ptr<T>& value) {
        if (value && detail::IsEngineObject(value.get())) value.reset();
    }
};

// Struct records with their own table.
template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_class_v<M> && !std::is_base_of_v<System::Object, M> &&
                                      !detail::IsVector<M>::value && !detail::IsShared<M>::value &&
                                      !std::is_same_v<M, std::string>>> {
    static void Read(M& out, const FieldValue& v, FieldContext& ctx) {
        if (v.GetKind() != FieldValue::Kind::Object) ThrowField(ctx, "expected a record");
        FieldTables::FillRecord(&out, System::TypeOf<M>(), v, ctx);
    }
    static void Copy(const M& from, M& to, const CopyContext& ctx) {
        FieldTables::CopyRecord(&from, &to, System::TypeOf<M>(), ctx);
    }
};

template <class C>
class FieldTableBuilder {
public:
    template <class M>
    FieldTableBuilder& Field(std::string name, M C::*member) {
        table_.entries.push_back(
            {std::move(name),
             [member](void* target, const FieldValue& v, FieldContext& ctx) {
                 FieldCodec<M>::Read(Self(target)->*member, v, ctx);
             },
             [member](const void* from, void* to, const CopyContext& ctx) {
                 FieldCodec<M>::Copy(Self(from)->*member, Self(to)->*member, ctx);
             },
             Releaser(member)});
        return *this;
    }
    template <class G, class S>
    FieldTableBuilder& Property(std::string name, G (C::*getter)() const, void (C::*setter)(S)) {
        using M = std::remove_cvref_t<G>;
        table_.entries.push_back(
            {std::move(name),
             [setter](void* target, const FieldValue& v, FieldContext& ctx) {
                 M value{};
                 FieldCodec<M>::Read(value, v, ctx);
                 (Self(target)->*setter)(std::move(value));
             },
             [getter, setter](const void* from, void* to, const CopyContext& ctx) {
                 M value{};
                 FieldCodec<M>::Copy((Self(from)->*getter)(), value, ctx);
                 (Self(to)->*setter)(std::move(value));
             },
             nullptr});
        return *this;
    }
    FieldTableBuilder& Alias(std::string oldName, std::string name) {
        table_.aliases.emplace_back(std::move(oldName), std::move(name));
        return *this;
    }
    FieldTable Take() { return std::move(table_); }

private:
    template <class M>
    static std::function<void(void*)> Releaser(M C::*member) {
        if constexpr (detail::HoldsReferences<M>()) {
            return [member](void* target) { FieldCodec<M>::Release(Self(target)->*member); };
        } else {
            return nullptr;
        }
    }
    static C* Self(void* target) {
        if constexpr (std::is_base_of_v<System::Object, C>) {
            return dynamic_cast<C*>(static_cast<System::Object*>(target));
        } else {
            return static_cast<C*>(target);
        }
    }
    static const C* Self(const void* target) {
        if constexpr (std::is_base_of_v<System::Object, C>) {
            return dynamic_cast<const C*>(static_cast<const System::Object*>(target));
        } else {
            return static_cast<const C*>(target);
        }
    }
    FieldTable table_;
};

namespace detail {
template <class C, void (*F)(FieldTableBuilder<C>&)>
bool RegisterFields() {
    FieldTableBuilder<C> f;
    F(f);
    FieldTables::Register(System::TypeOf<C>(), f.Take());
    return true;
}
}  // namespace detail

}  // namespace Norq::Platform

#define NORQ_FIELDS_IMPL(Cls, Fn)                                                                      \
    static void Fn(::Norq::Platform::FieldTableBuilder<Cls>&);                                         \
    [[maybe_unused]] static const bool NORQ_CONCAT(Fn, _registered) =                                  \
        ::Norq::Platform::detail::RegisterFields<Cls, &Fn>();                                          \
    static void Fn([[maybe_unused]] ::Norq::Platform::FieldTableBuilder<Cls>& f)

// Registers the field table of a class or struct (its type record must exist); the
// body uses `f`.
#define NORQ_FIELDS(Cls) NORQ_FIELDS_IMPL(Cls, NORQ_CONCAT(NorqFieldsBuild_, __COUNTER__))
