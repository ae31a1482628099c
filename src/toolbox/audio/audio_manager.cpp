/*
 * Picks the sound for a contact and runs it to its end. AudioManager finds the first matching
 * filter of a material, and the player for its type opens a sequence, creates the sources and
 * returns a handle. When a source is recycled, its callback takes it out of the sequence and may
 * start a replacement or the next playlist entry; a sequence left with neither unregisters and
 * returns to the pool. Handles are plain ids looked up in one shared map, so a call with a
 * finished handle does nothing. Callbacks can re-enter this code, hence the copied lists and the
 * order of steps.
 */
#include "toolbox/audio/audio_manager.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/core/format.h"
#include "platform/engine/random.h"
#include "toolbox/audio/audio_detail.h"
#include "toolbox/audio/physics_audio.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Game {

using detail::AudioAt;
using detail::RecycleStep;
using MarletEngine::Alive;

namespace {

constexpr const char* kTag = "Norq_Audio";

// Running sequences by handle id. The map keeps a sequence registered while the source callbacks
// hold it only weakly. It is allocated once and not freed, so no static destructor can remove it
// while others still use it.
std::unordered_map<int32_t, std::shared_ptr<AudioQueueSequence>>& Sequences() {
    static auto* map = new std::unordered_map<int32_t, std::shared_ptr<AudioQueueSequence>>;
    return *map;
}

struct ManagerState {
    std::vector<std::shared_ptr<AudioPlayBase>> players;  // by AudioType
    float globalVolume = 1.0f;
};
// Builds the players on first use and again after ResetForTests has cleared them. Their order must
// match the AudioType values, because Player() uses the type as the index.
ManagerState& State() {
    static auto* state = new ManagerState;
    if (state->players.empty()) {
        state->players = {std::make_shared<PlayBgm>(), std::make_shared<PlaySoundEffect>(),
                          std::make_shared<PlayPhysicsAudio>()};
    }
    return *state;
}

}  // namespace

// ---------------------------------------------------------------------------
// Handles

const AudioInfo AudioInfo::Null{};

// The last id given out. The constructor raises it before use, so the first handle made from a
// filter gets 2 and Null's id of 1 stays apart until the counter wraps.
int32_t AudioTaskSequenceHandle::key = 1;
const AudioTaskSequenceHandle AudioTaskSequenceHandle::Null = [] {
    AudioTaskSequenceHandle h;
    h.AudioType = ::Norq::Game::AudioType::SoundEffect;
    h.AudioPlayWay = ::Norq::Game::AudioPlayWay::RandomPlay;
    h.PlayNumber = -1;
    h.Id = 1;
    return h;
}();

// Each call uses up an id, even with a null filter; that case is told apart by PlayNumber -1, as
// in Null.
AudioTaskSequenceHandle::AudioTaskSequenceHandle(const std::shared_ptr<InteractionFilters>& filter) {
    if (filter) {
        AudioType = filter->AudioType;
        AudioPlayWay = filter->AudioPlayWay;
        PlayNumber = 0;
    } else {
        AudioType = ::Norq::Game::AudioType::SoundEffect;
        AudioPlayWay = ::Norq::Game::AudioPlayWay::RandomPlay;
        PlayNumber = -1;
    }
    // The sum is done unsigned because signed overflow is undefined; 2147483647 is followed by
    // -2147483648.
    key = static_cast<int32_t>(static_cast<uint32_t>(key) + 1u);  // wraps as C#'s int does
    Id = key;
}

// ---------------------------------------------------------------------------
// AudioQueueSequence

AudioQueueSequence::AudioQueueSequence() = default;
AudioQueueSequence::~AudioQueueSequence() = default;

// Moves the sources held at this moment, once. A caller tracking a moving object has to call again
// for each new position. Sources whose engine object is gone are skipped.
void AudioQueueSequence::SetTransform(MarletEngine::Vector3 targetTransform) {
    const auto sources = _audioSourceObjects;
    for (const auto& s : sources) {
        auto source = s->AudioSource();
        if (Alive(source)) source->GetTransform()->SetPosition(targetTransform);
    }
}

