/*
 * Turns collision callbacks into sounds and plays them. A trigger works out the tag of whatever
 * was touched and sends a request to AudioManager. It keeps the returned handle and an offset,
 * which Update uses to carry the sound along with the object. On the playing side, CreateAudio
 * builds a source for the collision type, starts it, and hooks the sequence's next step to the
 * moment the source is recycled. Terrain lookups read weights cached by Start, so Start must have
 * run before the first contact asks for a material.
 */
#include "toolbox/audio/physics_audio.h"

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "toolbox/audio/audio_detail.h"

namespace Norq::Game {

using detail::AudioAt;
using MarletEngine::Vector3;

namespace {

// Drops the height, so the slide test measures horizontal movement only and a vertical drop does
// not count as sliding.
Vector3 Flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

// NaN needs its own test because every comparison with it is false, so it would otherwise be
// returned unchanged and later be converted to an index. It arises from 0/0, when the speed and
// the width of the range are both zero. A positive speed over zero width gives infinity, which
// becomes 1.
float Clamp01Speed(float t) {
    if (std::isnan(t) || t < 0.0f) return 0.0f;
    return t > 1.0f ? 1.0f : t;
}

}  // namespace

// ---------------------------------------------------------------------------
// PlayPhysicsAudio

PlayPhysicsAudio::PlayPhysicsAudio() = default;
PlayPhysicsAudio::~PlayPhysicsAudio() = default;

AudioTaskSequenceHandle PlayPhysicsAudio::PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                                          const AudioInfo& audioInfo) {
    // The copied pointer keeps the filter alive for the whole call. It is dereferenced straight
    // away, so interaction must not be null.
    const auto filter = interaction;
    return detail::PlayAudioTask(*this, filter, filter->InteractionBaseList, audioInfo, [] { return false; });
}

void PlayPhysicsAudio::SequentialPlay(const std::vector<std::shared_ptr<InteractionBase>>& list,
                                      const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                                      const AudioInfo& audioInfo, int32_t length, int32_t index) {
    detail::SequentialPlay<false>(*this, list, audioQueueSequence, audioInfo, length, index);
}

void PlayPhysicsAudio::CreateAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                   const std::shared_ptr<AudioQueueSequence>& audioQueueSequence,
                                   const AudioInfo& audioInfo, System::Action<> orRandom) {
    // On a stopped sequence no source is made and orRandom is not called.
    if (audioQueueSequence->IsStopSequence()) return;
    std::shared_ptr<AudioSourceObject> source;
    switch (audioInfo.CollisionType) {
        case CollisionType::Roll: source = RollAudio(audioClips, audioInfo); break;
        case CollisionType::Slide: source = SlideAudio(audioClips, audioInfo); break;
        case CollisionType::Collision: source = CollisionAudio(audioClips, audioInfo); break;
        default: throw System::ArgumentOutOfRangeException("CollisionType");
    }
    // Without a clip nothing is registered with the sequence and no recycle callback is set, so
    // orRandom does not run for this entry.
    if (!source) return;
    source->SetPosition(audioInfo.Position);
    audioQueueSequence->CurrentPlayAudio(source);
    source->Play(0.0f);
    AudioSourceObjectFactory::Inst()->CompleteAutoRecycle(source, 0.0f, nullptr);
    // The callback holds the sequence weakly, so a sound still playing does not keep it alive. If
    // the sequence is gone when the source is recycled, the callback returns without running
    // orRandom.
    std::weak_ptr<AudioQueueSequence> weakSequence = audioQueueSequence;
    source->OnAudioRecycleComplete = [weakSequence, orRandom](const std::shared_ptr<AudioSourceObjectBase>& recycled) {
        auto sequence = weakSequence.lock();
        if (!sequence) return;
        detail::RecycleStep(sequence, recycled, [&] {
            if (orRandom) orRandom();
        });
    };
}

