#pragma once
// The clip tables scene designers set up: an audio material holds an ordered list of
// interaction filters (the tags each reacts to, the player that plays it, its
// entries); an entry holds the clips to draw from, the volume and pitch ranges, the
// template audio source and the loop, auto-play and fade settings; the tag table names
// the 31 tag bits. Materials, physics entries and tag tables are data assets; filters
// and sound entries are records inside them. The system reads the tables and writes
// only an entry's fade-out duration (shortened for short clips) and a material's type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/animation_curve.h"
#include "toolbox/audio/audio_types.h"

namespace Norq::Game {

class SEAudioClips : public IAudioClipsInfoBase {
    NORQ_OBJECT(SEAudioClips)
public:
    SEAudioClips();
    ~SEAudioClips() override;

    MarletEngine::Vector2 pitchRandomnessMinMAX{1.0f, 1.0f};
    MarletEngine::Vector2 volumeRandomnessMinMAX{1.0f, 1.0f};
    std::vector<std::shared_ptr<MarletEngine::AudioClip>> audioSelectionList;
    // Empty: the default template.
    std::shared_ptr<MarletEngine::AudioSource> audioSourceTemplate;
    std::shared_ptr<MarletEngine::AnimationCurve> AudioCurve;  // not read
    bool isInfluenced = false;                                 // not read
    int32_t influencedWeight = 1;                              // not read
    float delayPlayTime = 0.0f;
    bool isLoop = false;
    // When looping: true, the source loops its clip; false, a new clip is drawn each time one ends.
    bool isLoopSelfOrRandomReselect = true;
    bool isAutoPlay = true;
    bool isFadeIn = false;
    float fadeInDuration = 1.0f;
    std::shared_ptr<MarletEngine::AnimationCurve> fadeInCurve;
    bool isFadeOut = false;
    float fadeOutDuration = 1.0f;
    std::shared_ptr<MarletEngine::AnimationCurve> fadeOutCurve;
    std::shared_ptr<MarletEngine::AnimationCurve> volumeScaleCurve;  // not read

    MarletEngine::Vector2 PitchRandomnessMinMAX() const override { return pitchRandomnessMinMAX; }
    MarletEngine::Vector2 VolumeRandomnessMinMAX() const override { return volumeRandomnessMinMAX; }
    const std::vector<std::shared_ptr<MarletEngine::AudioClip>>& AudioSelectionList() const override {
        return audioSelectionList;
    }
    std::shared_ptr<MarletEngine::AudioSource> AudioSourceTemplate() const override { return audioSourceTemplate; }
};

class BGMAudioClips : public SEAudioClips {
    NORQ_OBJECT(BGMAudioClips)
public:
    BGMAudioClips();
    ~BGMAudioClips() override;

    // The source stops when the scene it is bound to unloads.
    bool isChangeSceneAutoStop = false;
    // Fade out on a switch (with isFadeOut).
    bool isSwitchTransition = false;
};

// A physics entry (a data asset).
class InteractionBase : public MarletEngine::Object, public IAudioClipsInfoBase {
    NORQ_OBJECT(InteractionBase)
public:
    InteractionBase();
    ~InteractionBase() override;

    std::shared_ptr<MarletEngine::AudioSource> audioSourceTemplate;
    MarletEngine::Vector2 pitchRandomnessMinMAX{1.0f, 1.0f};
    MarletEngine::Vector2 volumeRandomnessMinMAX{1.0f, 1.0f};
    // Contact-speed range of Velocity selection.
    MarletEngine::Vector2 velocityRangeMinMax{0.0f, 10.0f};
    std::shared_ptr<MarletEngine::AudioClip> slideAudio;
    std::shared_ptr<MarletEngine::AudioClip> rollAudio;
    float collisionNormalInfluence = 1.0f;        // not read
    float slideVelocityPitchModifier = 0.025f;    // not read
    AudioSelectionMode audioSelectionMode = AudioSelectionMode::Random;
    // From the softest to the hardest, for Velocity selection.
    std::vector<std::shared_ptr<MarletEngine::AudioClip>> audioSelectionList;
    bool scaleVolumeWithVelocity = true;
    std::shared_ptr<MarletEngine::AnimationCurve> volumeScaleCurve;

