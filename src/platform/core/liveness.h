#pragma once
// Tells code that calls out whether its owner was destroyed during the call. A
// callback may destroy whatever called it (a listener closing the view that owns
// the holder); the caller then must touch nothing of its own.
//
//   class Holder {
//       System::Liveness liveness_;
//   public:
//       void Raise() {
//           System::Liveness::Watch watch(liveness_);
//           listener_();
//           if (watch.Destroyed()) return;  // the holder is gone
//           ...
//       }
//   };
//
// No allocation: open watches form a list on the stack, which the destructor marks.
// A watch lives within one call on one thread, never across a co_await.

namespace System {

class Liveness {
public:
    class Watch;

    Liveness() noexcept = default;
    // A copy or an assigned-to object is another owner: it has no watches of its own.
    Liveness(const Liveness&) noexcept {}
    Liveness& operator=(const Liveness&) noexcept { return *this; }
    ~Liveness();

private:
    Watch* top_ = nullptr;
};

// g++ 12 takes the owner keeping a stack watch for a dangling pointer; the watch takes
// itself off the list before it goes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
class Liveness::Watch {
public:
    explicit Watch(Liveness& owner) noexcept : owner_(&owner), outer_(owner.top_) { owner.top_ = this; }
    ~Watch() {
        if (!destroyed_) owner_->top_ = outer_;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // The owner was destroyed since the watch began.
    bool Destroyed() const noexcept { return destroyed_; }

private:
    friend class Liveness;
    Liveness* owner_;
    Watch* outer_;
    bool destroyed_ = false;
};

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

inline Liveness::~Liveness() {
    for (Watch* w = top_; w != nullptr; w = w->outer_) w->destroyed_ = true;
}

}  // namespace System