// Starts waiting or paused sources and leaves those already playing alone, so they don't restart.
// The copied list and the extra reference keep the loop valid if a callback changes the list or
// drops the sequence.
void AudioQueueSequence::Play(float time) {
    const auto self = System::SharedFrom(this);
    const auto sources = _audioSourceObjects;
    for (const auto& s : sources) {
        if (!(s->IsActive() && s->AudioState() == ::Norq::Game::AudioState::Play)) s->Play(time);
    }
}

void AudioQueueSequence::Mute() {
    const auto self = System::SharedFrom(this);
    const auto sources = _audioSourceObjects;
    for (const auto& s : sources) s->Mute();
}

void AudioQueueSequence::Pause() {
    const auto self = System::SharedFrom(this);
    const auto sources = _audioSourceObjects;
    for (const auto& s : sources) s->Pause();
}

// Both flags are set before any source is touched, because RecycleStep reads the stop flag and
// would otherwise start the next playlist entry or loop for a source stopped here.
void AudioQueueSequence::Stop() {
    const auto self = System::SharedFrom(this);
    isStopCurrent_ = true;
    isStopSequence_ = true;
    const auto sources = _audioSourceObjects;
    for (size_t i = sources.size(); i-- > 0;) {
        // Taken off the list before it is stopped. Removing the last one can already send the
        // sequence to the pool; the callback that Stop() may then raise finds nothing to remove
        // and sees the stop flag still set.
        RecycleAudio(sources[i]);
        sources[i]->Stop();
    }
}

// A source that is not in the list removes nothing, but the check for an empty sequence still
// runs.
void AudioQueueSequence::RecycleAudio(const std::shared_ptr<IAudioControl>& audioSource) {
    auto it = std::find(_audioSourceObjects.begin(), _audioSourceObjects.end(), audioSource);
    if (it != _audioSourceObjects.end()) _audioSourceObjects.erase(it);
    TryRecycle();
}

// Ends the sequence once it has no sources. The activity flag prevents a second return to the
// pool. The follow-up count covers the gap in which the old source is already out and its
// successor not yet added; without it a playlist would end after its first entry.
void AudioQueueSequence::TryRecycle() {
    if (!_audioSourceObjects.empty() || !_isActivity || followUps_ > 0) return;
    // The map may hold the last other reference, and erasing the entry would destroy this object
    // in the middle of the call.
    const auto self = System::SharedFrom(this);
    AudioSequenceFactory::RecycleAudioSequence(self);
    NorqLog::Info(kTag, System::Format("回收 audioQueue , {0}", AudioPool::Instance()->GetLength<AudioQueueSequence>()));
}

// Follow-ups can nest: with a count of 2 the inner end leaves 1 and TryRecycle does nothing, and
// the outer end brings it to 0 and may recycle.
void AudioQueueSequence::EndFollowUp() {
    if (followUps_ > 0) --followUps_;
    TryRecycle();
}

void AudioQueueSequence::CurrentPlayAudio(const std::shared_ptr<AudioSourceObject>& audioSource) {
    _audioSourceObjects.push_back(audioSource);
}

// The stop flag is cleared here and not in OnRecycle, so a late callback from a stopped source
// still finds it set while the sequence lies in the pool.
void AudioQueueSequence::OnFetch() {
    _isActivity = true;
    isStopSequence_ = false;
    followUps_ = 0;
}

void AudioQueueSequence::OnRecycle() {
    _isActivity = false;
    // The key may be reset only after the map entry is gone, since RecycleAudioSequence looks the
    // entry up by this id.
    key = AudioTaskSequenceHandle::Null;
    _audioSourceObjects.clear();
}

