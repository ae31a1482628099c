/*
 * Checks the leaf spawner behind ILoadingService by stepping virtual frames of 0.02 s and reading
 * the scene and the reuse queue. The rig resolves the service from the base container, builds a
 * small leaf scene and hands its objects over through the setters; a spawning test then scripts
 * the random draws, calls LeafFall and steps frames. A spawned leaf appears as a child of the box,
 * and after its move it is inactive and waits in leafQueue for a later spawn. Frame counts matter:
 * the first spawn falls on frame 25, at 0.5 s.
 */
#include "shell/screens/loading_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container/provider/service_provider_service_extensions.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "screens_rig.h"

namespace ShellTests {
namespace {

using Main::MainProject::UI::LoadingUI::LeafMono;
using Main::Services::Loading::ILoadingService;
using Main::Services::Loading::LeafView;
using MarletEngine::SceneObject;
using MarletEngine::Vector3;

// A canvas with the leaf box, the two markers and a leaf template with two sprites.
struct LeavesRig : ScreensRig {
    // The ScreensRig constructor has already registered the service when this member is
    // initialised, so the lookup has to stay in the derived rig.
    std::shared_ptr<ILoadingService> service =
        Norq::ServiceProviderServiceExtensions::GetRequiredService<ILoadingService>(Norq::ContainerManager::BaseProvider());
    // Members are initialised in the order of their declaration: the canvas must come before the
    // box and the template, and both sprites before the leaf that lists them.
    std::shared_ptr<SceneObject> canvas = [] {
        auto o = SceneObject::Create("Canvas");
        o->AddComponent<MarletEngine::Canvas>();
        return o;
    }();
    std::shared_ptr<MarletEngine::Transform> box = Rect("Leaf_Box", canvas->GetTransform());
    std::shared_ptr<MarletEngine::Transform> start = Rect("StartPos", box);
    std::shared_ptr<MarletEngine::Transform> end = Rect("EndPos", box);
    std::shared_ptr<MarletEngine::Sprite> red = MakeSprite("leaf_red");
    std::shared_ptr<MarletEngine::Sprite> gold = MakeSprite("leaf_gold");
    // The template hangs under the canvas and not under the box, so Leaves() does not count it.
    std::shared_ptr<SceneObject> leaf = [this] {
        auto rect = Rect("leaf", canvas->GetTransform());
        rect->GetSceneObject()->AddComponent<MarletEngine::UI::Image>();
        rect->GetSceneObject()->AddComponent<LeafMono>()->LeafArr = {red, gold};
        return rect->GetSceneObject();
    }();

    LeavesRig() {
        // A leaf's random offset is added to x and y of both ends: offset 50 gives a flight from
        // (50, 50, 0) to (150, -450, 0).
        start->SetLocalPosition({0, 0, 0});
        end->SetLocalPosition({100, -500, 0});
        service->SetLeafBox(box);
        service->SetStartPos(start);
        service->SetEndPos(end);
        service->SetLeaf(leaf);
    }