AudioPlayConfig PlayPhysicsAudio::VelocityPlayAudio(const AudioInfo& audioInfo, const InteractionBase& interactionBase,
                                                    bool is3DAudio) const {
    const auto& clips = interactionBase.audioSelectionList;
    const int32_t n = static_cast<int32_t>(clips.size());
    const float speed = audioInfo.Velocity.Magnitude();
    const MarletEngine::Vector2 range = interactionBase.velocityRangeMinMax;
    // With a range of 2 to 10 the divisor is 8. For four clips and no curve, a speed of 4 gives t
    // = 0.5, which scales to 2 and selects index 1; any speed from 8 upwards gives t = 1 and index
    // 3, the last clip.
    float t = Clamp01Speed(speed / (range.y - range.x));
    // The curve only bends the choice of clip; the volume is drawn below without it. Its result is
    // clamped again because a curve may leave 0 to 1, and a value above 1 could select an index
    // past the last clip.
    if (interactionBase.scaleVolumeWithVelocity && interactionBase.volumeScaleCurve)
        t = Clamp01Speed(interactionBase.volumeScaleCurve->Evaluate(t));
    // Halves go to the even neighbour.
    int32_t k = static_cast<int32_t>(std::nearbyint(t * static_cast<float>(n))) - 1;
    // Very low speeds round to 0 and give -1, which is raised to the first clip. An empty list
    // also arrives here as 0 and is left to AudioAt.
    if (k < 0) k = 0;
    const auto& clip = AudioAt(clips, k);
    const float v = MarletEngine::Random::Range(interactionBase.volumeRandomnessMinMAX.x,
                                                interactionBase.volumeRandomnessMinMAX.y);
    const float p = MarletEngine::Random::Range(interactionBase.pitchRandomnessMinMAX.x,
                                                interactionBase.pitchRandomnessMinMAX.y);
    // The drawn volume is passed twice, plain and scaled by the player's audioVolume: a draw of
    // 0.8 with audioVolume 0.5 passes 0.8 and 0.4.
    return AudioPlayConfig(v, v * audioVolume, p, false, clip, interactionBase.audioSourceTemplate, is3DAudio);
}

std::shared_ptr<AudioSourceObject> PlayPhysicsAudio::CollisionAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                                    const AudioInfo& audioInfo) {
    AudioPlayConfig config;
    switch (audioClips->audioSelectionMode) {
        case AudioSelectionMode::Velocity: config = VelocityPlayAudio(audioInfo, *audioClips, audioInfo.Is3dAudio); break;
        case AudioSelectionMode::Random: config = RandomVolume(*audioClips, false, audioInfo.Is3dAudio); break;
        default: throw System::ArgumentOutOfRangeException("audioSelectionMode");
    }
    // The selected list slot may hold no clip. Returning null here makes CreateAudio skip the
    // entry instead of creating a source with nothing to play.
    if (!config.AudioClip) return nullptr;
    return AudioSourceObjectFactory::Inst()->Create(config, audioClips->audioSourceTemplate);
}

namespace {
// Shared by slide and roll. The entry's selection mode, its random ranges and the contact speed
// play no part here, and audioVolume is not applied either.
std::shared_ptr<AudioSourceObject> FixedSound(const std::shared_ptr<MarletEngine::AudioClip>& clip,
                                              const InteractionBase& entry, const AudioInfo& audioInfo) {
    if (!clip) return nullptr;
    const AudioPlayConfig config(1.0f, 1.0f, 1.0f, false, clip, entry.audioSourceTemplate, audioInfo.Is3dAudio);
    return AudioSourceObjectFactory::Inst()->Create(config, entry.audioSourceTemplate);
}
}  // namespace

std::shared_ptr<AudioSourceObject> PlayPhysicsAudio::SlideAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                                const AudioInfo& audioInfo) {
    return FixedSound(audioClips->slideAudio, *audioClips, audioInfo);
}

std::shared_ptr<AudioSourceObject> PlayPhysicsAudio::RollAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                               const AudioInfo& audioInfo) {
    return FixedSound(audioClips->rollAudio, *audioClips, audioInfo);
}

// ---------------------------------------------------------------------------
// Impact objects and terrain

ImpactObjectSingleMaterial::ImpactObjectSingleMaterial() = default;
ImpactObjectSingleMaterial::~ImpactObjectSingleMaterial() = default;
ImpactObject::ImpactObject() = default;
ImpactObject::~ImpactObject() = default;

ImpactTerrain::ImpactTerrain() = default;
ImpactTerrain::~ImpactTerrain() = default;

