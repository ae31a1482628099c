/*
 * Maps shader property names to ids and stores each material's parameters under those ids. The
 * name table is shared by the whole process and guarded by a mutex, while a material's own list
 * has no lock. Reads and writes go through Find, and DumpParameters turns the ids back into names.
 */
#include "platform/ui/material.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/core/type_builder.h"
#include "platform/ui/ui_format.h"

namespace MarletEngine {

namespace {
// Ids are code-like: fixed for the run, never reset (any thread may ask).
struct PropertyIds {
    // Guards both containers, which must change together: byName[names[id]] is id.
    std::mutex mutex;
    std::unordered_map<std::string, int32_t> byName;
    std::vector<std::string> names;
};
PropertyIds& Ids() {
    // Never deleted, so the table can still be used by code that runs during static destruction.
    static auto* ids = new PropertyIds;
    return *ids;
}

using Norq::Platform::detail::Fixed2;
std::string Fixed(float v) { return Fixed2(v); }
}  // namespace

int32_t Shader::PropertyToID(std::string_view name) {
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    auto it = ids.byName.find(std::string(name));
    if (it != ids.byName.end()) return it->second;
    // The id is the index the name is about to get, so it must be read before the append: the
    // first name gets 0, the next 1.
    const auto id = static_cast<int32_t>(ids.names.size());
    ids.names.emplace_back(name);
    ids.byName.emplace(std::string(name), id);
    return id;
}

// Returns a copy, because a reference into the vector could dangle once the lock is released and
// another name is added.
std::string Shader::PropertyName(int32_t id) {
    auto& ids = Ids();
    std::lock_guard lock(ids.mutex);
    return id >= 0 && static_cast<size_t>(id) < ids.names.size() ? ids.names[static_cast<size_t>(id)] : std::string();
}

Material::Material() = default;
Material::Material(std::string shaderName) : shader_(std::move(shaderName)) {}
// Copies the parameter list by value, so later changes to either material do not reach the other.
Material::Material(const Material& source)
    : Object(source.Name()), shader_(source.shader_), parameters_(source.parameters_) {}
Material::~Material() = default;

// The pointer is good only until a parameter is added, since push_back may move the list.
Material::Parameter* Material::Find(int32_t id) {
    for (auto& p : parameters_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}
// Casting const away is sound here because the other overload only searches.
const Material::Parameter* Material::Find(int32_t id) const { return const_cast<Material*>(this)->Find(id); }

bool Material::HasProperty(int32_t id) const { return Find(id) != nullptr; }

float Material::GetFloat(int32_t id) const {
    const Parameter* p = Find(id);
    return p ? p->value.x : 0.0f;
}

void Material::SetFloat(int32_t id, float value) {
    if (Parameter* p = Find(id)) {
        // Setting a float over a vector drops y, z and w but keeps the parameter's place in the
        // list.
        p->isVector = false;
        p->value = {value, 0, 0, 0};
    } else {
        parameters_.push_back({id, false, {value, 0, 0, 0}});
    }
}

Vector4 Material::GetVector(int32_t id) const {
    const Parameter* p = Find(id);
    // A parameter set as a float reads back as (value, 0, 0, 0); GetFloat on a vector gives its x.
    return p ? p->value : Vector4();
}

void Material::SetVector(int32_t id, Vector4 value) {
    if (Parameter* p = Find(id)) {
        p->isVector = true;
        p->value = value;
    } else {
        parameters_.push_back({id, true, value});
    }
}

std::string Material::DumpParameters() const {
    std::vector<std::pair<std::string, const Parameter*>> named;
    for (const auto& p : parameters_) named.emplace_back(Shader::PropertyName(p.id), &p);
    // Sorting by name makes the text independent of the order in which parameters were set and ids
    // were handed out.
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [name, p] : named) {
        if (!out.empty()) out += ' ';
        out += name + '=';
        if (p->isVector) {
            out += Fixed2({p->value.x, p->value.y, p->value.z, p->value.w});
        } else {
            out += Fixed(p->value.x);
        }
    }
    return out;
}

Font::Font() = default;
Font::Font(std::string name) : Object(std::move(name)) {}
Font::~Font() = default;

}  // namespace MarletEngine

NORQ_TYPE(MarletEngine::Material) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(MarletEngine::Font) { b.Base<MarletEngine::Object>().Ctor<>(); }
