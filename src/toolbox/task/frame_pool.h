#pragma once
// Coroutine frames of the task builders from a free list per thread, so a method
// called every frame allocates nothing once warm. A frame may be freed on another
// thread than the one that made it: it joins the freeing thread's list. Each list
// keeps a bounded number of frames per size and frees them when its thread ends.

#include <cstddef>
#include <cstdint>

namespace Norq::Game::detail {

void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size) noexcept;

// What the calling thread's list did so far (tests).
struct FrameCounts {
    uint64_t made = 0;    // taken from the heap
    uint64_t reused = 0;  // taken from the list
};
FrameCounts ThisThreadFrameCounts() noexcept;

// A base of a promise type: its frames come from the lists.
struct PooledFrame {
    static void* operator new(std::size_t size) { return AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { FreeFrame(frame, size); }
};

}  // namespace Norq::Game::detail
