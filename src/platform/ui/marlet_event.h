#pragma once
// The engine's event of a UI control (a button's click, a slider's value change): a
// list of listeners, added and removed by delegate equality (a listener added twice is
// called twice; removing it drops its last addition). Invoke calls the listeners of
// the list as it was when the call began, in the order added; an error from one goes to
// UnhandledError::Report and the others still run.

#include "platform/core/delegate.h"
#include "platform/engine/unhandled_error.h"

namespace MarletEngine::Events {

template <class... A>
class MarletEvent {
public:
    using Listener = System::Action<A...>;

    void AddListener(const Listener& listener) { listeners_ = listeners_ + listener; }
    void RemoveListener(const Listener& listener) { listeners_ = listeners_ - listener; }
    void RemoveAllListeners() { listeners_ = Listener(); }
    int32_t ListenerCount() const { return static_cast<int32_t>(listeners_.GetInvocationList().size()); }

    void Invoke(A... args) const {
        const Listener snapshot = listeners_;
        for (const auto& one : snapshot.GetInvocationList()) {
            try {
                one(args...);
            } catch (...) {
                Norq::Platform::UnhandledError::Report(std::current_exception());
            }
        }
    }

private:
    Listener listeners_;
};

}  // namespace MarletEngine::Events
