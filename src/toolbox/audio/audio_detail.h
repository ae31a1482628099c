#pragma once
// Inside the audio system: list access that raises the list's out-of-range error, and
// the recycle step every player's sources share.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/audio/audio_manager.h"

namespace Norq::Game::detail {

template <class T>
const T& AudioAt(const std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) throw System::ArgumentOutOfRangeException("index");
    return list[static_cast<size_t>(index)];
}

// A recycled source's step: its sequence lets go of it, then (unless stopped) the
// follow-up runs; the sequence stays registered until the follow-up has run.
template <class F>
void RecycleStep(const std::shared_ptr<AudioQueueSequence>& sequence,
                 const std::shared_ptr<AudioSourceObjectBase>& recycled, F&& followUp) {
    sequence->BeginFollowUp();
    try {
        sequence->RecycleAudio(std::dynamic_pointer_cast<IAudioControl>(recycled));
        if (!sequence->IsStopSequence()) followUp();
    } catch (...) {
        sequence->EndFollowUp();
        throw;
    }
    sequence->EndFollowUp();
}

}  // namespace Norq::Game::detail