void AudioQueueSequence::OnDispose() {
    _audioSourceObjects.clear();
    // Gives the list's storage back too, whereas OnRecycle keeps the capacity for the next use.
    _audioSourceObjects.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// AudioSequenceFactory

std::shared_ptr<AudioQueueSequence> AudioSequenceFactory::CreateAudioSequence(const AudioTaskSequenceHandle& handle,
                                                                             const std::shared_ptr<SEAudioClips>&) {
    // An id that is already registered gives null, which the players turn into the Null handle;
    // the running sequence is left as it is.
    auto& map = Sequences();
    if (map.contains(handle.Id)) {
        NorqLog::Warning(kTag, "重复的任务");
        return nullptr;
    }
    auto sequence = AudioPool::Instance()->FetchObject<AudioQueueSequence>(nullptr);
    if (!sequence) sequence = std::make_shared<AudioQueueSequence>();
    sequence->key = handle;
    map[handle.Id] = sequence;
    return sequence;
}

// Null means the sequence has ended or was not registered; AudioManager's handle calls then do
// nothing.
std::shared_ptr<IAudioQueuePlayControl> AudioSequenceFactory::GetAudioSequence(const AudioTaskSequenceHandle& handle) {
    auto& map = Sequences();
    auto it = map.find(handle.Id);
    return it == map.end() ? nullptr : it->second;
}

void AudioSequenceFactory::RecycleAudioSequence(const std::shared_ptr<AudioQueueSequence>& audioQueueSequence) {
    // Own reference, as the argument could be the very map entry that is erased below.
    const auto sequence = audioQueueSequence;
    auto& map = Sequences();
    auto it = map.find(sequence->key.Id);
    // Compares the object as well as the id, so a sequence can't unregister another one that now
    // holds the same id.
    if (it != map.end() && it->second == sequence) map.erase(it);
    AudioPool::Instance()->RecycleObject<AudioQueueSequence>(sequence, nullptr);
}

size_t AudioSequenceFactory::RegisteredCount() { return Sequences().size(); }

// Drops the registrations without running the sequences' recycle step.
void AudioSequenceFactory::ResetForTests() { Sequences().clear(); }

// ---------------------------------------------------------------------------
// TransitionAudioInfo

TransitionAudioInfo::TransitionAudioInfo(std::shared_ptr<AudioSourceSoundEffectObject> audioSource,
                                         std::shared_ptr<::Norq::Game::InteractionFilters> interactionFilters,
                                         const BGMAudioClips& audioClips, ::Norq::Game::TimeTweenTag timeTweenTag)
    : AudioSourceObject(std::move(audioSource)),
      isSwitchTransition(audioClips.isSwitchTransition),
      isFadeOut(audioClips.isFadeOut),
      InteractionFilters(std::move(interactionFilters)),
      fadeOutDuration(audioClips.fadeOutDuration),
      fadeOutCurve(audioClips.fadeOutCurve),
      fadeInDuration(audioClips.fadeInDuration),
      fadeInCurve(audioClips.fadeInCurve),
      TimeTweenTag(timeTweenTag) {}

// ---------------------------------------------------------------------------
// AudioPlayBase

AudioPlayBase::AudioPlayBase() = default;
AudioPlayBase::~AudioPlayBase() = default;

// The stored value also scales the sources that RandomVolume configures later; the loop brings
// those already active up to date.
void AudioPlayBase::SetAudioVolume(float value) {
    audioVolume = value;
    const auto objects = ActiveAudioSourceObjects;
    for (const auto& o : objects) o->Volume(value);
}

// The player's own factor and the global one are kept apart, so either can change without losing
// the other: own 0.8 and global 0.5 give 0.4, whichever was set last.
void AudioPlayBase::SetVolume(float volume) {
    selfVomule = volume;
    SetAudioVolume(globalVomule * volume);
}

void AudioPlayBase::SetGlobalAudioVolume(float volume) {
    globalVomule = volume;
    SetAudioVolume(selfVomule * volume);
}

// Draws volume, pitch and clip anew for each source. An entry without clips ends in AudioAt's
// out-of-range error.
AudioPlayConfig AudioPlayBase::RandomVolume(const IAudioClipsInfoBase& seAudioClips, bool isLoop, bool is3DAudio) const {
    const MarletEngine::Vector2 volumeRange = seAudioClips.VolumeRandomnessMinMAX();
    const float v = MarletEngine::Random::Range(volumeRange.x, volumeRange.y);
    const MarletEngine::Vector2 pitchRange = seAudioClips.PitchRandomnessMinMAX();
    const float p = MarletEngine::Random::Range(pitchRange.x, pitchRange.y);
    const auto& clips = seAudioClips.AudioSelectionList();
    const int32_t i = MarletEngine::Random::Range(0, static_cast<int32_t>(clips.size()));
    const auto& clip = AudioAt(clips, i);
    // Passes on both the drawn volume and the scaled one: a draw of 0.8 at an audioVolume of 0.5
    // gives 0.8 and 0.4.
    return AudioPlayConfig(v, v * audioVolume, p, isLoop, clip, seAudioClips.AudioSourceTemplate(), is3DAudio);
}

// Runs from a source's OnPlay: sets the fade-in and schedules the recycling at the clip's end. A
// source that loops by itself gets no such timer, so it plays until something stops it, and the
// Null tag says so.
TimeTweenTag AudioPlayBase::StartPlayback(SEAudioClips& entry,
                                          const std::shared_ptr<AudioSourceSoundEffectObject>& source) {
    if (entry.isFadeIn) source->SetFadeIn(entry.fadeInDuration, entry.fadeInCurve);
    if (entry.isLoop && entry.isLoopSelfOrRandomReselect) return TimeTweenTag::Null;  // loops by itself
    const auto audio = source->AudioSource();
    if (!audio || !audio->Clip()) throw System::NullReferenceException();
    const float length = audio->Clip()->Length();
    // When the clip is shorter than both fades together, the fade-out becomes half the clip: 3 s
    // with fades of 2 s and 2 s gives 1.5 s.
    if (length < entry.fadeOutDuration + entry.fadeInDuration) entry.fadeOutDuration = length * 0.5f;
    return AudioSourceObjectFactory::Inst()->CompleteAutoRecycle(source, entry.isFadeOut ? entry.fadeOutDuration : 0.0f,
                                                                entry.fadeOutCurve);
}

// ---------------------------------------------------------------------------
// PlaySoundEffect

PlaySoundEffect::PlaySoundEffect() = default;
PlaySoundEffect::~PlaySoundEffect() = default;

// The filter must not be null. One with no entries is logged and gives the Null handle, with no
// source created.
AudioTaskSequenceHandle PlaySoundEffect::PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                                         const AudioInfo& audioInfo) {
    const auto filter = interaction;
    return detail::PlayAudioTask(*this, filter, filter->SeAudioClipseList, audioInfo, [&] {
        NorqLog::Error(kTag, "SeAudioClipse Length is 0 ; Name = " + filter->Name);
        return true;
    });
}

