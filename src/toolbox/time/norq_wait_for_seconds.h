#pragma once
// The toolbox's wait for a MicroCoroutine routine: resumes it after a number of seconds
// of wall-clock time, through Timer::Instance(). Wait(s) hands out a pooled instance
// for one use (it returns to the pool when it has resumed its routine, or when
// disposed); a constructed instance is the caller's own and may be yielded again.
//
//   co_yield NorqWaitForSeconds::Wait(2.0f);

#include <cstdint>
#include <memory>

#include "platform/engine/async_void.h"
#include "toolbox/time/micro_coroutine.h"

namespace Norq::Game {

class NorqWaitForSeconds : public IYieldInstruction {
    NORQ_OBJECT(NorqWaitForSeconds)
public:
    NorqWaitForSeconds();
    explicit NorqWaitForSeconds(float seconds);
    ~NorqWaitForSeconds() override;

    // A pooled instance (or a new one) set to `seconds`, active.
    static std::shared_ptr<NorqWaitForSeconds> Wait(float seconds);

    // Starts a timer of the seconds on Timer::Instance() and calls `action` when it has
    // completed (or was stopped), unless this use ended first. Without a Timer the wait
    // fails with a null-reference error reported as unhandled, and never resumes.
    void Yield(System::Action<> action) override;
    // Ends the current use: a completing timer then does nothing. A pooled instance goes
    // back to the pool (once, however often it is disposed).
    void Dispose() override;

    float Seconds() const { return _seconds; }
    bool IsActive() const { return activate; }

    // Tests: the idle instances, and forgetting them.
    static size_t PoolCount();
    static void ResetPoolForTests();

private:
    static Norq::Platform::AsyncVoid YieldAsync(std::shared_ptr<NorqWaitForSeconds> self, uint32_t use,
                                                System::Action<> action);

    float _seconds = 0.0f;
    bool activate = false;
    bool _pooled = false;  // handed out by Wait: returns to the pool after its use
    bool _inPool = false;
    uint32_t _use = 0;     // counts ended uses, so a late timer knows it is stale
};

}  // namespace Norq::Game
