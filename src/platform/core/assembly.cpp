#include "platform/core/assembly.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include "platform/core/exceptions.h"
#include "platform/core/type.h"
#include "platform/core/type_builder.h"

namespace System::Reflection {

struct Assembly::Impl {
    mutable std::mutex mutex;
    std::vector<const Type*> types;
    // A module loaded from memory keeps its memory file open for good: the loader knows
    // it by "/proc/self/fd/<n>", and a closed number would name the next module, which
    // the loader would then take for this one and not load.
    int memoryFile = -1;
};

namespace {
struct Loaded {
    std::mutex mutex;  // serialises loads
    std::mutex listMutex;
    std::vector<Assembly*> all;
};
// Assemblies are never unloaded: never destroyed.
Loaded& L() {
    static Loaded* l = new Loaded;
    return *l;
}
thread_local Assembly* loading = nullptr;

// Hands `check` the sealed memory file's own bytes, mapped read-only.
void CheckSealed(int fd, size_t size, const std::string& name, const Assembly::ImageCheck& check) {
    if (size == 0) {
        check({});
        return;
    }
    void* at = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) throw IOException("Could not load module " + name + ": the memory file cannot be read");
    struct Unmap {
        void* at;
        size_t size;
        ~Unmap() { munmap(at, size); }
    } unmap{at, size};
    check(std::span(static_cast<const uint8_t*>(at), size));
}
}  // namespace

Assembly::Assembly(std::string name) : name_(std::move(name)), impl_(std::make_unique<Impl>()) {}
Assembly::~Assembly() = default;

std::vector<const Type*> Assembly::GetTypes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->types;
}

const Type* Assembly::GetType(std::string_view fullName) const {
    std::lock_guard lock(impl_->mutex);
    for (const Type* t : impl_->types) {
        if (t->FullName() == fullName) return t;
    }
    return nullptr;
}

ObjectPtr Assembly::CreateInstance(std::string_view fullName) const {
    const Type* t = GetType(fullName);
    return t ? t->CreateInstance() : nullptr;
}

void Assembly::AddType(const Type* t) {
    std::lock_guard lock(impl_->mutex);
    impl_->types.push_back(t);
}

Assembly* Assembly::Host() {
    static Assembly* host = [] {
        auto* a = new Assembly("Norq");
        std::lock_guard lock(L().listMutex);
        L().all.insert(L().all.begin(), a);
        return a;
    }();
    return host;
}

Assembly* Assembly::Current() { return loading ? loading : Host(); }

std::vector<Assembly*> Assembly::GetAssemblies() {
    Host();
    std::lock_guard lock(L().listMutex);
    return L().all;
}

Assembly* Assembly::LoadWith(const std::string& name, const std::string& path) {
    Host();
    std::lock_guard load(L().mutex);
    auto* a = new Assembly(name);
    loading = a;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    loading = nullptr;
    if (!handle) {
        const char* why = dlerror();
        delete a;
        throw IOException("Could not load module " + name + ": " + (why ? why : "unknown error"));
    }
    a->handle_ = handle;
    std::lock_guard lock(L().listMutex);
    L().all.push_back(a);
    return a;
}

Assembly* Assembly::LoadFile(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return LoadWith(name, path);
}

Assembly* Assembly::Load(std::span<const uint8_t> image, const std::string& name, const ImageCheck& check) {
    int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) throw IOException("Could not load module " + name + ": no memory file");
    size_t written = 0;
    while (written < image.size()) {
        ssize_t n = write(fd, image.data() + written, image.size() - written);
        if (n <= 0) {
            close(fd);
            throw IOException("Could not load module " + name + ": write failed");
        }
        written += static_cast<size_t>(n);
    }
    // Sealed before it is checked: nobody, the caller included, can change the bytes
    // between the check and the loader.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        close(fd);
        throw IOException("Could not load module " + name + ": the memory file cannot be sealed");
    }
    try {
        if (check) CheckSealed(fd, image.size(), name, check);
        Assembly* a = LoadWith(name, "/proc/self/fd/" + std::to_string(fd));
        a->impl_->memoryFile = fd;
        return a;
    } catch (...) {
        close(fd);
        throw;
    }
}

}  // namespace System::Reflection

NORQ_TYPE(System::Reflection::Assembly) {}
