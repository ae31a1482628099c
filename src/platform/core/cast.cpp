#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/core/boxing.h"

namespace System::detail {

namespace {
constexpr std::ptrdiff_t kNoBase = PTRDIFF_MIN;  // objects of that layout have no such base

// The vtable of an object's Object part fixes the whole object's layout (an object
// under construction has a vtable of its own), so it keys the answer.
struct CastEntry {
    const void* vtable;
    const std::type_info* to;
    std::ptrdiff_t offset;
};

struct CastCache {
    static constexpr size_t kSlots = 256;
    std::atomic<const CastEntry*> slots[kSlots] = {};
    std::mutex mutex;
    // Owns one entry per pair; the slots only point at them.
    std::map<std::pair<const void*, const std::type_info*>, std::unique_ptr<CastEntry>> entries;
};

CastCache& Casts() {
    static CastCache* const cache = new CastCache();  // never destroyed: used by static destructors
    return *cache;
}

size_t SlotOf(const void* vtable, const std::type_info* to) {
    auto bits = reinterpret_cast<uintptr_t>(vtable) * 31 + reinterpret_cast<uintptr_t>(to);
    return static_cast<size_t>((bits >> 3) * 0x9E3779B97F4A7C15ull >> 56);
}

// The pairs each thread met last, in front of the shared table. libnorq is loaded with
// the program, so its thread-locals can use the fast model.
struct LastCast {
    const void* vtable = nullptr;
    const std::type_info* to = nullptr;
    std::ptrdiff_t offset = 0;
};
constexpr size_t kRecent = 8;
__attribute__((tls_model("initial-exec"))) thread_local LastCast recentCasts[kRecent];

void* Apply(Object* object, std::ptrdiff_t offset) {
    return offset == kNoBase ? nullptr : reinterpret_cast<char*>(object) + offset;
}

[[gnu::noinline]] void* CastSlowly(Object* object, const std::type_info& target, void* (*cast)(Object*),
                                    const void* vtable, size_t index, LastCast& last) {
    auto& cache = Casts();
    std::atomic<const CastEntry*>& slot = cache.slots[index];
    const CastEntry* hit = slot.load(std::memory_order_acquire);
    if (hit == nullptr || hit->vtable != vtable || hit->to != &target) {
        void* result = cast(object);
        std::lock_guard lock(cache.mutex);
        auto& entry = cache.entries[{vtable, &target}];
        if (!entry) {
            std::ptrdiff_t offset =
                result == nullptr ? kNoBase : reinterpret_cast<char*>(result) - reinterpret_cast<char*>(object);
            entry = std::make_unique<CastEntry>(CastEntry{vtable, &target, offset});
        }
        hit = entry.get();
        slot.store(hit, std::memory_order_release);
    }
    last = LastCast{hit->vtable, hit->to, hit->offset};
    return Apply(object, hit->offset);
}
}  // namespace

void* CastFromObject(Object* object, const std::type_info& target, void* (*cast)(Object*)) {
    const void* vtable = *reinterpret_cast<const void* const*>(object);
    const auto recent = (reinterpret_cast<uintptr_t>(vtable) ^ reinterpret_cast<uintptr_t>(&target)) >> 3;
    LastCast& last = recentCasts[recent % kRecent];
    if (last.vtable == vtable && last.to == &target) [[likely]] {
        return Apply(object, last.offset);
    }
    return CastSlowly(object, target, cast, vtable, SlotOf(vtable, &target), last);
}

}  // namespace System::detail
