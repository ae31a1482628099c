#pragma once
// MicroCoroutine: a component that steps each queued routine (an enumerator) once per
// frame. A step that hands back an IYieldInstruction parks the routine until the
// instruction calls the resume callback it was given; anything else (nothing, or any
// other value) steps again in the next pass. The engine's own wait objects are not
// waited on here: they get a warning and the routine goes on next pass.
//
//   auto info = micro->StartMicroCoroutine(Spawn());     // an iterator method
//   micro->StopMicroCoroutine(info);                      // dropped when it next comes up
//
// Main thread only; a pass allocates nothing of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/enumerator.h"
#include "platform/engine/script_component.h"

namespace Norq::Game {

// A wait a routine hands back: Yield begins it and calls `action` once when the routine
// shall go on; Dispose ends the instruction's use.
class IYieldInstruction : public virtual System::IDisposable {
    NORQ_INTERFACE(IYieldInstruction)
public:
    virtual void Yield(System::Action<> action) = 0;
    void Dispose() override = 0;
};

// The handle of a routine.
struct CoroutineInfo {
    int32_t id = 0;
    System::Collections::IEnumeratorPtr value;
    std::shared_ptr<IYieldInstruction> yieldInstruction;
};

class MicroCoroutine : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(MicroCoroutine)
public:
    MicroCoroutine();
    ~MicroCoroutine() override;

    // Queues the routine: its first step is in the next pass (or in this one, when
    // started by a step of it). The handle carries no instruction.
    CoroutineInfo StartMicroCoroutine(System::Collections::IEnumeratorPtr coroutine);
    // Nothing for a handle without a routine; a handle carrying an instruction disposes
    // it. Otherwise the routine is dropped, without another step, when it next comes up
    // in a pass (a parked one when its instruction resumes it). Finished or unknown
    // routines are not marked.
    void StopMicroCoroutine(const CoroutineInfo& coroutine);

    // Routines queued for the next pass, parked on an instruction, and marked to drop.
    size_t QueuedCount() const { return _routines.size(); }
    size_t ParkedCount() const { return _parked.size(); }
    size_t StopMarkCount() const { return _stopCoroutineKeys.size(); }

protected:
    void Update() override;

private:
    struct Entry {
        int32_t id;
        System::Collections::IEnumeratorPtr value;
    };
    struct Resume;

    void Park(size_t index, const std::shared_ptr<IYieldInstruction>& instruction);
    bool IsLive(int32_t id) const;

    int32_t _index = 0;
    // One list does the work of the two queues "to step in this pass" and "stepped,
    // going on": a pass steps the entries in order (those queued during the pass too)
    // and moves each one that goes on down to the end of the part already stepped, so
    // the next pass meets them in the order they stepped in, without a copy when none
    // drops out. After a pass cut short by an error, the first `_stepped` entries
    // stepped in it already and wait until a pass completes.
    std::vector<Entry> _routines;
    size_t _stepped = 0;
    // Routines to drop when they next come up.
    std::unordered_set<int32_t> _stopCoroutineKeys;
    std::unordered_set<int32_t> _parked;
    // The routine whose step is running, and the one whose instruction's Yield is (a
    // routine resumed inside its own Yield waits for the next pass).
    bool _inStep = false;
    int32_t _steppingId = 0;
    bool _inPark = false;
    int32_t _parkingId = 0;
    std::optional<Entry> _resumedInPark;
};

}  // namespace Norq::Game
