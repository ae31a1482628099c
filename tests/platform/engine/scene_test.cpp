/*
 * Builds scenes, templates and data assets from JSON and copies object trees, with a few small
 * types registered for the purpose. A description names a type and its fields; the field tables
 * registered below turn each JSON value into a member, references between ids become pointers, and
 * only then do components wake. Mover carries the evidence: it counts its Awake calls and notes
 * what its fields held at that moment. Failed loads must leave the scene tree as it was. The Rig
 * resets the shared counter and installs the asset resolver that these steps depend on.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/field_table.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/host.h"
#include "platform/engine/scene_description.h"
#include "platform/log/engine_log.h"
#include "probe.h"

using namespace MarletEngine;
using Norq::Platform::FieldTables;
using Norq::Platform::SceneDescription;
using Norq::Platform::VirtualFrameDriver;
using Json = nlohmann::json;

namespace SceneTests {

// A plain record without an object base. It is used nested in Mover and as a list element in
// Settings.
struct Stats {
    int32_t hp = 0;
    float armor = 0;
};

class Icon : public MarletEngine::Object {
    NORQ_OBJECT(Icon)
public:
    Icon() = default;
    // Keeps the key as its name, so a test can see which asset was resolved.
    explicit Icon(std::string key) { SetName(std::move(key)); }
};

// Everything a field can hold.
class Mover : public ScriptComponent {
    NORQ_OBJECT(Mover)
public:
    Mover() = default;
    // Shared by all instances and carried from test to test, so the Rig sets it back to 0.
    static inline int awakes = 0;
    float speed = 0;
    int32_t hits = 0;
    // Holds 0 to 255: the descriptions use 200, which fits, and 300, which must be refused.
    uint8_t level = 0;
    std::string label;
    bool loop = false;
    Vector3 offset;
    Quaternion turn;
    std::vector<int32_t> path;
    std::shared_ptr<Transform> target;
    std::shared_ptr<Mover> buddy;
    // Absent from the descriptions here; a test sets it by hand to an object outside the copied
    // tree.
    std::shared_ptr<SceneObject> outside;
    std::vector<std::shared_ptr<SceneObject>> waypoints;
    Stats stats;
    std::shared_ptr<Icon> icon;
    // What the fields held when the component woke.
    float speedAtAwake = -1;
    bool hadTargetAtAwake = false;

    const std::string& Label() const { return label; }
    // The brackets show that the setter ran: "hero" becomes "[hero]", while a direct write to the
    // member would leave "hero".
    void SetLabel(std::string v) { label = "[" + v + "]"; }

protected:
    // Takes the snapshot that tells fields set before waking from fields set after it.
    void Awake() override {
        ++awakes;
        speedAtAwake = speed;
        hadTargetAtAwake = target != nullptr;
    }
};

class Needed : public ScriptComponent {
    NORQ_OBJECT(Needed)
public:
    Needed() = default;
};
// Carries a mark in its registration that demands a Needed beside it, so loading this type alone
// must add both.
class Needing : public ScriptComponent {
    NORQ_OBJECT(Needing)
public:
    Needing() = default;
};

}  // namespace SceneTests

NORQ_DECLARE_TYPE(SceneTests::Stats)
NORQ_TYPE_EXTERN(SceneTests::Stats) {}
// These names are the whole record: a key such as "mana" has no entry and makes the load fail.
NORQ_FIELDS(SceneTests::Stats) { f.Field("hp", &SceneTests::Stats::hp).Field("armor", &SceneTests::Stats::armor); }
NORQ_TYPE(SceneTests::Icon) { b.Base<MarletEngine::Object>().Ctor<>(); }
NORQ_TYPE(SceneTests::Mover) { b.Base<ScriptComponent>().Ctor<>(); }
NORQ_FIELDS(SceneTests::Mover) {
    using M = SceneTests::Mover;
    // The strings are the keys a description may use. What Mover records while waking is left out,
    // so no description can set it. The label goes through its getter and setter, and the alias
    // lets "moveSpeed" fill speed.
    f.Field("speed", &M::speed)
        .Field("hits", &M::hits)
        .Field("level", &M::level)
        .Field("loop", &M::loop)
        .Field("offset", &M::offset)
        .Field("turn", &M::turn)
        .Field("path", &M::path)
        .Field("target", &M::target)
        .Field("buddy", &M::buddy)
        .Field("outside", &M::outside)
        .Field("waypoints", &M::waypoints)
        .Field("stats", &M::stats)
        .Field("icon", &M::icon)
        .Property("label", &M::Label, &M::SetLabel)
        .Alias("moveSpeed", "speed");
}
NORQ_TYPE(SceneTests::Needed) { b.Base<ScriptComponent>().Ctor<>(); }
// Descriptions write these type names with a dot, so this one is "SceneTests.Needing".
NORQ_TYPE(SceneTests::Needing) {
    b.Base<ScriptComponent>().Ctor<>().Mark<RequireComponent>(System::TypeOf<SceneTests::Needed>());
}

namespace {

using SceneTests::Mover;

struct Rig {
    VirtualFrameDriver driver;
    Rig() {
        Mover::awakes = 0;
        // Knows one key for one type and answers null to the rest, which a load has to turn into
        // an error. The resolver is static, so the destructor takes it out again.
        FieldTables::SetAssetResolver([](const System::Type* type, const std::string& key) -> System::ObjectPtr {
            if (type == System::TypeOf<SceneTests::Icon>() && key == "icons/star") {
                // Makes a new Icon at each call, so two fields share one only if the pointer
                // itself was copied.
                return std::make_shared<SceneTests::Icon>(key);
            }
            return nullptr;
        });
    }
    ~Rig() { FieldTables::SetAssetResolver(nullptr); }
};

// Objects and components draw their ids from one set: 1 and 3 are objects, 2 and 4 components.
// Mover 2 refers to 3 and 4, which come later in the text, so references can be resolved only once
// everything is built. "offset" leaves out y, and one component has no id as nothing refers to it.
const char* kLevel = R"({
  "name": "Level", "path": "scenes/level",
  "objects": [
    { "id": 1, "name": "Player", "tag": "Player", "layer": 3,
      "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
      "components": [
        { "id": 2, "type": "SceneTests.Mover",
          "fields": { "moveSpeed": 4.5, "hits": -3, "level": 200, "label": "hero", "loop": true,
                      "offset": { "x": 1, "z": 2 }, "turn": [0, 0, 0, 1], "path": [3, 1, 2],
                      "target": { "ref": 3 }, "buddy": { "ref": 4 }, "waypoints": [ { "ref": 3 }, { "ref": 1 } ],
                      "stats": { "hp": 10, "armor": 0.5 }, "icon": { "asset": "icons/star" } } },
        { "type": "SceneTests.Needing" } ],
      "children": [
        { "id": 3, "name": "Hand", "active": false },
        { "name": "Pet", "components": [ { "id": 4, "type": "SceneTests.Mover", "enabled": false } ] } ] } ] })";

TEST(SceneDescriptions, BuildObjectsFieldsAndReferencesBeforeWaking) {
    Rig rig;
    std::vector<std::string> loaded;
    // The handler checks the count itself, at the moment of the event. The two are the Movers of
    // Player and Pet: a disabled component still wakes.
    Scenes::SceneLoaded() += System::Action<Scene, LoadSceneMode>([&](Scene s, LoadSceneMode m) {
        loaded.push_back(s.Name() + (m == LoadSceneMode::Single ? " single" : " additive"));
        // Everything woke before the event.
        EXPECT_EQ(Mover::awakes, 2);
    });
    auto old = SceneObject::Create("Old");
    auto kept = SceneObject::Create("Kept");
    // Taken out of the replacement: a single load destroys "Old" but has to leave this one alive.
    Scenes::KeepAcrossLoads(kept);

    // The string_view picks the overload that takes text and parses it.
    Scene scene = SceneDescription::Load(std::string_view(kLevel), LoadSceneMode::Single);
    EXPECT_EQ(loaded, std::vector<std::string>{"Level single"});
    EXPECT_EQ(Scenes::ActiveScene(), scene);
    EXPECT_EQ(Scenes::SceneCount(), 1);
    EXPECT_EQ(scene.Path(), "scenes/level");
    // The pointer itself is still set; Alive asks whether the object has been destroyed.
    EXPECT_FALSE(Alive(old));
    EXPECT_TRUE(Alive(kept));

    auto player = SceneObject::Find("Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->Tag(), "Player");
    EXPECT_EQ(player->Layer(), 3);
    EXPECT_EQ(player->GetTransform()->Position(), Vector3(1, 2, 3));
    EXPECT_EQ(player->GetTransform()->LocalScale(), Vector3(2, 2, 2));
    // A turn of 90 degrees about y takes the forward axis from z to x.
    EXPECT_EQ(player->GetTransform()->Forward(), Vector3(1, 0, 0));
    auto mover = player->GetComponent<Mover>();
    EXPECT_FLOAT_EQ(mover->speed, 4.5f) << "set under its older name";
    // The value at Awake shows the order: fields first, then waking. The default of -1 would
    // remain if Awake had not run.
    EXPECT_FLOAT_EQ(mover->speedAtAwake, 4.5f);
    EXPECT_TRUE(mover->hadTargetAtAwake);
    EXPECT_EQ(mover->hits, -3);
    EXPECT_EQ(mover->level, 200);
    EXPECT_EQ(mover->label, "[hero]") << "through the property's setter";
    EXPECT_TRUE(mover->loop);
    // The y left out of the description stays 0.
    EXPECT_EQ(mover->offset, Vector3(1, 0, 2));
    EXPECT_EQ(mover->path, (std::vector<int32_t>{3, 1, 2}));
    auto hand = player->GetTransform()->Find("Hand");
    EXPECT_EQ(mover->target, hand) << "an object id read as its transform";
    EXPECT_FALSE(hand->GetSceneObject()->ActiveSelf());
    auto pet = player->GetTransform()->Find("Pet")->GetSceneObject();
    // Reference 4 names the component on Pet, not the object that carries it.
    EXPECT_EQ(mover->buddy, pet->GetComponent<Mover>());
    EXPECT_FALSE(mover->buddy->Enabled());
    ASSERT_EQ(mover->waypoints.size(), 2u);
    EXPECT_EQ(mover->waypoints[0], hand->GetSceneObject());
    EXPECT_EQ(mover->waypoints[1], player);
    EXPECT_EQ(mover->stats.hp, 10);
    EXPECT_FLOAT_EQ(mover->stats.armor, 0.5f);
    ASSERT_TRUE(mover->icon);
    EXPECT_EQ(mover->icon->Name(), "icons/star");
    EXPECT_TRUE(player->GetComponent<SceneTests::Needed>()) << "required by Needing";
}

TEST(SceneDescriptions, AdditiveLoadsKeepTheOthers) {
    Rig rig;
    auto first = Scenes::ActiveScene();
    SceneDescription::Load(std::string_view(R"({"name": "Extra", "objects": [{"name": "A"}]})"),
                           LoadSceneMode::Additive);
    EXPECT_EQ(Scenes::SceneCount(), 2);
    // An additive load does not change the active scene; a single load does.
    EXPECT_EQ(Scenes::ActiveScene(), first);
    EXPECT_TRUE(SceneObject::Find("A"));
    // Objects belong to their scene, so "A" goes with it.
    EXPECT_TRUE(Scenes::UnloadScene(Scenes::GetSceneByName("Extra")));
    EXPECT_FALSE(SceneObject::Find("A"));
}

// Unloads and loads asked for by the destruction callbacks of the scene going away.
TEST(SceneDescriptions, LoadsAndUnloadsFromDestructionCallbacks) {
    Rig rig;
    auto log = std::make_shared<EngineTests::Log>();
    auto probeIn = [&](const Scene& scene, const std::string& tag, std::function<void()> onDestroy) {
        // Create takes no scene and puts the object into the active one, so the scene is made
        // active first.
        Scenes::SetActiveScene(scene);
        auto p = std::make_shared<EngineTests::Probe>();
        p->log = log;
        p->tag = tag;
        // Copies onDestroy, since the hook runs long after this call has returned. The callbacks
        // passed in refer to locals of the test, which outlive the scenes unloaded here.
        p->hook = [onDestroy](const std::string& what) {
            if (what == "OnDestroy" && onDestroy) onDestroy();
        };
        SceneObject::Create(tag)->AddComponentInstance(p);
    };
    const Scene main = Scenes::ActiveScene();

    // Its own scene again while that unload runs: refused, the unload goes on once.
    const Scene other = Scenes::CreateScene("Other");
    // Starts as true, so the false below can only come from the refused call inside the callback.
    bool again = true;
    probeIn(other, "o", [&] { again = Scenes::UnloadScene(other); });
    EXPECT_TRUE(Scenes::UnloadScene(other));
    EXPECT_FALSE(again);
    EXPECT_EQ(Scenes::SceneCount(), 1);
    EXPECT_EQ(Scenes::ActiveScene(), main);

    // The only other scene: refused too, as it would leave no scene loaded.
    const Scene last = Scenes::CreateScene("Last");
    bool mainGone = true;
    // While "Last" is going away, the main scene is the only one left, so unloading it must return
    // false.
    probeIn(last, "l", [&] { mainGone = Scenes::UnloadScene(main); });
    {
        Norq::Platform::ScopedLogCapture capture;
        EXPECT_TRUE(Scenes::UnloadScene(last));
    }
    EXPECT_FALSE(mainGone);
    EXPECT_EQ(Scenes::SceneCount(), 1);
    EXPECT_TRUE(Scenes::ActiveScene().IsLoaded());

    // An object made by a destruction callback of a single load lands in the new
    // scene and wakes with it.
    probeIn(main, "m", [&] {
        auto p = std::make_shared<EngineTests::Probe>();
        p->log = log;
        p->tag = "spawned";
        SceneObject::Create("Spawned")->AddComponentInstance(p);
    });
    // Drops the lines of the earlier probes, as they share one log.
    log->clear();
    const Scene level = SceneDescription::Load(std::string_view(R"({"name": "Level", "objects": []})"),
                                               LoadSceneMode::Single);
    // The spawned object wakes after the old scene's callbacks and gets no OnDisable or OnDestroy,
    // so it did not go down with that scene. No Start either, because no frame has run.
    EXPECT_EQ(*log, (EngineTests::Log{"m.OnDisable", "m.OnDestroy", "spawned.Awake", "spawned.OnEnable"}));
    auto spawned = SceneObject::Find("Spawned");
    ASSERT_TRUE(spawned);
    EXPECT_EQ(spawned->GetScene(), level);
    EXPECT_EQ(Scenes::SceneCount(), 1);
}

// One faulty description, with a piece of text the error message must contain so that the culprit
// can be found from the message.
struct BadCase {
    const char* name;
    const char* text;
    const char* mentions;
};
// Printed by its name, so test names stay readable and stable.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadDescriptions : public testing::TestWithParam<BadCase> {};

TEST_P(BadDescriptions, AreFormatErrorsThatLeaveNothing) {
    Rig rig;
    // Taken before a single load, which would replace the current scene on success. The failure
    // has to come before that scene is touched.
    const auto before = Norq::Platform::EngineHost::DumpTree();
    try {
        SceneDescription::Load(std::string_view(GetParam().text), LoadSceneMode::Single);
        // Reached only if the load succeeds. An exception of another type is not caught here and
        // fails the test as well.
        FAIL() << "no error";
    } catch (const System::FormatException& e) {
        EXPECT_NE(std::string(e.Message()).find(GetParam().mentions), std::string::npos) << e.Message();
    }
    // The UnknownType case lists a good Mover before the unknown type, so waking components while
    // they are read would show up here.
    EXPECT_EQ(Mover::awakes, 0);
    EXPECT_EQ(Norq::Platform::EngineHost::DumpTree(), before);
    EXPECT_EQ(Scenes::SceneCount(), 1);
}

// Each case breaks one rule. Level 300 does not fit a uint8_t, reference 9 names no id, and
// reference 1 names a scene object where an Icon is wanted. The names become part of the test
// names, so they must be unique and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Engine, BadDescriptions,
    testing::Values(
        BadCase{"MalformedJson", R"({"objects": [)", "Malformed"},
        BadCase{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "SceneTests.Mover"},
                 {"type": "SceneTests.Nothing"}]}]})", "SceneTests.Nothing"},
        BadCase{"NotAComponent", R"({"objects": [{"components": [{"type": "SceneTests.Icon"}]}]})", "SceneTests.Icon"},
        BadCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "SceneTests.Mover",
                 "fields": {"speedy": 1}}]}]})", "speedy"},
        BadCase{"WrongKind", R"({"objects": [{"components": [{"type": "SceneTests.Mover",
                 "fields": {"hits": "many"}}]}]})", "hits"},
        BadCase{"OutOfRange", R"({"objects": [{"components": [{"type": "SceneTests.Mover",
                 "fields": {"level": 300}}]}]})", "level"},
        BadCase{"DanglingReference", R"({"objects": [{"components": [{"type": "SceneTests.Mover",
                 "fields": {"target": {"ref": 9}}}]}]})", "9"},
        BadCase{"ReferenceOfTheWrongKind", R"({"objects": [{"id": 1, "components": [{"type": "SceneTests.Mover",
                 "fields": {"icon": {"ref": 1}}}]}]})", "icon"},
        BadCase{"DuplicateId", R"({"objects": [{"id": 1}, {"id": 1}]})", "twice"},
        BadCase{"MissingAsset", R"({"objects": [{"components": [{"type": "SceneTests.Mover",
                 "fields": {"icon": {"asset": "icons/none"}}}]}]})", "icons/none"},
        BadCase{"NestedRecordField", R"({"objects": [{"components": [{"type": "SceneTests.Mover",
                 "fields": {"stats": {"mana": 1}}}]}]})", "mana"},
        BadCase{"UnknownObjectKey", R"({"objects": [{"name": "A", "colour": "red"}]})", "colour"},
        BadCase{"ChildrenNotAList", R"({"objects": [{"name": "A", "children": {}}]})", "children"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(Instantiate, CopiesATemplateWithReferencesIntoTheCopy) {
    Rig rig;
    auto outsider = SceneObject::Create("Outsider");
    // A template is one object written directly, with no "objects" list around it. Its buddy
    // reference points at the Mover itself, and target points at a child.
    auto prototype = SceneDescription::BuildTemplate(Json::parse(R"({
        "id": 1, "name": "Enemy", "transform": { "position": [5, 0, 0] },
        "components": [ { "id": 2, "type": "SceneTests.Mover",
                          "fields": { "speed": 2, "path": [1, 2], "target": { "ref": 3 }, "buddy": { "ref": 2 },
                                      "stats": { "hp": 7 }, "icon": { "asset": "icons/star" } } } ],
        "children": [ { "id": 3, "name": "Eye" } ] })"));
    EXPECT_EQ(Mover::awakes, 0) << "a template never wakes";
    EXPECT_FALSE(prototype->GetScene().IsValid());
    // Set by hand, because ids reach only what is inside the template.
    prototype->GetComponent<Mover>()->outside = outsider;

    auto a = Object::Instantiate(prototype);
    auto b = Object::Instantiate(prototype);
    // One for each copy and none for the template.
    EXPECT_EQ(Mover::awakes, 2);
    EXPECT_EQ(a->Name(), "Enemy(Clone)");
    EXPECT_EQ(a->GetScene(), Scenes::ActiveScene());
    EXPECT_EQ(a->GetTransform()->Position(), Vector3(5, 0, 0));
    // Both copies are looked at, since a reference still leading into the template or into the
    // other copy would pass a check for null.
    auto ma = a->GetComponent<Mover>();
    auto mb = b->GetComponent<Mover>();
    EXPECT_FLOAT_EQ(ma->speedAtAwake, 2.0f) << "copied before waking";
    EXPECT_EQ(ma->target, a->GetTransform()->Find("Eye")) << "inside the copy";
    EXPECT_EQ(ma->buddy, ma);
    EXPECT_EQ(mb->buddy, mb);
    EXPECT_EQ(ma->outside, outsider) << "outside the tree: shared";
    EXPECT_EQ(ma->icon, mb->icon) << "assets are shared";
    EXPECT_EQ(ma->stats.hp, 7);
    // Changes one copy to show that the other has a list of its own, still with two entries.
    ma->path.push_back(3);
    EXPECT_EQ(mb->path.size(), 2u) << "values are copies";

    // From a component: the copy's matching component, under a parent.
    auto parent = SceneObject::Create("Parent")->GetTransform();
    parent->SetPosition({0, 10, 0});
    // Given a component, it copies the whole object and returns the matching component of the
    // copy. The local position (5, 0, 0) under a parent at (0, 10, 0) gives (5, 10, 0) in the
    // world.
    auto mc = Object::Instantiate(ma, parent);
    ASSERT_TRUE(mc);
    EXPECT_NE(mc, ma);
    EXPECT_EQ(mc->GetTransform()->Parent(), parent);
    EXPECT_EQ(mc->GetTransform()->Position(), Vector3(5, 10, 0)) << "local placement kept";

    // A template goes like any object; its self-reference goes with it.
    Object::DestroyImmediate(prototype);
    EXPECT_FALSE(Alive(prototype));
    // Two copies of the template and the copy made from a component; destroying the template wakes
    // nothing.
    EXPECT_EQ(Mover::awakes, 3);
}

// A data asset: a registered class filled outside any scene.
class Settings : public System::Object {
    // Derives from System::Object and not from a component, so it belongs to no scene object and
    // has no Awake.
    NORQ_OBJECT(Settings)
public:
    Settings() = default;
    std::string title;
    std::vector<SceneTests::Stats> levels;
    std::shared_ptr<SceneTests::Icon> icon;
};

}  // namespace

// Registered outside the unnamed namespace, which is closed above and opened again below for this.
NORQ_TYPE(Settings) { b.Ctor<>(); }
NORQ_FIELDS(Settings) { f.Field("title", &Settings::title).Field("levels", &Settings::levels).Field("icon", &Settings::icon); }

namespace {

TEST(SceneDescriptions, DataAssetsFillThroughTheTables) {
    Rig rig;
    // Created through the type record, which needs the constructor registered above. The result
    // comes back as a base pointer, hence the cast.
    auto asset = std::dynamic_pointer_cast<Settings>(System::TypeOf<Settings>()->CreateInstance());
    // The first level gives no armor, so that member keeps its default of 0; the second sets both.
    SceneDescription::FillFields(*asset, Json::parse(R"({"title": "春天", "levels": [{"hp": 1}, {"hp": 2, "armor": 1.5}],
                                                         "icon": {"asset": "icons/star"}})"));
    EXPECT_EQ(asset->title, "春天");
    ASSERT_EQ(asset->levels.size(), 2u);
    EXPECT_EQ(asset->levels[1].hp, 2);
    EXPECT_FLOAT_EQ(asset->levels[1].armor, 1.5f);
    EXPECT_TRUE(asset->icon);
    // There are no ids around a lone asset, so a reference has nothing to point to.
    EXPECT_THROW(SceneDescription::FillFields(*asset, Json::parse(R"({"icon": {"ref": 1}})")), System::FormatException);
    // A number is not turned into text.
    EXPECT_THROW(SceneDescription::FillFields(*asset, Json::parse(R"({"title": 5})")), System::FormatException);
}

// Counts before its first yield too, so even a single step taken at once would show.
System::Collections::Iterator TwoSteps(std::shared_ptr<int> steps) {
    ++*steps;
    co_yield nullptr;
    ++*steps;
}

TEST(Instantiate, ATemplatesComponentsRunNoRoutines) {
    Rig rig;
    auto steps = std::make_shared<int>(0);
    {
        Norq::Platform::ScopedLogCapture capture;
        auto made = SceneDescription::BuildTemplate(Json::parse(R"({"name": "T", "components": [{"type": "SceneTests.Mover"}]})"));
        // It never woke, and nothing would stop the routine when the template goes.
        EXPECT_EQ(made->GetComponent<Mover>()->StartRoutine(TwoSteps(steps)), nullptr);
        // The refusal is logged once and the handle is null.
        EXPECT_EQ(capture.Sink().Lines().size(), 1u);
    }
    // The template has left its block by now, and neither the call nor these frames may have run a
    // step.
    rig.driver.StepFrames(2);
    EXPECT_EQ(*steps, 0);
}

TEST(Instantiate, RefusesComponentsItCannotCopyAndBuildsNothing) {
    Rig rig;
    auto o = SceneObject::Create("o");
    o->AddComponent<EngineTests::Probe>();  // no type record
    // Compared after the refusal, so a half-built copy left in the scene would be noticed.
    const int roots = Scenes::ActiveScene().RootCount();
    EXPECT_THROW(Object::Instantiate(o), System::NotSupportedException);
    EXPECT_EQ(Scenes::ActiveScene().RootCount(), roots);
    // A null original is a wrong argument, told apart from a component that cannot be copied.
    EXPECT_THROW(Object::Instantiate(std::shared_ptr<SceneObject>()), System::ArgumentException);
}

}  // namespace