    MarletEngine::Vector2 PitchRandomnessMinMAX() const override { return pitchRandomnessMinMAX; }
    MarletEngine::Vector2 VolumeRandomnessMinMAX() const override { return volumeRandomnessMinMAX; }
    const std::vector<std::shared_ptr<MarletEngine::AudioClip>>& AudioSelectionList() const override {
        return audioSelectionList;
    }
    std::shared_ptr<MarletEngine::AudioSource> AudioSourceTemplate() const override { return audioSourceTemplate; }
};

class InteractionFilters : public virtual System::Object {
    NORQ_OBJECT(InteractionFilters)
public:
    InteractionFilters();
    InteractionFilters(::Norq::Game::AudioType audioType, std::string name, int32_t includeTags, int32_t excludeTags);
    ~InteractionFilters() override;

    std::string Name;
    int32_t IncludeTags = 0;
    // All include bits must be present (else any).
    bool IncludeTagsExact = false;
    int32_t ExcludeTags = 0;
    // Ruled out only when all exclude bits are present (else any).
    bool ExcludeTagsExact = false;
    ::Norq::Game::AudioType AudioType = ::Norq::Game::AudioType::BGM;
    ::Norq::Game::AudioPlayWay AudioPlayWay = ::Norq::Game::AudioPlayWay::RandomPlay;
    std::vector<std::shared_ptr<InteractionBase>> InteractionBaseList;
    std::vector<std::shared_ptr<SEAudioClips>> SeAudioClipseList;
    std::vector<std::shared_ptr<BGMAudioClips>> BGMAudioClipseList;
};

// Names the tag bits: tags[i] names bit i.
class AudioTypeTag : public MarletEngine::Object {
    NORQ_OBJECT(AudioTypeTag)
public:
    AudioTypeTag();
    ~AudioTypeTag() override;
    std::vector<std::string> tags = std::vector<std::string>(31);
};

class AudioMaterial : public MarletEngine::Object {
    NORQ_OBJECT(AudioMaterial)
public:
    AudioMaterial();
    ~AudioMaterial() override;

    // Setting another type empties the filters first; the same type changes nothing.
    ::Norq::Game::AudioType AudioType() const { return audioType; }
    void SetAudioType(::Norq::Game::AudioType value);

    std::shared_ptr<AudioTypeTag> typeTag;
    // What another object's sound is filtered by when it touches this material.
    int32_t materialTags = 0;
    // Tested in list order.
    std::vector<std::shared_ptr<InteractionFilters>> interactionFilterList;
    // Used when the touched object offers no material.
    int32_t fallbackTags = 0;

private:
    ::Norq::Game::AudioType audioType = ::Norq::Game::AudioType::PhysicsSoundEffect;
};

class AudioTypeTagExtension {
public:
    // The mask of the named tags; names not in the table are skipped. No array:
    // argument-null for "layerNames".
    static int32_t GetTag(const std::shared_ptr<AudioTypeTag>& audioTypeTag,
                          const std::optional<std::vector<std::string>>& layerNames);
    // The first index of the name, -1 for an empty or unknown one.
    static int32_t NameToTagIndex(const std::shared_ptr<AudioTypeTag>& audioTypeTag, const std::string& name);
    // The name at an index (index-out-of-range outside the table); an empty name is
    // returned with the warning "Not Find Tag!".
    static std::string TagToName(const std::shared_ptr<AudioTypeTag>& audioTypeTag, int32_t tag);
    // One bit: an unknown or empty name gives bit 31.
    static int32_t NameToTag(const std::shared_ptr<AudioTypeTag>& audioTypeTag, const std::string& name);
    static void MyStruct() {}
};

}  // namespace Norq::Game