void PlaySoundEffect::SequentialPlay(const std::vector<std::shared_ptr<SEAudioClips>>& list,
                                     const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                                     const AudioInfo& audioInfo, int32_t length, int32_t index) {
    // `true` makes a looping entry hold the playlist, so the entries after it are not reached
    // while it loops.
    detail::SequentialPlay<true>(*this, list, audioQueueSequence, audioInfo, length, index);
}

void PlaySoundEffect::CreateAudio(const std::shared_ptr<SEAudioClips>& audioClips,
                                  const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                                  const AudioInfo& audioInfo, System::Action<bool> orRandom) {
    // A follow-up or a later sync entry can arrive after the sequence was stopped; it must add no
    // new source.
    if (audioQueueSequence->IsStopSequence()) return;
    const auto entry = audioClips;
    // Only a loop on the same clip is left to the source. A loop by reselection plays each clip
    // once and is renewed in the recycle callback.
    const bool loop = entry->isLoop && entry->isLoopSelfOrRandomReselect;
    const AudioPlayConfig config = RandomVolume(*entry, loop, audioInfo.Is3dAudio);
    auto source = AudioSourceObjectFactory::Inst()->CreateSoundEffect(config, entry->audioSourceTemplate);
    // Joins the sequence before it can play, so that a recycle at any later point finds it in the
    // list.
    audioQueueSequence->CurrentPlayAudio(source);
    source->SetPosition(audioInfo.Position);
    std::weak_ptr<PlaySoundEffect> weakSelf = System::SharedFrom(this);
    // Weak, because the sequence holds the source and the source holds this callback; a strong
    // reference would tie them into a cycle.
    std::weak_ptr<AudioQueueSequence> weakSequence = audioQueueSequence;
    source->OnAudioRecycleComplete = [weakSelf, entry, weakSequence, audioInfo,
                                      orRandom](const std::shared_ptr<AudioSourceObjectBase>& recycled) {
        auto self = weakSelf.lock();
        auto sequence = weakSequence.lock();
        if (!self || !sequence) return;
        RecycleStep(sequence, recycled, [&] {
            // A loop by reselection: a new source with a newly drawn clip takes over.
            if (entry->isLoop && !entry->isLoopSelfOrRandomReselect) self->CreateAudio(entry, sequence, audioInfo);
            // Told of both kinds of loop, so a playlist does not move on while a reselected clip
            // is taking over.
            if (orRandom) orRandom(entry->isLoop);
        });
    };
    source->OnPlay = [entry](const std::shared_ptr<AudioSourceObjectBase>& played) {
        StartPlayback(*entry, std::dynamic_pointer_cast<AudioSourceSoundEffectObject>(played));
    };
    // Without auto-play the source waits in the sequence until AudioManager::Play is called with
    // the handle.
    if (entry->isAutoPlay) source->Play(entry->delayPlayTime);
}