// The weights are copied once, so a lookup costs no terrain read, but changes made to the
// terrain's layers afterwards stay unseen until Start runs again.
void ImpactTerrain::Start() {
    if (!terrain) throw System::NullReferenceException();
    _terrainPos = terrain->GetPosition();
    _terrainData = terrain->GetTerrainData();
    if (!_terrainData) throw System::NullReferenceException();
    _alphamapWidth = _terrainData->AlphamapWidth();
    _alphamapHeight = _terrainData->AlphamapHeight();
    _mSplatmapData = _terrainData->GetAlphamaps(0, 0, _alphamapWidth, _alphamapHeight);
    // The layer count is derived from the array's length: 512 by 512 cells with a length of
    // 1048576 give 1048576 / 262144 = 4 layers. The product is widened to 64 bits before
    // multiplying so that it cannot overflow, and an empty map yields 0 layers instead of a
    // division by zero.
    const int64_t cells = static_cast<int64_t>(_alphamapWidth) * _alphamapHeight;
    _mNumTextures = cells == 0 ? 0 : static_cast<int32_t>(_mSplatmapData.Length() / cells);
}

Vector3 ImpactTerrain::ConvertToSplatMapCoordinate(Vector3 playerPos) const {
    const auto active = MarletEngine::Terrain::ActiveTerrain();
    if (!active || !active->GetTerrainData()) throw System::NullReferenceException();
    const auto& data = active->GetTerrainData();
    const Vector3 position = active->GetPosition();
    const Vector3 size = data->Size();
    // For a terrain starting at x = 100, 500 wide and with 512 cells, x = 225 gives 125 / 500 *
    // 512 = 128. Nothing is clamped here: points off the terrain give negative or too large cells,
    // which GetAudioMaterial rejects.
    return {(playerPos.x - position.x) / size.x * static_cast<float>(data->AlphamapWidth()), 0.0f,
            (playerPos.z - position.z) / size.z * static_cast<float>(data->AlphamapHeight())};
}

std::shared_ptr<AudioMaterial> ImpactTerrain::GetAudioMaterial(Vector3 position) const {
    const Vector3 cell = ConvertToSplatMapCoordinate(position);
    // Checked before the cut to whole cells (towards zero), so no value outside the map
    // (or not a number) is ever read or converted.
    if (!(cell.z > -1.0f && cell.z < static_cast<float>(_mSplatmapData.height)) ||
        !(cell.x > -1.0f && cell.x < static_cast<float>(_mSplatmapData.width)))
        throw System::IndexOutOfRangeException();
    // Rows run along z and columns along x. The cast drops the fraction, so 127.9 becomes 127 and
    // -0.4 becomes 0, which is why the test above admits values down to, but not including, -1.
    const auto row = static_cast<int32_t>(cell.z);
    const auto column = static_cast<int32_t>(cell.x);
    int32_t index = 0;
    for (int32_t layer = 0; layer < _mNumTextures; ++layer) {
        // Any positive weight replaces the earlier choice, so the last such layer wins and not the
        // heaviest: weights 0.7, 0.3 and 0 select layer 1.
        if (_mSplatmapData.At(row, column, layer) > 0.0f) index = layer;
    }
    return AudioAt(impactObjects, index);
}

// ---------------------------------------------------------------------------
// Triggers

PhysicsTriggerBase::PhysicsTriggerBase() = default;
PhysicsTriggerBase::~PhysicsTriggerBase() = default;

void PhysicsTriggerBase::Start() {
    // An impact object that is already assigned is kept; the search on the component's own object
    // only fills an empty field.
    if (!impactObject) impactObject = GetComponent<ImpactObject>();
    if (!impactObject) throw System::Exception("ImpactObject  is null");
}

void PhysicsTriggerBase::Update() {
    if (!isFollowSceneObject) return;
    auto t = GetTransform();
    // Subtracting the stored offset moves the contact point along with the object. If the object
    // was at x = 10 and the contact at 9, point is 1; once the object reaches 12, the sound is
    // placed at 11.
    if (t) AudioManager::FollowSceneObject(id, t->Position() - point);
}

