#pragma once
// Physics impact audio: 3D contacts become sounds. An impact object (with an audio
// material) goes on every object that should sound when touched, an impact terrain on
// a terrain whose layers each map to a material, and a trigger on the moving objects:
// ColliderTrigger3DAudio sounds when a collision begins, SlideAndRollTrigger3D tests
// from time to time, while a contact lasts, whether the object rolls or slides.
//
// A trigger takes the target tag from what it touched (that object's material tags,
// the material of the terrain layer under the contact, or its own fallback tags) and
// asks AudioManager::PlayAudio with its own material; the physics player then plays a
// collision clip (drawn at random or chosen by the contact speed) or the entry's slide
// or roll clip. Sounds can follow the moving object.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/terrain.h"
#include "toolbox/audio/audio_manager.h"

namespace Norq::Game {

enum class ContactsMode : int32_t { Single = 0, SingleAverage = 1, Multiple = 2 };
enum class SlideOrRollMode : int32_t { Normal = 0, None = 1 };

class PlayPhysicsAudio final : public AudioPlayBase {
    NORQ_OBJECT(PlayPhysicsAudio)
public:
    PlayPhysicsAudio();
    ~PlayPhysicsAudio() override;

    AudioTaskSequenceHandle PlayerAudioTask(const std::shared_ptr<InteractionFilters>& interaction,
                                            const AudioInfo& audioInfo) override;
    // Each entry is followed by the next, up to `length`.
    void SequentialPlay(const std::vector<std::shared_ptr<InteractionBase>>& list,
                        const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                        int32_t length, int32_t index);
    void CreateAudio(const std::shared_ptr<InteractionBase>& audioClips,
                     const std::shared_ptr<AudioQueueSequence>& audioQueueSequence, const AudioInfo& audioInfo,
                     System::Action<> orRandom = nullptr);
    // The clip by the contact speed: the speed's fraction of the range's width (the
    // lower end not subtracted), through the volume curve, picks from the softest to
    // the hardest clip; volume and pitch are drawn.
    AudioPlayConfig VelocityPlayAudio(const AudioInfo& audioInfo, const InteractionBase& interactionBase,
                                      bool is3DAudio) const;
    std::shared_ptr<AudioSourceObject> CollisionAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                      const AudioInfo& audioInfo);
    // At volume and pitch 1; empty without the entry's slide (roll) clip.
    std::shared_ptr<AudioSourceObject> SlideAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                  const AudioInfo& audioInfo);
    std::shared_ptr<AudioSourceObject> RollAudio(const std::shared_ptr<InteractionBase>& audioClips,
                                                 const AudioInfo& audioInfo);
};

class ImpactObjectSingleMaterial : public MarletEngine::Component {
    NORQ_OBJECT(ImpactObjectSingleMaterial)
public:
    ImpactObjectSingleMaterial();
    ~ImpactObjectSingleMaterial() override;

    // The object's impact material.
    std::shared_ptr<AudioMaterial> audioManager;
    // Of two touching objects, the one with the higher priority sounds for the pair.
    int32_t priority = 0;
};

class ImpactObject : public ImpactObjectSingleMaterial {
    NORQ_OBJECT(ImpactObject)
public:
    ImpactObject();
    ~ImpactObject() override;
};

class ImpactTerrain : public MarletEngine::Component {
    NORQ_OBJECT(ImpactTerrain)
public:
    ImpactTerrain();
    ~ImpactTerrain() override;

    std::shared_ptr<MarletEngine::Terrain> terrain;
    // One material per terrain layer, by layer index.
    std::vector<std::shared_ptr<AudioMaterial>> impactObjects;

    // The material of the highest layer with weight at the point (layer 0 when none
    // has). A point outside the weight map: index-out-of-range; a layer without a
    // material: argument-out-of-range.
    std::shared_ptr<AudioMaterial> GetAudioMaterial(MarletEngine::Vector3 position) const;
    // The point in the active terrain's weight-map cells (x column, z row, y 0).
    MarletEngine::Vector3 ConvertToSplatMapCoordinate(MarletEngine::Vector3 playerPos) const;

protected:
    // Reads the layer weights once.
    void Start() override;

private:
    std::shared_ptr<MarletEngine::TerrainData> _terrainData;
    MarletEngine::Vector3 _terrainPos;
    int32_t _alphamapWidth = 0;
    int32_t _alphamapHeight = 0;
    MarletEngine::Alphamaps _mSplatmapData;
    int32_t _mNumTextures = 0;
};

class PhysicsTriggerBase : public MarletEngine::Component, public MarletEngine::ICollisionHandler {
    NORQ_OBJECT(PhysicsTriggerBase)
public:
    ~PhysicsTriggerBase() override;

    // The trigger plays sounds.
    bool _enabled = true;
    // Its own impact object (found on its object at start); its material is the trigger's.
    std::shared_ptr<ImpactObject> impactObject;
    ContactsMode contactsMode = ContactsMode::Single;
    // Play even when the touched object has the higher priority.
    bool highPriority = false;
    // The sounds of the last request follow the object.
    bool isFollowSceneObject = true;
    // The last request and the object's offset from its contact point.
    AudioTaskSequenceHandle id;
    MarletEngine::Vector3 point;

    // One request per contact the mode says (none without contacts).
    void PlayAudio(const MarletEngine::Collision& collision, CollisionType collisionType);
    // True when nothing is to play for the contact; else the target tag.
    bool GetTargetTag(const MarletEngine::ContactPoint& contact, int32_t& targetTag) const;

protected:
    PhysicsTriggerBase();
    // "ImpactObject  is null" when the object has none.
    void Start() override;
    void Update() override;

private:
    void Request(MarletEngine::Vector3 position, MarletEngine::Vector3 normal, int32_t tag,
                 const MarletEngine::Collision& collision, CollisionType collisionType);
};

// Sounds when a collision begins.
class ColliderTrigger3DAudio : public PhysicsTriggerBase {
    NORQ_OBJECT(ColliderTrigger3DAudio)
public:
    ColliderTrigger3DAudio();
    ~ColliderTrigger3DAudio() override;
    void OnCollisionEnter(const MarletEngine::Collision& collision) override;
};

// While in contact, tests once per 4.875 s of gathered contact time whether the object
// rolls (angular velocity about x or z above 0.5) or, failing that, slides (moved more
// than 0.01 horizontally since the last test).
class SlideAndRollTrigger3D : public PhysicsTriggerBase {
    NORQ_OBJECT(SlideAndRollTrigger3D)
public:
    SlideAndRollTrigger3D();
    ~SlideAndRollTrigger3D() override;

    SlideOrRollMode slideMode = SlideOrRollMode::Normal;
    SlideOrRollMode rollMode = SlideOrRollMode::Normal;

    void OnCollisionStay(const MarletEngine::Collision& collision) override;

protected:
    void Awake() override;

private:
    std::shared_ptr<MarletEngine::Rigidbody> _rigidbody;
    MarletEngine::Vector3 _lastPosition;
    float i = 0.0f;  // contact time gathered since the last test
};

}  // namespace Norq::Game