// ---------------------------------------------------------------------------
// PlayBgm

PlayBgm::PlayBgm() = default;
PlayBgm::~PlayBgm() = default;

// Follows the same steps as detail::PlayAudioTask, but passes the index and filter along, which
// CreateAudio needs to tell joining sync entries from a replacement. With an empty list the
// sequential and random ways raise AudioAt's out-of-range error, while sync starts nothing.
AudioTaskSequenceHandle PlayBgm::PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                                 const AudioInfo& audioInfo) {
    const auto filter = interaction;
    const AudioTaskSequenceHandle handle(filter);
    auto sequence = AudioSequenceFactory::CreateAudioSequence(handle);
    if (!sequence) return AudioTaskSequenceHandle::Null;
    const int32_t n = static_cast<int32_t>(filter->BGMAudioClipseList.size());
    try {
        switch (filter->AudioPlayWay) {
            case AudioPlayWay::SequentialPlay:
                SequentialPlay(filter->BGMAudioClipseList, filter, sequence, audioInfo, n - 1, 0);
                break;
            case AudioPlayWay::RandomPlay: CreateAudio(MarletEngine::Random::Range(0, n), sequence, audioInfo, filter); break;
            case AudioPlayWay::SyncPlay:
                for (size_t i = 0; i < filter->BGMAudioClipseList.size(); ++i) {
                    CreateAudio(static_cast<int32_t>(i), sequence, audioInfo, filter);
                }
                break;
            default: throw System::ArgumentOutOfRangeException("AudioPlayWay");
        }
    } catch (...) {
        sequence->ReleaseIfEmpty();  // the caller never gets the handle
        throw;
    }
    // A request that started no source (no clip for the contact, an empty sync list) ends
    // here, rather than staying registered for good.
    sequence->ReleaseIfEmpty();
    // If no source was started, this handle's sequence has already ended and later calls with it
    // do nothing.
    return handle;
}

