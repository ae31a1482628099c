#pragma once
// Materials: named shader parameters (floats and vectors; colours are vectors). A
// parameter's id comes from its name through Shader::PropertyToID and is the same for
// the whole run. Reading a parameter never set gives 0 (and HasProperty false).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene_object.h"

namespace MarletEngine {

struct Shader {
    static int32_t PropertyToID(std::string_view name);
    // The name of an id PropertyToID gave, or "".
    static std::string PropertyName(int32_t id);
};

class Material : public Object {
    NORQ_OBJECT(Material)
public:
    Material();
    explicit Material(std::string shaderName);
    // A copy with the same parameters.
    explicit Material(const Material& source);
    ~Material() override;

    const std::string& ShaderName() const { return shader_; }
    void SetShaderName(std::string v) { shader_ = std::move(v); }

    bool HasProperty(int32_t id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }
    float GetFloat(int32_t id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetFloat(int32_t id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    Vector4 GetVector(int32_t id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetVector(int32_t id, Vector4 value);
    void SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }

    struct Parameter {
        int32_t id;
        bool isVector;
        Vector4 value;
    };
    // In the order first set.
    const std::vector<Parameter>& Parameters() const { return parameters_; }
    // "name=value" pairs sorted by name, fixed to two decimals.
    std::string DumpParameters() const;

private:
    Parameter* Find(int32_t id);
    const Parameter* Find(int32_t id) const;
    std::string shader_;
    std::vector<Parameter> parameters_;
};

// A font asset for the legacy text.
class Font : public Object {
    NORQ_OBJECT(Font)
public:
    Font();
    explicit Font(std::string name);
    ~Font() override;
};

}  // namespace MarletEngine
