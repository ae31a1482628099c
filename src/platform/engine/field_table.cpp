/*
 * Sets, copies and releases the fields of C++ objects by way of tables registered per type, with
 * JSON as the source of values. Fill gathers the tables of a type and its bases, and FillWith
 * matches each JSON key to an entry whose setter reads the value through a codec. Codecs for
 * nested records come back into FillWith, so descriptions can nest. The FieldContext passed along
 * carries the path of the field being read, which ThrowField puts in front of the error text.
 */
#include "platform/engine/field_table.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/scene_object.h"

namespace Norq::Platform {

using Json = nlohmann::json;

namespace {
// FieldValue holds a borrowed, untyped pointer, so the JSON document must outlive the FieldValues
// made from it.
const Json& J(const void* node) { return *static_cast<const Json*>(node); }

struct Registry {
    std::mutex mutex;
    // Map nodes do not move, so a pointer handed out by Find stays valid after the lock is
    // released, even as other types register.
    std::map<const System::Type*, FieldTable> tables;
    FieldTables::AssetResolver resolver;
};
Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

// The tables from the most derived type down to its bases.
std::vector<const FieldTable*> Chain(const System::Type* type) {
    std::vector<const FieldTable*> out;
    // Types without a table are skipped, so a base's fields still apply to a class that registered
    // none.
    for (const System::Type* t = type; t; t = t->BaseType()) {
        if (const FieldTable* table = FieldTables::Find(t)) out.push_back(table);
    }
    return out;
}

// Derived tables are searched first, so a field there hides a base field of the same name. Values
// are set key by key, so an error leaves the earlier fields already changed.
void FillWith(const std::vector<const FieldTable*>& chain, void* target, const System::Type* type,
              const FieldValue& fields, FieldContext& ctx) {
    if (fields.GetKind() != FieldValue::Kind::Object) ThrowField(ctx, "expected a record of fields");
    const std::string where = ctx.where;
    for (const std::string& key : fields.Keys()) {
        const FieldEntry* entry = nullptr;
        for (const FieldTable* table : chain) {
            // Aliases belong to one table: the name starts again from the key for each table, so a
            // derived class's alias does not affect the lookup in its bases.
            std::string_view name = key;
            for (const auto& [old, current] : table->aliases) {
                if (old == key) name = current;
            }
            for (const auto& e : table->entries) {
                if (e.name == name) {
                    entry = &e;
                    break;
                }
            }
            if (entry) break;
        }
        // The outermost fill starts the path with the type's name and nested ones extend it, as in
        // "T.items[2].speed". Building from the saved `where` each time keeps sibling keys from
        // piling up.
        ctx.where = (where.empty() ? type->FullName() : where) + "." + key;
        if (!entry) ThrowField(ctx, "no such field on " + type->FullName());
        entry->set(target, fields.Get(key), ctx);
    }
    ctx.where = where;
}
}  // namespace

// ---------------------------------------------------------------------------
// FieldValue over JSON

FieldValue::Kind FieldValue::GetKind() const {
    const Json& j = J(node_);
    switch (j.type()) {
        case Json::value_t::null: return Kind::Null;
        case Json::value_t::boolean: return Kind::Bool;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return Kind::Integer;
        // 1.0 is a Number, not an Integer, so whole-number fields refuse it.
        case Json::value_t::number_float: return Kind::Number;
        case Json::value_t::string: return Kind::String;
        case Json::value_t::array: return Kind::Array;
        case Json::value_t::object: return Kind::Object;
        default: return Kind::Null;
    }
}
// These getters do not check the kind themselves; the JSON library throws its own error on a
// mismatch, so codecs test GetKind first to report the field's path.
bool FieldValue::AsBool() const { return J(node_).get<bool>(); }
int64_t FieldValue::AsInt64() const { return J(node_).get<int64_t>(); }
uint64_t FieldValue::AsUInt64() const { return J(node_).get<uint64_t>(); }
double FieldValue::AsDouble() const { return J(node_).get<double>(); }
std::string FieldValue::AsString() const { return J(node_).get<std::string>(); }
// The library reports size 1 for a plain scalar, hence the kind test.
size_t FieldValue::Size() const { return J(node_).is_array() || J(node_).is_object() ? J(node_).size() : 0; }
FieldValue FieldValue::At(size_t index) const { return FieldValue(&J(node_).at(index)); }
bool FieldValue::Has(std::string_view key) const { return J(node_).is_object() && J(node_).contains(key); }
FieldValue FieldValue::Get(std::string_view key) const { return FieldValue(&J(node_).at(std::string(key))); }
std::vector<std::string> FieldValue::Keys() const {
    std::vector<std::string> out;
    if (J(node_).is_object()) {
        // The library's default object is a sorted map, so fields are set in key order, not
        // document order. If "moveSpeed" is an alias of "speed" and both are given, "speed" is set
        // last and wins.
        for (auto it = J(node_).begin(); it != J(node_).end(); ++it) out.push_back(it.key());
    }
    return out;
}
std::string FieldValue::Dump() const { return J(node_).dump(); }

// ---------------------------------------------------------------------------

void ThrowField(const FieldContext& ctx, const std::string& problem) {
    throw System::FormatException((ctx.where.empty() ? std::string() : ctx.where + ": ") + problem);
}

System::ObjectPtr FieldContext::Asset(const std::string& key, const System::Type* expected) {
    // Works on a copy of the resolver, so the resolver runs without the registry lock and may
    // itself use FieldTables.
    auto resolver = FieldTables::GetAssetResolver();
    if (!resolver) ThrowField(*this, "no asset resolver for \"" + key + "\"");
    auto asset = resolver(expected, key);
    if (!asset) ThrowField(*this, "asset \"" + key + "\" not found");
    return asset;
}

void FieldTables::Register(const System::Type* type, FieldTable table) {
    std::lock_guard lock(R().mutex);
    R().tables[type] = std::move(table);
}

const FieldTable* FieldTables::Find(const System::Type* type) {
    std::lock_guard lock(R().mutex);
    auto it = R().tables.find(type);
    return it == R().tables.end() ? nullptr : &it->second;
}

bool FieldTables::Has(const System::Type* type) { return !Chain(type).empty(); }

void FieldTables::Fill(System::Object& target, const FieldValue& fields, FieldContext& ctx) {
    Fill(target, target.GetType(), fields, ctx);
}

void FieldTables::Fill(System::Object& target, const System::Type* type, const FieldValue& fields,
                       FieldContext& ctx) {
    FillWith(Chain(type), &target, type, fields, ctx);
}

void FieldTables::FillRecord(void* record, const System::Type* type, const FieldValue& fields, FieldContext& ctx) {
    // Only the record's own table is used, not those of its bases. With no table the chain is
    // empty: {} passes and any key is reported as unknown.
    const FieldTable* table = Find(type);
    std::vector<const FieldTable*> chain;
    if (table) chain.push_back(table);
    FillWith(chain, record, type, fields, ctx);
}

void FieldTables::Copy(const System::Object& from, System::Object& to, const CopyContext& ctx) {
    // The source's run-time type picks the tables, so `to` must be of that type or derived from
    // it.
    for (const FieldTable* table : Chain(from.GetType())) {
        for (const auto& e : table->entries) e.copy(&from, &to, ctx);
    }
}

void FieldTables::CopyRecord(const void* from, void* to, const System::Type* type, const CopyContext& ctx) {
    if (const FieldTable* table = Find(type)) {
        for (const auto& e : table->entries) e.copy(from, to, ctx);
    }
}

void FieldTables::Release(System::Object& target) {
    for (const FieldTable* table : Chain(target.GetType())) {
        for (const auto& e : table->entries) {
            if (e.release) e.release(&target);
        }
    }
}

void FieldTables::SetAssetResolver(AssetResolver resolver) {
    std::lock_guard lock(R().mutex);
    R().resolver = std::move(resolver);
}

FieldTables::AssetResolver FieldTables::GetAssetResolver() {
    std::lock_guard lock(R().mutex);
    return R().resolver;
}

// ---------------------------------------------------------------------------
// Codecs

namespace detail {

// Objects pass whatever their keys, since ReadFloat reads an absent component as 0; only arrays
// need the exact length.
void CheckComponents(const FieldValue& v, FieldContext& ctx, size_t count) {
    if (v.GetKind() == FieldValue::Kind::Array) {
        if (v.Size() != count) ThrowField(ctx, "expected " + std::to_string(count) + " numbers");
    } else if (v.GetKind() != FieldValue::Kind::Object) {
        ThrowField(ctx, "expected " + std::to_string(count) + " numbers");
    }
}

// The array form relies on CheckComponents having verified the length. {"y": 2} read as a Vector3
// gives (0, 2, 0).
float ReadFloat(const FieldValue& v, FieldContext& ctx, size_t index) {
    static constexpr const char* names[] = {"x", "y", "z", "w"};
    if (v.GetKind() == FieldValue::Kind::Array) {
        FieldValue c = v.At(index);
        if (c.GetKind() != FieldValue::Kind::Number && c.GetKind() != FieldValue::Kind::Integer) {
            ThrowField(ctx, "expected a number");
        }
        return static_cast<float>(c.AsDouble());
    }
    if (!v.Has(names[index])) return 0.0f;
    FieldValue c = v.Get(names[index]);
    if (c.GetKind() != FieldValue::Kind::Number && c.GetKind() != FieldValue::Kind::Integer) {
        ThrowField(ctx, "expected a number");
    }
    return static_cast<float>(c.AsDouble());
}

System::ObjectPtr ReadObject(const FieldValue& v, FieldContext& ctx, const System::Type* expected) {
    switch (v.GetKind()) {
        case FieldValue::Kind::Null: return nullptr;
        case FieldValue::Kind::Object: break;
        default: ThrowField(ctx, "expected {\"ref\": id}, {\"asset\": key}, a record or null");
    }
    // "ref" and then "asset" are tested before the record form, so a nested class record cannot
    // use those names for fields of its own.
    if (v.Has("ref")) {
        FieldValue id = v.Get("ref");
        if (id.GetKind() != FieldValue::Kind::Integer) ThrowField(ctx, "a reference is a local id number");
        return ctx.Reference(id.AsInt64(), expected);
    }
    if (v.Has("asset")) {
        FieldValue key = v.Get("asset");
        if (key.GetKind() != FieldValue::Kind::String) ThrowField(ctx, "an asset is named by a text key");
        return ctx.Asset(key.AsString(), expected);
    }
    // A nested record of a class with a table.
    if (!FieldTables::Has(expected)) {
        ThrowField(ctx, expected->FullName() + " has no field table");
    }
    // Engine objects are refused here even when they have a table, so a nested record never
    // creates one.
    if (System::TypeOf<MarletEngine::Object>()->IsAssignableFrom(expected)) {
        ThrowField(ctx, "an engine object is a reference or an asset");
    }
    auto record = expected->CreateInstance();
    if (!record) ThrowField(ctx, expected->FullName() + " has no public parameterless constructor");
    FieldTables::Fill(*record, expected, v, ctx);
    return record;
}

bool IsEngineObject(const System::Object* o) { return dynamic_cast<const MarletEngine::Object*>(o) != nullptr; }

// Remap comes first so that references inside the copied tree point at the copy. Of the rest, only
// a record that has a table and can be created is duplicated; anything else is shared. A record
// held by two fields becomes two separate copies.
System::ObjectPtr CopyObject(const System::ObjectPtr& from, const CopyContext& ctx) {
    if (!from) return nullptr;
    auto mapped = ctx.Remap(from);
    if (mapped != from) return mapped;
    if (dynamic_cast<const MarletEngine::Object*>(from.get())) return from;  // outside the copy, or an asset
    const System::Type* type = from->GetType();
    if (!FieldTables::Has(type)) return from;
    auto copy = type->CreateInstance();
    if (!copy) return from;
    FieldTables::Copy(*from, *copy, ctx);
    return copy;
}

}  // namespace detail

void FieldCodec<MarletEngine::Quaternion>::Read(MarletEngine::Quaternion& out, const FieldValue& v,
                                                 FieldContext& ctx) {
    // {"y": 90} has no w and means Euler(0, 90, 0), while [0, 0, 0, 2] is a quaternion and is
    // normalised to (0, 0, 0, 1). A two-number array falls through to the check for 4 and fails
    // there.
    const bool euler = (v.GetKind() == FieldValue::Kind::Array && v.Size() == 3) ||
                       (v.GetKind() == FieldValue::Kind::Object && !v.Has("w"));
    if (euler) {
        detail::CheckComponents(v, ctx, 3);
        out = MarletEngine::Quaternion::Euler(detail::ReadFloat(v, ctx, 0), detail::ReadFloat(v, ctx, 1),
                                              detail::ReadFloat(v, ctx, 2));
        return;
    }
    detail::CheckComponents(v, ctx, 4);
    out = MarletEngine::Quaternion(detail::ReadFloat(v, ctx, 0), detail::ReadFloat(v, ctx, 1),
                                   detail::ReadFloat(v, ctx, 2), detail::ReadFloat(v, ctx, 3))
              .Normalized();
}

// Channels are not clamped. [1, 0.5, 0] gives (1, 0.5, 0, 1), and {"g": 1} gives (0, 1, 0, 1).
void FieldCodec<MarletEngine::Color>::Read(MarletEngine::Color& out, const FieldValue& v, FieldContext& ctx) {
    auto channel = [&](const FieldValue& c) {
        if (c.GetKind() != FieldValue::Kind::Number && c.GetKind() != FieldValue::Kind::Integer) {
            ThrowField(ctx, "expected a number");
        }
        return static_cast<float>(c.AsDouble());
    };
    if (v.GetKind() == FieldValue::Kind::Array) {
        if (v.Size() != 3 && v.Size() != 4) ThrowField(ctx, "expected 3 or 4 numbers");
        out = {channel(v.At(0)), channel(v.At(1)), channel(v.At(2)), v.Size() == 4 ? channel(v.At(3)) : 1.0f};
        return;
    }
    if (v.GetKind() != FieldValue::Kind::Object) ThrowField(ctx, "expected a colour");
    auto named = [&](const char* name, float fallback) { return v.Has(name) ? channel(v.Get(name)) : fallback; };
    out = {named("r", 0.0f), named("g", 0.0f), named("b", 0.0f), named("a", 1.0f)};
}

}  // namespace Norq::Platform