bool PhysicsTriggerBase::GetTargetTag(const MarletEngine::ContactPoint& contact, int32_t& targetTag) const {
    targetTag = 0;
    if (!impactObject) throw System::NullReferenceException();
    const auto& touched = contact.otherCollider;
    // Without a collider both lookups are skipped and the fallback tags apply. The priority test
    // below is strict, so an equal priority does not silence this trigger.
    const auto other = touched ? touched->GetComponent<ImpactObjectSingleMaterial>() : nullptr;
    // The touched object, having the higher priority, sounds for the pair.
    if (other && other->priority > impactObject->priority && !highPriority) return true;
    std::shared_ptr<AudioMaterial> material;
    if (other) {
        // If this impact object has no material, the terrain is not asked; the fallback tags are
        // used instead.
        material = other->audioManager;
    } else if (auto terrain = touched ? touched->GetComponent<ImpactTerrain>() : nullptr) {
        material = terrain->GetAudioMaterial(contact.point);
    }
    if (material) {
        targetTag = material->materialTags;
    } else {
        if (!impactObject->audioManager) throw System::NullReferenceException();
        targetTag = impactObject->audioManager->fallbackTags;
    }
    return false;
}

void PhysicsTriggerBase::Request(Vector3 position, Vector3 normal, int32_t tag, const MarletEngine::Collision& collision,
                                 CollisionType collisionType) {
    const AudioInfo info(position, collision.RelativeVelocity(), normal, collisionType, true);
    // Every request overwrites id and point, so with several contacts in one collision only the
    // last one's sound is moved by Update.
    id = AudioManager::PlayAudio(impactObject->audioManager, tag, info);
    if (isFollowSceneObject) {
        if (auto t = GetTransform()) point = t->Position() - position;
    }
}

void PhysicsTriggerBase::PlayAudio(const MarletEngine::Collision& collision, CollisionType collisionType) {
    if (!_enabled) return;
    if (!impactObject) throw System::NullReferenceException();
    // Holds a reference to this component until the call returns, so it cannot be destroyed while
    // the contacts are still being worked through.
    const auto self = System::SharedFrom(this);
    const std::vector<MarletEngine::ContactPoint> contacts = collision.Contacts();
    if (contacts.empty()) return;
    int32_t tag = 0;
    switch (contactsMode) {
        case ContactsMode::Single:
            if (GetTargetTag(contacts[0], tag)) return;
            Request(contacts[0].point, contacts[0].normal, tag, collision, collisionType);
            break;
        case ContactsMode::SingleAverage: {
            Vector3 points, normals;
            for (const auto& c : contacts) {
                points += c.point;
                normals += c.normal;
            }
            const auto n = static_cast<float>(contacts.size());
            points = points / n;
            // Normals (0, 1, 0) and (1, 0, 0) average to (0.5, 0.5, 0), about 0.71 long, so the
            // normal in the request may be shorter than 1.
            normals = normals / n;  // not normalised again
            // The position is averaged but the tag is not: the first contact alone decides it,
            // including which terrain layer is read.
            if (GetTargetTag(contacts[0], tag)) return;
            Request(points, normals, tag, collision, collisionType);
            break;
        }
        case ContactsMode::Multiple:
            for (const auto& c : contacts) {
                // This leaves the for loop, not just the current pass; requests already made for
                // earlier contacts stand.
                if (GetTargetTag(c, tag)) break;  // later contacts play nothing either
                Request(c.point, c.normal, tag, collision, collisionType);
            }
            break;
        default: throw System::ArgumentOutOfRangeException("contactsMode");
    }
}

ColliderTrigger3DAudio::ColliderTrigger3DAudio() = default;
ColliderTrigger3DAudio::~ColliderTrigger3DAudio() = default;

void ColliderTrigger3DAudio::OnCollisionEnter(const MarletEngine::Collision& collision) {
    PlayAudio(collision, CollisionType::Collision);
}

SlideAndRollTrigger3D::SlideAndRollTrigger3D() = default;
SlideAndRollTrigger3D::~SlideAndRollTrigger3D() = default;

void SlideAndRollTrigger3D::Awake() {
    // The body is needed only for the roll test: with rollMode None it may be missing, otherwise
    // the first test throws.
    _rigidbody = GetComponent<MarletEngine::Rigidbody>();
    // Gives the first slide test a starting point; without it the distance would be measured from
    // the default position.
    if (auto t = GetTransform()) _lastPosition = Flat(t->Position());
}