    static std::shared_ptr<MarletEngine::Transform> Rect(const std::string& name,
                                                         const std::shared_ptr<MarletEngine::Transform>& parent) {
        auto o = SceneObject::Create(name);
        auto rect = o->AddComponent<MarletEngine::RectTransform>();
        rect->SetParent(parent, false);
        return rect;
    }
    static std::shared_ptr<MarletEngine::Sprite> MakeSprite(const std::string& name) {
        auto sprite = MarletEngine::Sprite::Create(std::make_shared<MarletEngine::Texture2D>("leaves", 64, 64), {0, 0, 32, 32});
        sprite->SetName(name);
        return sprite;
    }
    // Leaves made so far (the template's copies under the box).
    std::vector<std::shared_ptr<SceneObject>> Leaves() const {
        std::vector<std::shared_ptr<SceneObject>> out;
        for (int32_t i = 0; i < box->ChildCount(); ++i) {
            auto child = box->GetChild(i)->GetSceneObject();
            // The two markers are children of the box as well and are skipped because they have no
            // LeafMono. Finished leaves stay under the box, inactive, and still count.
            if (child->GetComponent<LeafMono>()) out.push_back(child);
        }
        return out;
    }
};

TEST(LoadingServiceTest, TheFirstLeafComesAfterHalfASecondAndFliesItsPath) {
    LeavesRig rig;
    // offset 50, then the sprite draw, then the next gap.
    rig.random->doubles = {ShareOf(50.0f, -400.0f, 400.0f), 0.9};
    // Index 1 picks the second entry of LeafArr, the gold sprite. The share scripted above is 450
    // / 800 = 0.5625, which the range -400 to 400 turns back into 50.
    rig.random->ints = {1};
    rig.service->LeafFall();
    rig.Frames(24);  // 0.48 s
    EXPECT_TRUE(rig.Leaves().empty());
    rig.Frame();  // the 0.5 s pass
    auto leaves = rig.Leaves();
    ASSERT_EQ(leaves.size(), 1u);
    auto leafObject = leaves[0];
    EXPECT_EQ(leafObject->GetTransform()->LocalPosition(), (Vector3{50, 50, 0}));
    EXPECT_EQ(leafObject->GetComponent<MarletEngine::UI::Image>()->GetSprite(), rig.gold);
    // Stopping ends the spawning, not the flight: the leaf in the air still reaches its end and is
    // queued.
    rig.service->StopLeafFall();
    rig.Frames(160);  // 3.2 s: the move has ended
    EXPECT_EQ(leafObject->GetTransform()->LocalPosition(), (Vector3{150, -450, 0}));
    EXPECT_FALSE(leafObject->ActiveSelf());
    ASSERT_EQ(rig.service->leafQueue().size(), 1u);
    EXPECT_EQ(rig.service->leafQueue().front()->SceneObject, leafObject);
    EXPECT_EQ(rig.Leaves().size(), 1u);  // stopped: no more spawns
    EXPECT_TRUE(rig.errors.empty());
}

TEST(LoadingServiceTest, FinishedLeavesAreReusedOldestFirst) {
    LeavesRig rig;
    rig.random->doubles = {0.5, 0.0};  // offset 0, every later gap 0: a leaf each pass
    rig.service->LeafFall();
    rig.Frames(25);
    // Passes 25, 26 and 27 each spawn a leaf, which makes three.
    rig.Frames(2);
    auto made = rig.Leaves();
    ASSERT_EQ(made.size(), 3u);
    rig.service->StopLeafFall();
    // The third leaf starts on frame 27, so these 155 frames give it 3.1 s to finish its move.
    rig.Frames(155);
    ASSERT_EQ(rig.service->leafQueue().size(), 3u);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(rig.service->leafQueue()[i]->SceneObject, made[i]);

    rig.service->LeafFall();
    rig.Frames(25);
    EXPECT_EQ(rig.Leaves().size(), 3u);  // no new copy while one waits
    // The spawn took the front of the queue, so three waiting leaves become two and made[1] is
    // next.
    ASSERT_EQ(rig.service->leafQueue().size(), 2u);
    EXPECT_TRUE(made[0]->ActiveSelf());
    EXPECT_EQ(rig.service->leafQueue().front()->SceneObject, made[1]);
    rig.service->StopLeafFall();
}

TEST(LoadingServiceTest, DestroyedLeavesAreDroppedNeverReused) {
    LeavesRig rig;
    rig.random->doubles = {0.5, 0.0};  // a leaf each pass
    rig.service->LeafFall();
    rig.Frames(27);
    const auto first = rig.Leaves();
    ASSERT_EQ(first.size(), 3u);
    rig.service->StopLeafFall();
    rig.Frames(155);
    ASSERT_EQ(rig.service->leafQueue().size(), 3u);
    // Falling again: the oldest leaf flies; then the loading panel is released and its
    // leaves go with it, the one in flight and the two queued.
    rig.service->LeafFall();
    rig.Frames(25);
    ASSERT_EQ(rig.service->leafQueue().size(), 2u);
    // The loop walks the copied list, so it does not depend on the box's child list, which changes
    // as leaves are destroyed.
    for (const auto& leaf : first) MarletEngine::Object::DestroyImmediate(leaf);
    rig.Frames(2);  // two spawns
    // The entries of destroyed leaves are dropped on the way to a live one, and with none left
    // each spawn makes a new copy.
    EXPECT_TRUE(rig.service->leafQueue().empty());
    const auto made = rig.Leaves();
    ASSERT_EQ(made.size(), 2u);  // new, live copies
    for (const auto& leaf : made) EXPECT_TRUE(leaf->ActiveSelf());
    rig.service->StopLeafFall();
    rig.Frames(160);  // the leaf destroyed in flight never comes back
    ASSERT_EQ(rig.service->leafQueue().size(), 2u);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(rig.service->leafQueue()[i]->SceneObject, made[i]);
    EXPECT_TRUE(rig.errors.empty());
}

TEST(LoadingServiceTest, StopBeforeAnyFallDoesNothing) {
    LeavesRig rig;
    rig.service->StopLeafFall();
    // 60 frames are 1.2 s, well past the 0.5 s before a first spawn, so a spawner started by
    // mistake would show.
    rig.Frames(60);
    EXPECT_TRUE(rig.Leaves().empty());
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);
}

TEST(LoadingServiceTest, ASecondFallReplacesTheRunningSpawner) {
    LeavesRig rig;
    rig.random->doubles = {0.5, 0.9};
    rig.service->LeafFall();
    rig.Frame();
    rig.service->LeafFall();
    rig.Frames(3);
    // A running spawner holds one place in the queue; a count of 2 would mean that the first one
    // still runs beside the second.
    EXPECT_EQ(rig.micro->QueuedCount(), 1u);
    rig.service->StopLeafFall();
    // The count is read after two more frames, which gives the stopped spawner time to leave the
    // queue.
    rig.Frames(2);
    EXPECT_EQ(rig.micro->QueuedCount(), 0u);
}

TEST(LoadingServiceTest, AFailedSpawnIsReportedAndTheSpawnerGoesOn) {
    LeavesRig rig;
    // This has to happen before the fall, because the spawned copies take their sprite list from
    // the template.
    rig.leaf->GetComponent<LeafMono>()->LeafArr = {rig.red};  // a second sprite is missing
    rig.random->doubles = {0.5, 0.0};
    // Pass 25 draws index 1, past the end of the one-entry list, and fails; pass 26 draws 0 and
    // succeeds.
    rig.random->ints = {1, 0};
    rig.service->LeafFall();
    rig.Frames(26);
    // The failed spawn had already put its copy under the box, which is why two leaves are counted
    // below after one good spawn.
    EXPECT_EQ(rig.errors.size(), 1u);
    EXPECT_EQ(rig.micro->QueuedCount(), 1u);
    // The next spawn draws sprite 0 and flies.
    EXPECT_EQ(rig.Leaves().size(), 2u);
    rig.service->StopLeafFall();
}

}  // namespace
}  // namespace ShellTests
