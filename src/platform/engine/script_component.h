#pragma once
// Script components and their routines.
//
// StartRoutine(e) runs the routine's first step at once, then one step per frame,
// after the frame callbacks. A step may hand back nothing (go on next frame), a
// WaitSeconds (go on once that much scaled game time has passed), a nested routine
// (an enumerator, started at once, or the Routine handle of a running one: go on when
// it has finished) or anything else (next frame). A routine ends when its steps end,
// when its step raises (reported to UnhandledError), when stopped, or when its
// component is destroyed or its object deactivated.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/enumerator.h"
#include "platform/engine/scene_object.h"

namespace MarletEngine {

class ScriptComponent;

// Base of the engine's own wait objects.
class YieldInstruction : public virtual System::Object {
    NORQ_OBJECT(YieldInstruction)
public:
    YieldInstruction() = default;
    ~YieldInstruction() override;
};

// Waits a number of seconds of scaled game time. One instance may be yielded again
// and again (the wait starts at each yield).
class WaitSeconds final : public YieldInstruction {
    NORQ_OBJECT(WaitSeconds)
public:
    explicit WaitSeconds(float seconds) : seconds_(seconds) {}
    static std::shared_ptr<WaitSeconds> New(float seconds) { return std::make_shared<WaitSeconds>(seconds); }
    float Seconds() const { return seconds_; }

private:
    float seconds_;
};

// The handle of a running routine; yield it to wait for the routine's end.
class Routine final : public YieldInstruction {
    NORQ_OBJECT(Routine)
    struct Key {};

public:
    Routine(Key, ScriptComponent* owner, System::Collections::IEnumeratorPtr enumerator);
    ~Routine() override;
    // Ended: finished, failed or stopped.
    bool IsDone() const { return done_; }
    const System::Collections::IEnumeratorPtr& Enumerator() const { return enumerator_; }
    // The component running it; empty once done.
    ScriptComponent* Owner() const { return owner_; }

private:
    friend struct Norq::Platform::detail::HostAccess;
    enum class Wait : uint8_t { Frame, Seconds, Routine };
    ScriptComponent* owner_;
    System::Collections::IEnumeratorPtr enumerator_;
    Wait wait_ = Wait::Frame;
    bool done_ = false;
    bool stepping_ = false;
    int32_t lastStepFrame_ = -1;  // the frame of its last step: one step a frame
    double resumeAt_ = 0;
    std::vector<std::shared_ptr<Routine>> waiters_;  // routines waiting for this one
};

class ScriptComponent : public Component {
    NORQ_OBJECT(ScriptComponent)
public:
    ~ScriptComponent() override;

    // The first step runs at once (the handle of a routine that finished in it is
    // already done). Empty, with an engine error line, when the object is inactive,
    // the component destroyed or `routine` empty.
    std::shared_ptr<Routine> StartRoutine(System::Collections::IEnumeratorPtr routine);
    void StopRoutine(const std::shared_ptr<Routine>& routine);
    // Stops the routine running this enumerator.
    void StopRoutine(const System::Collections::IEnumeratorPtr& routine);
    void StopAllRoutines();
    int32_t RunningRoutines() const { return routineCount_; }

protected:
    ScriptComponent() = default;

private:
    friend struct Norq::Platform::detail::HostAccess;
    int32_t routineCount_ = 0;
};

}  // namespace MarletEngine
