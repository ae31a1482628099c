#pragma once
// Code modules and their types. The host assembly holds every type registered by
// libnorq and the program; each hot-update module loaded at run time is an assembly
// of its own, whose types are listed in definition order.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace System::Reflection {

class Assembly final : public virtual Object {
    NORQ_OBJECT(Assembly)
public:
    ~Assembly() override;
    const std::string& GetName() const { return name_; }
    std::string ToString() const override { return name_; }
    // Types in the order they were defined (registered).
    std::vector<const Type*> GetTypes() const;
    const Type* GetType(std::string_view fullName) const;
    // An instance made with the type's public parameterless constructor; empty when
    // the type or the constructor is missing.
    ObjectPtr CreateInstance(std::string_view fullName) const;

    static Assembly* Host();
    static std::vector<Assembly*> GetAssemblies();
    // Loads a shared-library module; its types register while it loads. An I/O error
    // when it cannot be loaded.
    static Assembly* LoadFile(const std::string& path);
    // Loads a module from its image in memory. The image is copied into a sealed memory
    // file first; `check`, when given, reads that sealed copy (the very bytes the loader
    // will read) and refuses it by throwing, and then nothing of the module loads.
    using ImageCheck = std::function<void(std::span<const uint8_t> sealedImage)>;
    static Assembly* Load(std::span<const uint8_t> image, const std::string& name, const ImageCheck& check = {});

    // Used by type registration.
    static Assembly* Current();
    void AddType(const Type* t);

private:
    explicit Assembly(std::string name);
    static Assembly* LoadWith(const std::string& name, const std::string& path);
    std::string name_;
    void* handle_ = nullptr;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace System::Reflection