// `length` is the last index, not the count. Three entries give 2: indices 0, 1 and 2 play in
// turn, then 3 <= 2 fails, nothing new is created and the sequence ends.
void PlayBgm::SequentialPlay(const std::vector<std::shared_ptr<BGMAudioClips>>& list,
                             const std::shared_ptr<InteractionFilters>& interactionFilters,
                             const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                             int32_t length, int32_t index) {
    std::weak_ptr<PlayBgm> weakSelf = System::SharedFrom(this);
    std::weak_ptr<AudioQueueSequence> weakSequence = audioQueueSequence;
    CreateAudio(index, audioQueueSequence, audioInfo, interactionFilters,
                [weakSelf, list, interactionFilters, weakSequence, audioInfo, length, index](bool isLoop) {
                    if (isLoop) return;
                    auto self = weakSelf.lock();
                    auto sequence = weakSequence.lock();
                    if (!self || !sequence) return;
                    if (index + 1 <= length)
                        self->SequentialPlay(list, interactionFilters, sequence, audioInfo, length, index + 1);
                });
}

// Starts one music entry, first clearing what plays now unless the entry joins it. In a sync
// filter of three, entry 0 replaces the old music, and 1 and 2 join once 0 is playing.
void PlayBgm::CreateAudio(int32_t index, const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                          const AudioInfo& audioInfo, const std::shared_ptr<InteractionFilters>& interaction,
                          System::Action<bool> orRandom) {
    const auto self = System::SharedFrom(this);
    const auto filter = interaction;
    const auto sequence = audioQueueSequence;
    if (!_audioSourceObjects.empty()) {
        const TransitionAudioInfo& first = _audioSourceObjects.front();
        // The later entries of a playing sync filter join it; anything else replaces it.
        const bool joins =
            filter->AudioPlayWay == AudioPlayWay::SyncPlay && first.InteractionFilters == filter && index != 0;
        // Passing this sequence as the one to keep stops its old sources without flagging it as
        // stopped; otherwise the next check would refuse the new entry.
        if (!joins) StopAllBGMAudio(sequence);
    }
    if (sequence->IsStopSequence()) return;
    const auto entry = AudioAt(filter->BGMAudioClipseList, index);
    const bool loop = entry->isLoop && entry->isLoopSelfOrRandomReselect;
    const AudioPlayConfig config = RandomVolume(*entry, loop, audioInfo.Is3dAudio);
    // Checked before a source is created, so a missing clip leaves nothing to undo.
    if (!config.AudioClip) throw System::NullReferenceException();
    NorqLog::Debug("BGM", config.AudioClip->Name());
    auto source = AudioSourceObjectFactory::Inst()->CreateSoundEffect(config, entry->audioSourceTemplate);
    // Lets volume changes reach the source until Forget removes it.
    ActiveAudioSourceObjects.push_back(source);
    sequence->CurrentPlayAudio(source);
    source->SetPosition(audioInfo.Position);
    source->SetIsChangeSceneStopAudio(entry->isChangeSceneAutoStop);
    std::weak_ptr<PlayBgm> weakSelf = self;
    std::weak_ptr<AudioQueueSequence> weakSequence = sequence;
    source->OnAudioRecycleComplete = [weakSelf, entry, index, weakSequence, audioInfo, filter,
                                      orRandom](const std::shared_ptr<AudioSourceObjectBase>& recycled) {
        auto player = weakSelf.lock();
        if (!player) return;
        // Must come before the follow-up: a replacement created there looks at the queue and would
        // otherwise take the finished source for music still playing. It also runs when the
        // sequence is already gone.
        player->Forget(recycled.get());
        auto owner = weakSequence.lock();
        if (!owner) return;
        RecycleStep(owner, recycled, [&] {
            if (entry->isLoop && !entry->isLoopSelfOrRandomReselect) player->CreateAudio(index, owner, audioInfo, filter);
            if (orRandom) orRandom(entry->isLoop);
        });
    };
    // The record is made on play, not on creation, so a source still waiting to start does not
    // count as current music.
    source->OnPlay = [weakSelf, entry, filter, weakSequence](const std::shared_ptr<AudioSourceObjectBase>& played) {
        auto music = std::dynamic_pointer_cast<AudioSourceSoundEffectObject>(played);
        // Comes before the record is built, because it may shorten the entry's fade-out, which the
        // record copies.
        const TimeTweenTag tag = StartPlayback(*entry, music);
        auto player = weakSelf.lock();
        if (!player) return;
        TransitionAudioInfo record(music, filter, *entry, tag);
        record.sequence = weakSequence;
        // Rising numbers let StopAllBGMAudio tell records queued before it began from those added
        // while it runs.
        record.serial = player->nextSerial_++;
        player->_audioSourceObjects.push_back(std::move(record));
    };
    if (entry->isAutoPlay) source->Play(entry->delayPlayTime);
}

