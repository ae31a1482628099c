#include "toolbox/task/frame_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NORQ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define NORQ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define NORQ_POISON(p, n) ((void)(p), (void)(n))
#define NORQ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Norq::Game::detail {

namespace {

// Sizes in steps of 64 bytes up to 1 KiB; larger frames go to the heap each time.
constexpr std::size_t kStep = 64;
constexpr std::size_t kClasses = 16;
// Frames kept per size: enough for the methods in flight on one thread of a game,
// bounded so a thread that only frees (frames made elsewhere) does not hoard them.
constexpr uint32_t kKeep = 64;

// The sized form where the compiler offers it (clang only with -fsized-deallocation).
void Release(void* p, [[maybe_unused]] std::size_t size) {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, size);
#else
    ::operator delete(p);
#endif
}

struct Free {
    Free* next;
};

// Trivially destroyed, so reading it costs no guard and it stays readable while the
// thread's destructors run; the drain below empties it when the thread ends. The
// library is loaded with the program, so its thread-locals sit in the static block
// (no lookup call per access).
struct Lists {
    Free* heads[kClasses];
    uint32_t counts[kClasses];
    FrameCounts stats;
    bool draining;  // set up (once the thread holds a frame)
    bool gone;      // the thread's destructors ran it: frames go straight to the heap
};
[[gnu::tls_model("initial-exec")]] thread_local Lists tLists{};

struct Drain {
    Drain() { tLists.draining = true; }
    ~Drain() {
        Lists& lists = tLists;
        lists.gone = true;
        for (std::size_t k = 0; k < kClasses; ++k) {
            const std::size_t size = (k + 1) * kStep;
            while (Free* f = lists.heads[k]) {
                NORQ_UNPOISON(f, size);
                lists.heads[k] = f->next;
                Release(f, size);
            }
            lists.counts[k] = 0;
        }
    }
};

std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep - 1; }

}  // namespace

void* AllocateFrame(std::size_t size) {
    const std::size_t k = ClassOf(size);
    if (k >= kClasses) return ::operator new(size);
    // Always the size of the class: any thread's list may take the frame back.
    const std::size_t rounded = (k + 1) * kStep;
    Lists& lists = tLists;
    if (Free* f = lists.heads[k]) {
        NORQ_UNPOISON(f, rounded);
        lists.heads[k] = f->next;
        --lists.counts[k];
        ++lists.stats.reused;
        return f;
    }
    ++lists.stats.made;
    return ::operator new(rounded);
}

void FreeFrame(void* frame, std::size_t size) noexcept {
    const std::size_t k = ClassOf(size);
    if (k >= kClasses) {
        Release(frame, size);
        return;
    }
    const std::size_t rounded = (k + 1) * kStep;
    Lists& lists = tLists;
    if (lists.gone || lists.counts[k] >= kKeep) {
        Release(frame, rounded);
        return;
    }
    if (!lists.draining) {
        thread_local Drain drain;
        (void)drain;
    }
    auto* f = static_cast<Free*>(frame);
    f->next = lists.heads[k];
    lists.heads[k] = f;
    ++lists.counts[k];
    NORQ_POISON(f, rounded);
}

FrameCounts ThisThreadFrameCounts() noexcept { return tLists.stats; }

}  // namespace Norq::Game::detail
