/*
 * Loads audio and terrain assets from JSON packed into a test bundle and checks that they arrive
 * as working objects. The main test follows one material from its text through the asset store to
 * the volume at the mixer, with its clip and its template found by address on the way. The rig
 * supplies the pool service and the tween that playback relies on, and resets the shared audio
 * system and container afterwards.
 */
#include <gtest/gtest.h>

#include "../../support/asset_content.h"
#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/audio/headless_mixer.h"
#include "platform/physics/terrain.h"
#include "toolbox/audio/audio_manager.h"
#include "toolbox/log/norq_log.h"
#include "toolbox/pool/object_pool_manger.h"
#include "toolbox/time/time_tween.h"

using namespace Norq::Game;
using Norq::Platform::AssetStore;
using Norq::Testing::AssetContent;

namespace {

// A material as scene designers save it: one sound-effect filter whose entry draws from a
// clip asset and plays on a template's audio source, with a custom fade-in curve.
constexpr const char* kMaterial = R"({
  "audioType": 1, "materialTags": 6, "fallbackTags": 1,
  "interactionFilterList": [ {
    "Name": "steps", "IncludeTags": 2, "ExcludeTags": 0, "AudioType": 1, "AudioPlayWay": 1,
    "SeAudioClipseList": [ {
      "volumeRandomnessMinMAX": {"x": 0.5, "y": 0.5},
      "audioSelectionList": [ {"asset": "/audio/step.clip"} ],
      "audioSourceTemplate": {"asset": "VoiceTemplate"},
      "isFadeIn": true, "fadeInDuration": 0.5,
      "fadeInCurve": {"keys": [ {"time": 0, "value": 0, "inTangent": 0, "outTangent": 2},
                                {"time": 1, "value": 2, "inTangent": 2, "outTangent": 0} ]}
    } ]
  } ]
})";
// Priority 12 is a value the test can recognise after loading. The volume of 0.9 does not enter
// the expected level of 0.25, which comes from the entry's own settings.
constexpr const char* kTemplate = R"({ "name": "Voice",
    "components": [ { "type": "MarletEngine.AudioSource", "fields": { "priority": 12, "volume": 0.9 } } ] })";
// A single cell with two layers, so the two numbers are the weights of layer 0 and layer 1 in that
// cell.
constexpr const char* kTerrain = R"({ "size": {"x": 10, "y": 1, "z": 10}, "alphamapWidth": 1, "alphamapHeight": 1,
    "alphamapLayers": 2, "alphamaps": [0.25, 0.75] })";

// The AssetContent base is constructed before the members below, so its frame driver is already
// there when the TimeTween component is added.
struct ContentRig : AssetContent {
    // Registered before the TimeTween wakes, which resolves it.
    std::shared_ptr<ObjectPoolManger> pools = [] {
        auto pools = std::make_shared<ObjectPoolManger>();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(), pools);
        return pools;
    }();
    std::shared_ptr<TimeTween> tween = MarletEngine::SceneObject::Create("GameToolbox")->AddComponent<TimeTween>();
    ContentRig() {
        const auto& services = Norq::ContainerManager::BaseContainer()->ServiceCollection();
        // The tween is registered after its component exists, and before a test plays anything.
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton(services, tween);
        Norq::Platform::HeadlessMixer::SetRecording(true);
        // The addresses must match the references inside the material's JSON: "/audio/step.clip"
        // for the clip and "VoiceTemplate" for the audio source. The last entry has a negative
        // length on purpose, so that its load fails.
        Pack({Bundle("audio.bundle",
                     {Of("Norq.Game.AudioMaterial", "/audio/steps.asset", "Assets/Audio/steps.asset", kMaterial),
                      Of("MarletEngine.AudioClip", "/audio/step.clip", "Assets/Audio/step.wav", R"({"length": 1.5})"),
                      Of("MarletEngine.SceneObject", "VoiceTemplate", "Assets/Audio/Voice.prefab", kTemplate),
                      Of("MarletEngine.TerrainData", "/terrain.asset", "Assets/terrain.asset", kTerrain),
                      Of("MarletEngine.AudioClip", "/audio/bad.clip", "Assets/Audio/bad.wav", R"({"length": -1})")})});
    }
    ~ContentRig() {
        // Goes before the container reset, so the audio system is torn down while its services are
        // still registered.
        AudioManager::ResetForTests();
        NorqLog::Reset();
        Norq::ContainerManager::ResetContainer();
    }
};

TEST(AudioContentTest, AMaterialFromTheStorePlaysItsClipOnACopyOfItsTemplate) {
    ContentRig rig;
    auto load = AssetStore::LoadAssetAsync<AudioMaterial>("/audio/steps.asset");
    ASSERT_TRUE(rig.RunUntilDone(load));
    // RunUntilDone also returns true for a load that ended in failure, as the bad clip in the
    // other test does, so success needs its own check.
    ASSERT_EQ(load.Status(), Norq::Platform::AsyncOperationStatus::Succeeded);
    auto material = load.Result();
    EXPECT_EQ(material->AudioType(), AudioType::SoundEffect);  // set before the filters, so they stay
    ASSERT_EQ(material->interactionFilterList.size(), 1u);
    const auto& entry = material->interactionFilterList[0]->SeAudioClipseList.at(0);
    EXPECT_EQ(entry->audioSelectionList.at(0)->Name(), "step");
    EXPECT_FLOAT_EQ(entry->audioSelectionList.at(0)->Length(), 1.5f);
    EXPECT_EQ(entry->fadeInCurve->Evaluate(0.5f), 1.0f);
    EXPECT_EQ(entry->audioSourceTemplate->Priority(), 12);

    // Tag 2 equals the filter's IncludeTags, which is what selects the "steps" filter.
    AudioManager::PlayAudio(material, 2, AudioInfo(false));
    rig.driver.Step(0.25f);  // half the custom fade-in: level 1 of 0.5 x 0.5
    auto snap = Norq::Platform::HeadlessMixer::Snapshot();
    ASSERT_EQ(snap.size(), 1u);
    // The clone suffix tells a copy from the template, whose own name is just "Voice".
    EXPECT_EQ(snap[0].object, "Voice(Clone)0");
    EXPECT_EQ(snap[0].clip, "step");
    EXPECT_FLOAT_EQ(snap[0].volume, 0.25f);
}

TEST(AudioContentTest, TerrainDataAndABadClipFromTheStore) {
    ContentRig rig;
    auto terrain = AssetStore::LoadAssetAsync<MarletEngine::TerrainData>("/terrain.asset");
    ASSERT_TRUE(rig.RunUntilDone(terrain));
    auto weights = terrain.Result()->GetAlphamaps(0, 0, 1, 1);
    // The last index selects the layer, so this reads the second weight. 0.75 is exact in binary
    // and needs no tolerance.
    EXPECT_EQ(weights.At(0, 0, 1), 0.75f);
    auto bad = AssetStore::LoadAssetAsync<MarletEngine::AudioClip>("/audio/bad.clip");
    // The load still runs to its end. The rejected length turns up as a Failed status with the
    // exception kept on the handle, not as a throw from the store.
    ASSERT_TRUE(rig.RunUntilDone(bad));
    EXPECT_EQ(bad.Status(), Norq::Platform::AsyncOperationStatus::Failed);
    EXPECT_NE(System::ExceptionMessage(bad.OperationException()).find("length out of range"), std::string::npos);
}

}  // namespace