void SlideAndRollTrigger3D::OnCollisionStay(const MarletEngine::Collision& collision) {
    // The time is not cleared when a contact ends, so short contacts add up: 3 s in one and 1.875
    // s in the next reach the limit together.
    i += MarletEngine::Time::DeltaTime();
    if (i < 4.875f) return;
    i = 0.0f;
    // Checked after the timer is cleared, so a disabled component keeps the same rhythm.
    // _lastPosition is left alone here, so movement made while disabled counts in the next test.
    if (!Enabled()) return;
    const auto self = System::SharedFrom(this);
    bool rolled = false;
    if (rollMode == SlideOrRollMode::Normal) {
        if (!_rigidbody) throw System::NullReferenceException();
        const Vector3 spin = _rigidbody->AngularVelocity();
        // Spin about y is ignored, since turning on the spot is not rolling; fabs makes both
        // directions count.
        if (std::fabs(spin.x) > 0.5f || std::fabs(spin.z) > 0.5f) {
            PlayAudio(collision, CollisionType::Roll);
            // Set even if PlayAudio made no request, so a rolling object is never tested for
            // sliding in the same pass.
            rolled = true;
        }
    }
    auto t = GetTransform();
    if (!t) return;
    // The distance is between the two ends of the interval, not along the path, so an object that
    // has returned to its old spot does not count as sliding.
    if (!rolled && slideMode == SlideOrRollMode::Normal && Vector3::Distance(Flat(t->Position()), _lastPosition) > 0.01f)
        PlayAudio(collision, CollisionType::Slide);
    // Updated whether or not a sound was requested, so the next test sees only the movement since
    // this one.
    if (auto now = GetTransform()) _lastPosition = Flat(now->Position());
}

}  // namespace Norq::Game

using namespace Norq::Game;

NORQ_TYPE(Norq::Game::PlayPhysicsAudio) { b.Base<AudioPlayBase>(); }
NORQ_TYPE(Norq::Game::ImpactObjectSingleMaterial) { b.Base<MarletEngine::Component>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::ImpactObjectSingleMaterial) {
    f.Field("audioManager", &ImpactObjectSingleMaterial::audioManager)
        .Field("priority", &ImpactObjectSingleMaterial::priority);
}
NORQ_TYPE(Norq::Game::ImpactObject) { b.Base<ImpactObjectSingleMaterial>().Ctor<>(); }
NORQ_TYPE(Norq::Game::ImpactTerrain) { b.Base<MarletEngine::Component>().Ctor<>(); }
// Only the two assigned fields are listed; the cached size, weights and layer count are filled by
// Start.
NORQ_FIELDS(Norq::Game::ImpactTerrain) {
    f.Field("terrain", &ImpactTerrain::terrain).Field("impactObjects", &ImpactTerrain::impactObjects);
}
// No Ctor is registered because the constructor is protected; the concrete triggers below register
// their own.
NORQ_TYPE(Norq::Game::PhysicsTriggerBase) {
    b.Base<MarletEngine::Component>().Interfaces<MarletEngine::ICollisionHandler>();
}
// The handle and offset of the last request are left out, being state that Request sets while
// running.
NORQ_FIELDS(Norq::Game::PhysicsTriggerBase) {
    using T = PhysicsTriggerBase;
    f.Field("_enabled", &T::_enabled)
        .Field("impactObject", &T::impactObject)
        .Field("contactsMode", &T::contactsMode)
        .Field("highPriority", &T::highPriority)
        .Field("isFollowSceneObject", &T::isFollowSceneObject);
}
NORQ_TYPE(Norq::Game::ColliderTrigger3DAudio) { b.Base<PhysicsTriggerBase>().Ctor<>(); }
NORQ_TYPE(Norq::Game::SlideAndRollTrigger3D) { b.Base<PhysicsTriggerBase>().Ctor<>(); }
NORQ_FIELDS(Norq::Game::SlideAndRollTrigger3D) {
    f.Field("slideMode", &SlideAndRollTrigger3D::slideMode).Field("rollMode", &SlideAndRollTrigger3D::rollMode);
}
