/*
 * Gives the audio tables their starting values, converts between tag names, table indices and bit
 * masks, and registers the tables' types and fields under string names. Names are turned into
 * indices by one lookup, from which the mask functions take a bit; the reverse conversion starts
 * from an index, not from a mask. The tag functions keep no state of their own and raise a
 * null-reference exception when they have to read a table that is empty.
 */
#include "toolbox/audio/audio_tables.h"

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "toolbox/log/norq_log.h"

namespace Norq::Game {

using MarletEngine::AnimationCurve;

// Linear takes a start time and value, then an end time and value, so the fade-in rises from 0 to
// 1 and the fade-out falls from 1 to 0. A quarter of the way through, the default fade-out level
// is 0.75.
SEAudioClips::SEAudioClips()
    : fadeInCurve(AnimationCurve::Linear(0, 0, 1, 1)),
      fadeOutCurve(AnimationCurve::Linear(0, 1, 1, 0)),
      volumeScaleCurve(AnimationCurve::Linear(0, 0, 1, 1)) {}
SEAudioClips::~SEAudioClips() = default;

// The base constructor still runs, so music entries start with the same linear fade curves as
// sound effects.
BGMAudioClips::BGMAudioClips() = default;
BGMAudioClips::~BGMAudioClips() = default;

InteractionBase::InteractionBase() : volumeScaleCurve(AnimationCurve::Linear(0, 0, 1, 1)) {}
InteractionBase::~InteractionBase() = default;

InteractionFilters::InteractionFilters() = default;
// Both exact flags stay false and the play way stays RandomPlay, so a filter built this way
// matches on any shared include bit until the caller changes it. The parameter type is fully
// qualified because the member AudioType hides the enumeration inside the class.
InteractionFilters::InteractionFilters(::Norq::Game::AudioType audioType, std::string name, int32_t includeTags,
                                       int32_t excludeTags)
    : Name(std::move(name)), IncludeTags(includeTags), ExcludeTags(excludeTags), AudioType(audioType) {}
InteractionFilters::~InteractionFilters() = default;

AudioTypeTag::AudioTypeTag() = default;
AudioTypeTag::~AudioTypeTag() = default;

AudioMaterial::AudioMaterial() = default;
AudioMaterial::~AudioMaterial() = default;

void AudioMaterial::SetAudioType(::Norq::Game::AudioType value) {
    // Returning early matters: assigning the current type again must not cost the material its
    // filters.
    if (value == audioType) return;
    interactionFilterList.clear();
    audioType = value;
}

namespace {
// Turns an empty pointer into an exception before it is dereferenced. The reference is valid only
// as long as the caller's pointer keeps the table alive.
const AudioTypeTag& Table(const std::shared_ptr<AudioTypeTag>& t) {
    if (!t) throw System::NullReferenceException();
    return *t;
}
}  // namespace

int32_t AudioTypeTagExtension::NameToTagIndex(const std::shared_ptr<AudioTypeTag>& audioTypeTag,
                                              const std::string& name) {
    const AudioTypeTag& table = Table(audioTypeTag);
    // Unused slots are empty strings, so without this test an empty name would match the first
    // unused slot. The table is checked first, so a null table throws even for an empty name.
    if (name.empty()) return -1;
    for (size_t i = 0; i < table.tags.size(); ++i) {
        // With duplicate names the lowest index wins, so a later slot of the same name can't be
        // reached by name.
        if (table.tags[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t AudioTypeTagExtension::GetTag(const std::shared_ptr<AudioTypeTag>& audioTypeTag,
                                      const std::optional<std::vector<std::string>>& layerNames) {
    // Tested before the table is touched; an array that is present but empty gives 0 without
    // looking at the table at all.
    if (!layerNames) throw System::ArgumentNullException("layerNames");
    uint32_t mask = 0;
    for (const std::string& name : *layerNames) {
        const int32_t index = NameToTagIndex(audioTypeTag, name);
        // Names at indices 2 and 5 give 4 | 32 = 36, and repeating a name changes nothing. The -1
        // test is needed because -1 & 31 is 31, which would set the top bit for an unknown name.
        // The & 31 also keeps the shift below the width of the mask.
        if (index != -1) mask |= 1u << (static_cast<uint32_t>(index) & 31u);
    }
    return static_cast<int32_t>(mask);
}

std::string AudioTypeTagExtension::TagToName(const std::shared_ptr<AudioTypeTag>& audioTypeTag, int32_t tag) {
    const AudioTypeTag& table = Table(audioTypeTag);
    // The negative test comes first because the cast to size_t would turn -1 into a huge value.
    // The argument is a position: 4 reads tags[4], not the name of the bit whose mask is 4.
    if (tag < 0 || static_cast<size_t>(tag) >= table.tags.size()) throw System::IndexOutOfRangeException();
    const std::string& name = table.tags[static_cast<size_t>(tag)];
    if (name.empty()) NorqLog::Warning("Norq_Audio", "Not Find Tag!");
    return name;
}

int32_t AudioTypeTagExtension::NameToTag(const std::shared_ptr<AudioTypeTag>& audioTypeTag, const std::string& name) {
    const int32_t index = NameToTagIndex(audioTypeTag, name);
    // Unlike GetTag, a failed lookup is not skipped: -1 & 31 is 31, so the result is the sign bit,
    // -2147483648 as an int32_t. Callers can't test for failure with 0 or -1.
    return static_cast<int32_t>(1u << (static_cast<uint32_t>(index) & 31u));
}

}  // namespace Norq::Game

using namespace Norq::Game;

NORQ_TYPE(Norq::Game::SEAudioClips) { b.Interfaces<IAudioClipsInfoBase>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::SEAudioClips) {
    using E = SEAudioClips;
    // The strings are written separately from the members, so renaming a member leaves its
    // registered name as it was, and a new member is not registered until it gets an entry here.
    f.Field("pitchRandomnessMinMAX", &E::pitchRandomnessMinMAX)
        .Field("volumeRandomnessMinMAX", &E::volumeRandomnessMinMAX)
        .Field("audioSelectionList", &E::audioSelectionList)
        .Field("audioSourceTemplate", &E::audioSourceTemplate)
        .Field("AudioCurve", &E::AudioCurve)
        .Field("isInfluenced", &E::isInfluenced)
        .Field("influencedWeight", &E::influencedWeight)
        .Field("delayPlayTime", &E::delayPlayTime)
        .Field("isLoop", &E::isLoop)
        .Field("isLoopSelfOrRandomReselect", &E::isLoopSelfOrRandomReselect)
        .Field("isAutoPlay", &E::isAutoPlay)
        .Field("isFadeIn", &E::isFadeIn)
        .Field("fadeInDuration", &E::fadeInDuration)
        .Field("fadeInCurve", &E::fadeInCurve)
        .Field("isFadeOut", &E::isFadeOut)
        .Field("fadeOutDuration", &E::fadeOutDuration)
        .Field("fadeOutCurve", &E::fadeOutCurve)
        .Field("volumeScaleCurve", &E::volumeScaleCurve);
}
NORQ_TYPE(Norq::Game::BGMAudioClips) { b.Base<SEAudioClips>().Ctor<>(); }
// Only the two added fields are listed; the inherited ones are registered with SEAudioClips, which
// the type entry names as its base.
NORQ_FIELDS(Norq::Game::BGMAudioClips) {
    f.Field("isChangeSceneAutoStop", &BGMAudioClips::isChangeSceneAutoStop)
        .Field("isSwitchTransition", &BGMAudioClips::isSwitchTransition);
}
// Has the engine's Object as its base because a physics entry is an asset of its own, while
// SEAudioClips is a record held inside a filter.
NORQ_TYPE(Norq::Game::InteractionBase) {
    b.Base<MarletEngine::Object>().Interfaces<IAudioClipsInfoBase>().Ctor<>();
}
NORQ_FIELDS(Norq::Game::InteractionBase) {
    using E = InteractionBase;
    f.Field("audioSourceTemplate", &E::audioSourceTemplate)
        .Field("pitchRandomnessMinMAX", &E::pitchRandomnessMinMAX)
        .Field("volumeRandomnessMinMAX", &E::volumeRandomnessMinMAX)
        .Field("velocityRangeMinMax", &E::velocityRangeMinMax)
        .Field("slideAudio", &E::slideAudio)
        .Field("rollAudio", &E::rollAudio)
        .Field("collisionNormalInfluence", &E::collisionNormalInfluence)
        .Field("slideVelocityPitchModifier", &E::slideVelocityPitchModifier)
        .Field("audioSelectionMode", &E::audioSelectionMode)
        .Field("audioSelectionList", &E::audioSelectionList)
        .Field("scaleVolumeWithVelocity", &E::scaleVolumeWithVelocity)
        .Field("volumeScaleCurve", &E::volumeScaleCurve);
}
NORQ_TYPE(Norq::Game::InteractionFilters) { b.Ctor<>(); }
NORQ_FIELDS(Norq::Game::InteractionFilters) {
    using F = InteractionFilters;
    f.Field("Name", &F::Name)
        .Field("IncludeTags", &F::IncludeTags)
        .Field("IncludeTagsExact", &F::IncludeTagsExact)
        .Field("ExcludeTags", &F::ExcludeTags)
        .Field("ExcludeTagsExact", &F::ExcludeTagsExact)
        .Field("AudioType", &F::AudioType)
        .Field("AudioPlayWay", &F::AudioPlayWay)
        .Field("InteractionBaseList", &F::InteractionBaseList)
        .Field("SeAudioClipseList", &F::SeAudioClipseList)
        .Field("BGMAudioClipseList", &F::BGMAudioClipseList);
}
NORQ_TYPE(Norq::Game::AudioTypeTag) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::AudioTypeTag) { f.Field("tags", &AudioTypeTag::tags); }
NORQ_TYPE(Norq::Game::AudioMaterial) { b.Base<MarletEngine::Object>().Ctor<>(); }
// The registered names matter for loading: "audioType" sorts before "interactionFilterList". If it
// sorted after, a BGM material would lose its filters on load, while a PhysicsSoundEffect one
// would keep them, since that is already the default type.
NORQ_FIELDS(Norq::Game::AudioMaterial) {
    using M = AudioMaterial;
    // Data sets the type before the filters (fields are filled in name order), so the
    // setter's emptying never drops them.
    f.Property("audioType", &M::AudioType, &M::SetAudioType)
        .Field("typeTag", &M::typeTag)
        .Field("materialTags", &M::materialTags)
        .Field("interactionFilterList", &M::interactionFilterList)
        .Field("fallbackTags", &M::fallbackTags);
}
