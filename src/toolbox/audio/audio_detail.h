#pragma once
// Inside the audio system: list access that raises the list's out-of-range error, the
// recycle step every player's sources share, and the request and playlist steps of the
// sound-effect and physics players.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/engine/random.h"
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

// One request of a sound-effect or physics player over `list` (the filter's entries):
// sequential (each entry once the one before it is recycled), random (one drawn entry)
// or sync (all at once). When the list is empty `refuseEmpty()` decides whether the
// request gives the null handle at once. A request that started no source ends at
// once rather than staying registered.
template <class Player, class Entry, class RefuseEmpty>
AudioTaskSequenceHandle PlayAudioTask(Player& player, const std::shared_ptr<InteractionFilters>& filter,
                                      const std::vector<std::shared_ptr<Entry>>& list, const AudioInfo& audioInfo,
                                      RefuseEmpty refuseEmpty) {
    const AudioTaskSequenceHandle handle(filter);
    auto sequence = AudioSequenceFactory::CreateAudioSequence(handle);
    if (!sequence) return AudioTaskSequenceHandle::Null;
    const int32_t n = static_cast<int32_t>(list.size());
    if (n == 0 && refuseEmpty()) {
        sequence->ReleaseIfEmpty();  // unreachable without its handle
        return AudioTaskSequenceHandle::Null;
    }
    try {
        switch (filter->AudioPlayWay) {
            case AudioPlayWay::SequentialPlay: player.SequentialPlay(list, sequence, audioInfo, n - 1, 0); break;
            case AudioPlayWay::RandomPlay: {
                const int32_t i = MarletEngine::Random::Range(0, n);
                player.CreateAudio(AudioAt(list, i), sequence, audioInfo);
                break;
            }
            case AudioPlayWay::SyncPlay:
                for (size_t i = 0; i < list.size(); ++i) {
                    const auto entry = list[i];
                    player.CreateAudio(entry, sequence, audioInfo);
                }
                break;
            default: throw System::ArgumentOutOfRangeException("AudioPlayWay");
        }
    } catch (...) {
        sequence->ReleaseIfEmpty();  // the caller never gets the handle
        throw;
    }
    sequence->ReleaseIfEmpty();
    return handle;
}

// Plays list[index], then list[index + 1] once that one is recycled, up to `length`.
// With `HoldOnLoop` the player's follow-up is told whether the entry loops, and a
// looping entry holds the playlist where it is.
template <bool HoldOnLoop, class Player, class Entry>
void SequentialPlay(Player& player, const std::vector<std::shared_ptr<Entry>>& list,
                    const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                    int32_t length, int32_t index) {
    const auto entry = AudioAt(list, index);
    std::weak_ptr<Player> weakSelf = System::SharedFrom(&player);
    std::weak_ptr<AudioQueueSequence> weakSequence = audioQueueSequence;
    auto next = [weakSelf, list, weakSequence, audioInfo, length, index] {
        auto self = weakSelf.lock();
        auto sequence = weakSequence.lock();
        if (!self || !sequence) return;
        if (index + 1 <= length) self->SequentialPlay(list, sequence, audioInfo, length, index + 1);
    };
    if constexpr (HoldOnLoop) {
        player.CreateAudio(entry, audioQueueSequence, audioInfo, [next](bool isLoop) {
            if (isLoop) return;
            next();
        });
    } else {
        player.CreateAudio(entry, audioQueueSequence, audioInfo, next);
    }
}

}  // namespace Norq::Game::detail