// Stops or fades out the music queued at the time of the call. With serials 4 and 5 queued the
// limit is 5, so a record 6 added by a callback meanwhile is left playing.
void PlayBgm::StopAllBGMAudio(const std::shared_ptr<AudioQueueSequence>& keep) {
    // back() on an empty queue is undefined.
    if (_audioSourceObjects.empty()) return;
    const auto self = System::SharedFrom(this);
    // The records queued now. A record whose source is recycled meanwhile has left the
    // queue (its object may already play another sound); records added meanwhile stay.
    const uint64_t last = _audioSourceObjects.back().serial;
    while (!_audioSourceObjects.empty() && _audioSourceObjects.front().serial <= last) {
        // Taken out before its source is stopped, since the recycle callback calls Forget, which
        // edits this same queue.
        TransitionAudioInfo record = std::move(_audioSourceObjects.front());
        _audioSourceObjects.pop_front();
        if (auto sequence = record.sequence.lock(); sequence && sequence != keep) {
            // Flagged before the source stops, or its recycling would start the old playlist's
            // next entry over the new music.
            sequence->SetIsStopCurrent(true);
            sequence->SetIsStopSequence(true);
        }
        // A fade needs the switch option, the fade-out option and a positive duration together;
        // otherwise the source is cut at once.
        if (record.isSwitchTransition && record.isFadeOut && record.fadeOutDuration > 0.0f) {
            record.AudioSourceObject->SetFadeOut(record.fadeOutDuration, record.fadeOutCurve);
        } else {
            record.AudioSourceObject->Stop();
        }
        // Cancels the end-of-clip timer set in StartPlayback, whose work is taken over by the stop
        // or fade above.
        AudioTimer::Instance()->Stop(record.TimeTweenTag);
    }
}

// Compares addresses only and does not use the object. A source in neither list changes nothing.
void PlayBgm::Forget(const AudioSourceObjectBase* source) {
    std::erase_if(_audioSourceObjects,
                  [&](const TransitionAudioInfo& r) { return r.AudioSourceObject.get() == source; });
    std::erase_if(ActiveAudioSourceObjects,
                  [&](const std::shared_ptr<AudioSourceObjectBase>& o) { return o.get() == source; });
}

// ---------------------------------------------------------------------------
// AudioManager

