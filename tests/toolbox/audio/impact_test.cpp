/*
 * Drives physics contacts through the impact components and checks which clip sounds, where and
 * how loud. A contact reaches a body's trigger, which takes a tag mask from the other body's
 * impact object, or from its own material's fallback, and lets its own filters choose a clip.
 * Impact builds such a material, ImpactRig adds bodies and contacts to AudioRig, and TerrainRig
 * adds a layered ground whose material lookup is called directly. Components start and contacts
 * arrive as frames run, so a typical test builds, touches, steps a frame and then reads the
 * headless mixer.
 */
#include <gtest/gtest.h>

#include "audio_rig.h"
#include "toolbox/audio/physics_audio.h"

using namespace AudioTests;
using namespace Norq::Game;
using MarletEngine::Collider;
using MarletEngine::Physics;
using MarletEngine::SceneObject;
using MarletEngine::Vector3;

namespace {

// A physics material that plays one clip named `clip` for the tag bit `include`.
std::shared_ptr<AudioMaterial> Impact(const std::string& clip, int32_t materialTags, int32_t include = 1,
                                      std::shared_ptr<InteractionBase> entry = nullptr) {
    // A caller's own entry replaces the default one, and `clip` then goes to the filter alone. The
    // default clip lasts 0.5 s, four frames of 0.125 s, so a test has to read the mixer before
    // that time is up.
    if (!entry) {
        entry = std::make_shared<InteractionBase>();
        entry->audioSelectionList = {Clip(clip, 0.5f)};
    }
    auto filter = std::make_shared<InteractionFilters>(AudioType::PhysicsSoundEffect, clip, include, 0);
    filter->InteractionBaseList = {entry};
    auto m = Material({filter});
    // The two masks point in opposite directions: materialTags is what this body shows to its
    // partner, include is what its own filter listens for. With include 2 against a partner
    // showing 1, 2 & 1 is 0 and this side stays silent.
    m->materialTags = materialTags;
    return m;
}

struct ImpactRig : AudioRig {
    struct Body {
        std::shared_ptr<SceneObject> object;
        std::shared_ptr<Collider> collider;
        std::shared_ptr<ImpactObject> impact;
    };
    // Trigger is a template parameter so that a test can put another trigger type on the same
    // body. The out pointer hands the trigger back for changes that have to be made before the
    // first frame or the first contact.
    template <class Trigger = ColliderTrigger3DAudio>
    Body Make(const std::string& name, std::shared_ptr<AudioMaterial> material, int32_t priority,
              std::shared_ptr<Trigger>* trigger = nullptr) {
        Body b;
        b.object = SceneObject::Create(name);
        b.collider = b.object->AddComponent<Collider>();
        b.impact = b.object->AddComponent<ImpactObject>();
        b.impact->audioManager = std::move(material);
        b.impact->priority = priority;
        auto t = b.object->AddComponent<Trigger>();
        if (trigger) *trigger = t;
        return b;
    }
    // The default is a single contact at the origin with its normal pointing up and no velocity,
    // enough for tests that care only about which clip is chosen.
    void Touch(const Body& a, const Body& b, std::vector<Physics::Contact> contacts = {{{0, 0, 0}, {0, 1, 0}}},
               Vector3 velocity = {}) {
        Physics::BeginContact(a.collider, b.collider, std::move(contacts), velocity);
    }
    // Keeps the order of the mixer's snapshot, and the tests compare it with ordered lists, so a
    // change in the order of starts shows up as a failure.
    static Strings Clips() {
        Strings out;
        for (const auto& s : Norq::Platform::HeadlessMixer::Snapshot()) out.push_back(s.clip);
        return out;
    }
};

// Both bodies carry a trigger and each decides for itself. With priorities 1 and 2 the first gives
// way to the second, unless its own highPriority flag is set; equal priorities let both sound.
TEST(ImpactTest, TheHigherPriorityObjectSoundsForThePair) {
    struct Case {
        int32_t first, second;
        bool highPriority;
        Strings clips;
    } cases[] = {
        {1, 2, false, {"second"}},
        {1, 2, true, {"first", "second"}},
        {2, 2, false, {"first", "second"}},
    };
    for (const auto& c : cases) {
        ImpactRig rig;
        std::shared_ptr<ColliderTrigger3DAudio> trigger;
        auto first = rig.Make("first", Impact("first", 1), c.first, &trigger);
        auto second = rig.Make("second", Impact("second", 1), c.second);
        trigger->highPriority = c.highPriority;
        // The contact begins before any frame has run, so the single frame below has to cover both
        // the start of the components and the delivery of the contact.
        rig.Touch(first, second);
        rig.Frame();
        EXPECT_EQ(ImpactRig::Clips(), c.clips) << c.first << c.second << c.highPriority;
    }
}

TEST(ImpactTest, MultipleContactsPlayUntilOneTouchesAHigherPriority) {
    ImpactRig rig;
    std::shared_ptr<ColliderTrigger3DAudio> trigger;
    auto ball = rig.Make("ball", Impact("ball", 1), 1, &trigger);
    trigger->contactsMode = ContactsMode::Multiple;
    // Material tags 0 and include 0 keep these two bodies silent themselves, so whatever sounds
    // comes from the ball.
    auto low = rig.Make("low", Impact("low", 0, 0), 0);
    auto high = rig.Make("high", Impact("high", 0, 0), 5);
    rig.Frame();  // the triggers find their impact objects when they start
    auto target = [&](const ImpactRig::Body& b) {
        MarletEngine::ContactPoint c;
        c.otherCollider = b.collider;
        return c;
    };
    // Starts at -1 so that the 0 expected below can only have been written by the call. The return
    // value tells whether the target outranks the ball: priority 0 against 1 is false, 5 against 1
    // is true.
    int32_t tag = -1;
    EXPECT_FALSE(trigger->GetTargetTag(target(low), tag));
    EXPECT_EQ(tag, 0);
    EXPECT_TRUE(trigger->GetTargetTag(target(high), tag));
    // One collision of three contacts, the second on the higher-priority collider.
    std::vector<MarletEngine::ContactPoint> contacts = {target(low), target(high), target(low)};
    trigger->PlayAudio(MarletEngine::Collision(low.collider, contacts, {}), CollisionType::Collision);
    EXPECT_EQ(ImpactRig::Clips().size(), 0u);  // low's material tags (0) match nothing
    // Tag 1 now meets the ball's include mask 1. The first contact plays, the second touches the
    // higher priority and ends the loop, so the third, again on low, adds no second "ball".
    low.impact->audioManager->materialTags = 1;
    trigger->PlayAudio(MarletEngine::Collision(low.collider, contacts, {}), CollisionType::Collision);
    EXPECT_EQ(ImpactRig::Clips(), Strings{"ball"});
}

TEST(ImpactTest, AnObjectWithoutImpactComponentsGivesTheFallbackTags) {
    ImpactRig rig;
    auto material = Impact("fallback", 0, 4);
    // The wall has no impact object to give tags, so the ball's own fallback is used: 4 & 4 is not
    // 0 and the filter matches. The material's own tags, 0, play no part.
    material->fallbackTags = 4;
    auto ball = rig.Make("ball", material, 0);
    auto wall = SceneObject::Create("wall")->AddComponent<Collider>();
    Physics::BeginContact(ball.collider, wall, {{{0, 0, 0}, {0, 1, 0}}}, {});
    rig.Frame();
    EXPECT_EQ(ImpactRig::Clips(), Strings{"fallback"});
}

TEST(ImpactTest, SingleAverageSoundsOnceAtTheMeanContactAndFollowsTheObject) {
    for (bool follow : {true, false}) {
        ImpactRig rig;
        std::shared_ptr<ColliderTrigger3DAudio> trigger;
        auto ball = rig.Make("ball", Impact("ball", 1), 0, &trigger);
        trigger->contactsMode = ContactsMode::SingleAverage;
        trigger->isFollowSceneObject = follow;
        // The offset from the ball matters here: the contacts at x 0 and x 2 average to (1, 0, 0),
        // one unit below the ball. After the move to (5, 1, 0) a following sound is at (5, 0, 0),
        // the other stays at (1, 0, 0).
        ball.object->GetTransform()->SetPosition({1, 1, 0});
        // The floor listens for tag 2 while the ball shows 1, so the floor adds no sound and the
        // snapshot holds one entry.
        auto floor = rig.Make("floor", Impact("floor", 1, 2), 0);
        rig.Touch(ball, floor, {{{0, 0, 0}, {0, 1, 0}}, {{2, 0, 0}, {0, 1, 0}}});
        rig.Frame();
        auto snap = Norq::Platform::HeadlessMixer::Snapshot();
        ASSERT_EQ(snap.size(), 1u);
        EXPECT_EQ(snap[0].position, (Vector3{1, 0, 0}));
        ball.object->GetTransform()->SetPosition({5, 1, 0});
        // A second frame lets the source catch up with its object. It ends at 0.25 s, well inside
        // the 0.5 s clip.
        rig.Frame();
        EXPECT_EQ(Norq::Platform::HeadlessMixer::Snapshot()[0].position, (follow ? Vector3(5, 0, 0) : Vector3(1, 0, 0)))
            << follow;
    }
}

// The expected clips agree with round(speed / (max - min) * count) - 1, with the ratio held to 1
// and the index to 0 or more. For four clips over 0 to 10, speed 5 gives 2 and so c1, speed 7
// gives 2.8, rounded to 3, and so c2, and speed 20 gives 4 and so c3.
TEST(ImpactTest, VelocityChoosesTheClipFromSoftestToHardest) {
    struct Case {
        float speed;
        MarletEngine::Vector2 range;
        const char* clip;
    } cases[] = {
        {1, {0, 10}, "c0"}, {5, {0, 10}, "c1"}, {7, {0, 10}, "c2"}, {20, {0, 10}, "c3"},
        {5, {5, 10}, "c3"},  // the lower end is not subtracted: 5 / 5 = 1
        {0, {0, 10}, "c0"},
    };
    for (const auto& c : cases) {
        ImpactRig rig;
        auto entry = std::make_shared<InteractionBase>();
        entry->audioSelectionMode = AudioSelectionMode::Velocity;
        entry->audioSelectionList = {Clip("c0", 1), Clip("c1", 1), Clip("c2", 1), Clip("c3", 1)};
        entry->velocityRangeMinMax = c.range;
        // The cast reaches VelocityPlayAudio on the physics player, so the choice of clip is
        // tested without a collision, a filter or a frame.
        auto player = std::dynamic_pointer_cast<PlayPhysicsAudio>(AudioManager::Player(AudioType::PhysicsSoundEffect));
        const AudioInfo info({}, {c.speed, 0, 0}, {}, CollisionType::Collision, true);
        EXPECT_EQ(player->VelocityPlayAudio(info, *entry, true).AudioClip->Name(), c.clip) << c.speed;
    }
    // 2.5 of 10 with two clips: 0.5 rounds to the even 0, so clip 0.
    ImpactRig rig;
    auto entry = std::make_shared<InteractionBase>();
    entry->audioSelectionList = {Clip("soft", 1), Clip("hard", 1)};
    auto player = std::dynamic_pointer_cast<PlayPhysicsAudio>(AudioManager::Player(AudioType::PhysicsSoundEffect));
    const AudioInfo info({}, {2.5f, 0, 0}, {}, CollisionType::Collision, true);
    EXPECT_EQ(player->VelocityPlayAudio(info, *entry, true).AudioClip->Name(), "soft");
    // With no clips there is no valid index at all, and the call has to raise an error instead of
    // clamping to 0.
    entry->audioSelectionList.clear();
    EXPECT_THROW(player->VelocityPlayAudio(info, *entry, true), System::ArgumentOutOfRangeException);
}

struct TerrainRig : ImpactRig {
    std::shared_ptr<ImpactTerrain> ground;
    std::shared_ptr<Collider> groundCollider;
    // A 10 x 10 terrain of 2 x 2 cells and 3 layers; the cell at row 0, column 1 weighs `w`.
    void MakeTerrain(std::vector<float> w, size_t materials = 3) {
        auto data = std::make_shared<MarletEngine::TerrainData>();
        data->SetSize({10, 1, 10});
        // Two cells over 10 units make a cell 5 units wide. The point (7, 0, 2) used by the tests
        // gives 7 / 10 * 2 = 1.4 and 2 / 10 * 2 = 0.4, so column 1 and row 0, the cell written
        // below.
        data->SetAlphamapSize(2, 2, 3);
        MarletEngine::Alphamaps block;
        block.width = 1;
        block.height = 1;
        block.layers = 3;
        block.weights = std::move(w);
        data->SetAlphamaps(1, 0, block);
        auto object = SceneObject::Create("terrain");
        auto terrain = object->AddComponent<MarletEngine::Terrain>();
        terrain->SetTerrainData(data);
        groundCollider = object->AddComponent<Collider>();
        ground = object->AddComponent<ImpactTerrain>();
        ground->terrain = terrain;
        // Layer i shows the tag 1 << i, so the tags 1, 2 and 4 tell which layer was picked.
        // Passing fewer materials than layers leaves the last layers without one.
        for (size_t i = 0; i < materials; ++i)
            ground->impactObjects.push_back(Impact("layer" + System::ToText(int32_t(i)), 1 << i, 1 << i));
        Frame();  // the terrain reads its weights when it starts
    }
};

// The highest layer index with any weight wins, not the heaviest: 0.7 on layer 0 loses to 0.3 on
// layer 1, giving tag 2. With no weight anywhere the lookup falls back to layer 0, tag 1.
TEST(ImpactTest, ATerrainContactTakesTheHighestLayerWithWeight) {
    struct Case {
        std::vector<float> weights;
        int32_t tag;
    } cases[] = {{{0.7f, 0.3f, 0}, 2}, {{0, 0, 0}, 1}, {{0.2f, 0, 0.1f}, 4}};
    for (const auto& c : cases) {
        TerrainRig rig;
        rig.MakeTerrain(c.weights);
        EXPECT_EQ(rig.ground->GetAudioMaterial({7, 0, 2})->materialTags, c.tag);
    }
}

TEST(ImpactTest, ATerrainContactOutsideTheMapOrPastTheMaterialsIsAnErrorNotARead) {
    TerrainRig rig;
    // All weight lies on layer 2 but there are materials for layers 0 and 1 only, so the pick runs
    // past the material list.
    rig.MakeTerrain({0, 0, 1}, 2);
    EXPECT_THROW(rig.ground->GetAudioMaterial({7, 0, 2}), System::ArgumentOutOfRangeException);
    // x 11 cuts to column 2 and z -6 to row -1, both outside 0 to 1. The far edge itself is
    // outside too, as z 10 gives exactly 2, and a NaN has no cell.
    for (Vector3 p : {Vector3{11, 0, 2}, Vector3{7, 0, -6}, Vector3{7, 0, 10}, Vector3{std::nanf(""), 0, 0}})
        EXPECT_THROW(rig.ground->GetAudioMaterial(p), System::IndexOutOfRangeException) << p.x << " " << p.z;
    // A point just outside the lower edge still cuts to cell 0, as a cut towards zero does.
    EXPECT_NO_THROW(rig.ground->GetAudioMaterial({-1, 0, 2}));
}

// Two slow spins of 0.3 add up to 0.6, the value that rolls, but their combined length is about
// 0.42, so that case shows that the components are not simply summed. Upward movement does not
// count as sliding.
TEST(ImpactTest, SlideAndRollTestOncePerGatheredContactTime) {
    struct Case {
        const char* name;
        Vector3 spin;
        Vector3 move;
        SlideOrRollMode roll;
        const char* clip;  // "" for none
    } cases[] = {
        {"rolls", {0.6f, 0, 0}, {}, SlideOrRollMode::Normal, "roll"},
        {"spins too slowly", {0.3f, 0, 0.3f}, {}, SlideOrRollMode::Normal, ""},
        {"slides", {}, {0.02f, 0, 0}, SlideOrRollMode::Normal, "slide"},
        {"only rises", {}, {0, 3, 0}, SlideOrRollMode::Normal, ""},
        {"roll test off: the slide test runs", {0.6f, 0, 0}, {0.02f, 0, 0}, SlideOrRollMode::None, "slide"},
    };
    for (const auto& c : cases) {
        ImpactRig rig;
        auto entry = std::make_shared<InteractionBase>();
        entry->rollAudio = Clip("roll", 60);
        entry->slideAudio = Clip("slide", 60);
        // These ranges and the type volume of 0.5 all differ from the 1.0 expected at the end, so
        // any of them leaking into a slide or roll sound would show.
        entry->volumeRandomnessMinMAX = {0.2f, 0.2f};
        entry->pitchRandomnessMinMAX = {2, 2};
        AudioManager::SetVolume(AudioType::PhysicsSoundEffect, 0.5f);
        auto ballObject = SceneObject::Create("ball");
        ballObject->AddComponent<MarletEngine::Rigidbody>()->SetAngularVelocity(c.spin);
        auto collider = ballObject->AddComponent<Collider>();
        auto impact = ballObject->AddComponent<ImpactObject>();
        impact->audioManager = Impact("ball", 0, 1, entry);
        impact->audioManager->fallbackTags = 1;
        auto trigger = ballObject->AddComponent<SlideAndRollTrigger3D>();
        trigger->rollMode = c.roll;
        auto floor = SceneObject::Create("floor")->AddComponent<Collider>();
        // The components start here with the ball at the origin. The position is set afterwards,
        // so that it counts as movement and not as the starting place.
        rig.Frame();
        ballObject->GetTransform()->SetPosition(c.move);
        Physics::BeginContact(collider, floor, {{{0, 0, 0}, {0, 1, 0}}}, {});
        // 0.02 s steps: the first hears the contact begin, the 244 after it gather
        // 4.88 s of contact, and the test comes at the last of them.
        MarletEngine::Time::SetMaximumDeltaTime(10.0f);
        // These 244 steps are one for the begin and 243 stays, 4.86 s of contact, which is not yet
        // enough. The next step brings it to 4.88 s.
        rig.driver.Step(4.88f);
        EXPECT_TRUE(ImpactRig::Clips().empty()) << c.name;
        rig.driver.Step(0.02f);
        auto snap = Norq::Platform::HeadlessMixer::Snapshot();
        ASSERT_EQ(snap.size(), c.clip[0] ? 1u : 0u) << c.name;
        if (!c.clip[0]) continue;
        EXPECT_EQ(AudioSequenceFactory::RegisteredCount(), 1u) << c.name;
        EXPECT_EQ(snap[0].clip, c.clip) << c.name;
        EXPECT_EQ(snap[0].volume, 1.0f) << c.name;  // whatever the entry's ranges and the type's volume
        EXPECT_EQ(snap[0].pitch, 1.0f) << c.name;
    }
}

TEST(ImpactTest, SeveralTouchingCollidersGatherContactTimeFaster) {
    ImpactRig rig;
    auto entry = std::make_shared<InteractionBase>();
    entry->slideAudio = Clip("slide", 60);
    auto ball = SceneObject::Create("ball");
    ball->AddComponent<MarletEngine::Rigidbody>();
    auto collider = ball->AddComponent<Collider>();
    auto impact = ball->AddComponent<ImpactObject>();
    impact->audioManager = Impact("ball", 0, 1, entry);
    impact->audioManager->fallbackTags = 1;
    ball->AddComponent<SlideAndRollTrigger3D>();
    rig.Frame();
    // The ball has moved but has no spin, so of the two tests only the slide one can succeed.
    ball->GetTransform()->SetPosition({1, 0, 0});
    for (const char* name : {"floor", "wall"})
        Physics::BeginContact(collider, SceneObject::Create(name)->AddComponent<Collider>(), {{{0, 0, 0}, {0, 1, 0}}}, {});
    // Two stays a step of 0.02 s: 4.875 s gathered after 122 steps of stays.
    MarletEngine::Time::SetMaximumDeltaTime(10.0f);
    // 122 steps are one begin and 121 stays on two colliders, 121 * 0.04 = 4.84 s. One more step
    // gives 4.88 s, in half the time a single collider needs.
    rig.driver.Step(2.44f);
    EXPECT_TRUE(ImpactRig::Clips().empty());
    rig.driver.Step(0.02f);
    EXPECT_EQ(ImpactRig::Clips(), Strings{"slide"});
}

TEST(ImpactTest, AContactWithoutAClipLeavesNoRequestBehind) {
    ImpactRig rig;
    auto entry = std::make_shared<InteractionBase>();  // no slide or roll clip
    auto player = AudioManager::Player(AudioType::PhysicsSoundEffect);
    auto filter = std::make_shared<InteractionFilters>(AudioType::PhysicsSoundEffect, "f", 1, 0);
    filter->InteractionBaseList = {entry};
    // The player is called directly, so no tag check stands in the way. Three rounds would make
    // requests left in the registry add up.
    for (int i = 0; i < 3; ++i) player->PlayerAudioTask(filter, AudioInfo({}, CollisionType::Slide, true));
    EXPECT_EQ(AudioSequenceFactory::RegisteredCount(), 0u);
    EXPECT_EQ(Norq::Platform::HeadlessMixer::PlayingCount(), 0);
}

TEST(ImpactTest, ATriggerWithoutItsImpactObjectFailsWhenItStarts) {
    ImpactRig rig;
    auto object = SceneObject::Create("bare");
    object->AddComponent<ColliderTrigger3DAudio>();
    rig.Frame();
    // The error raised while the component starts is collected by the rig and does not escape from
    // Frame. The text is compared exactly, including its two spaces.
    EXPECT_EQ(rig.reports, Strings{"ImpactObject  is null"});
}

TEST(ImpactTest, CollisionSoundsTakeThePhysicsVolumeWhenTheyStartAndAreRecycledAtTheirEnd) {
    ImpactRig rig;
    // Set before the contact, because the volume is taken when the sound starts.
    AudioManager::SetVolume(AudioType::PhysicsSoundEffect, 0.5f);
    auto ball = rig.Make("ball", Impact("ball", 1), 0);
    auto floor = rig.Make("floor", Impact("floor", 1, 2), 0);
    rig.Touch(ball, floor);
    rig.Frame();
    auto snap = Norq::Platform::HeadlessMixer::Snapshot();
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0].volume, 0.5f);
    EXPECT_EQ(snap[0].spatialBlend, 1.0f);
    // Together with the frame above this makes 0.75 s, past the end of the clip, so both the
    // source and its request must have been given back.
    rig.Frames(5);  // the 0.5 s clip ended
    EXPECT_EQ(AudioSourceObjectFactory::Inst()->ActiveCount(), 0u);
    EXPECT_EQ(AudioSequenceFactory::RegisteredCount(), 0u);
}

}  // namespace