AudioTaskSequenceHandle AudioManager::PlayAudio(const std::shared_ptr<AudioMaterial>& self, int32_t targetAudioTag,
                                                const AudioInfo& audioInfo) {
    // This tag returns before the material is looked at, so here even a null material raises no
    // error.
    if (targetAudioTag == 33) return AudioTaskSequenceHandle::Null;
    if (!self) throw System::NullReferenceException();
    const auto material = self;
    // The order of the list matters: the first filter that passes both tests plays, and later ones
    // are not tried.
    for (size_t i = 0; i < material->interactionFilterList.size(); ++i) {
        const std::shared_ptr<InteractionFilters> filter = material->interactionFilterList[i];
        if (!filter) throw System::NullReferenceException();
        const int32_t excluded = targetAudioTag & filter->ExcludeTags;
        // Exact needs every excluded bit in the target, loose needs one. Target 6 with ExcludeTags
        // 3 leaves 2: the loose test skips the filter, the exact one (2 against 3) does not.
        if (filter->ExcludeTagsExact ? excluded == filter->ExcludeTags : excluded > 0) continue;
        const int32_t included = targetAudioTag & filter->IncludeTags;
        // The same two tests for inclusion: target 6 with IncludeTags 12 leaves 4, which passes
        // the loose test but not the exact one.
        if (filter->IncludeTagsExact ? included == filter->IncludeTags : included >= 1)
            return Player(filter->AudioType)->PlayerAudioTask(filter, audioInfo);
    }
    // No filter matched, so no sequence was opened.
    return AudioTaskSequenceHandle();
}

void AudioManager::Stop(const AudioTaskSequenceHandle& test) {
    if (auto sequence = AudioSequenceFactory::GetAudioSequence(test)) sequence->Stop();
}

void AudioManager::Play(const AudioTaskSequenceHandle& test) {
    // The zero replaces the entry's own delay, which CreateAudio uses only for auto-play.
    if (auto sequence = AudioSequenceFactory::GetAudioSequence(test)) sequence->Play(0.0f);
}

// Sets the position once and does not keep following.
void AudioManager::FollowSceneObject(const AudioTaskSequenceHandle& ids, MarletEngine::Vector3 position) {
    if (auto sequence = AudioSequenceFactory::GetAudioSequence(ids)) sequence->SetTransform(position);
}

// A type without a player, such as index 3 with three players, raises the index error. The sign is
// tested first because a negative value would turn into a huge size_t.
const std::shared_ptr<AudioPlayBase>& AudioManager::Player(::Norq::Game::AudioType type) {
    const auto& players = State().players;
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || static_cast<size_t>(index) >= players.size()) throw System::IndexOutOfRangeException();
    return players[static_cast<size_t>(index)];
}

void AudioManager::SetVolume(::Norq::Game::AudioType soundEffect, float seVolume) {
    const auto player = Player(soundEffect);
    player->SetVolume(seVolume);
}

void AudioManager::SetGlobalVolume(float volume) {
    auto& state = State();
    state.globalVolume = volume;
    // A copy, so the loop does not depend on the shared list staying unchanged.
    const auto players = state.players;
    for (const auto& p : players) p->SetGlobalAudioVolume(volume);
}

float AudioManager::GlobalVolume() { return State().globalVolume; }

void AudioManager::ResetForTests() {
    auto& state = State();
    state.players.clear();
    state.globalVolume = 1.0f;
    AudioSequenceFactory::ResetForTests();
    // Back to the starting value, so the next handle made from a filter gets id 2 again.
    AudioTaskSequenceHandle::key = 1;
    AudioSourceObjectFactory::ResetForTests();
    AudioPool::ResetForTests();
    AudioTimer::ResetForTests();
}

}  // namespace Norq::Game

NORQ_TYPE(Norq::Game::AudioQueueSequence) {
    b.Interfaces<Norq::Game::IAudioQueuePlayControl, Norq::Game::IPoolObjectDispose>().Ctor<>();
}
NORQ_TYPE(Norq::Game::AudioPlayBase) { (void)b; }
NORQ_TYPE(Norq::Game::PlaySoundEffect) { b.Base<Norq::Game::AudioPlayBase>(); }
NORQ_TYPE(Norq::Game::PlayBgm) { b.Base<Norq::Game::AudioPlayBase>(); }
