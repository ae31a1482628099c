/*
 * Checks a component that maps text keys to scene objects, components and assets, and the entry
 * type it stores. A template built from JSON is instantiated, so each lookup runs against a copy
 * whose references have to point into that copy. Untyped lookups return the bound object itself,
 * typed ones convert it to what was asked for, and entries added at run time are found by the same
 * lookups. The last test uses the entry type alone, for its key clean-up and its equality.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/text.h"
#include "ui/reference_manager.h"

namespace Norq::Game {
namespace {

using MarletEngine::SceneObject;
using MarletEngine::UI::Image;
using MarletEngine::UI::Text;
using Platform::SceneDescription;

// A card: its title (a text with an image beside it), its icon object, and an entry
// bound to nothing. The editor list names "Title" twice and holds an entry without key.
std::shared_ptr<SceneObject> Card() {
    // The two "Title" entries point at different things, component 3 (the text) and object 4 (the
    // icon object), so the result of a lookup tells which entry won. "Empty" has a key but no
    // object, which is a different case from a key that is absent.
    return SceneDescription::BuildTemplate(nlohmann::json::parse(R"json({
        "id": 1, "name": "Card",
        "components": [{"type": "Norq.Game.ReferenceManager", "fields": {"_tempReferences": [
            {"key": "Title", "obj": {"ref": 3}},
            {"key": "", "obj": {"ref": 1}},
            {"key": "Title", "obj": {"ref": 4}},
            {"key": "Icon (1)", "obj": {"ref": 4}},
            {"key": "Card", "obj": {"ref": 1}},
            {"key": "Empty"}]}}],
        "children": [
            {"id": 2, "name": "Title", "components": [{"id": 3, "type": "MarletEngine.UI.Text"},
                                                        {"type": "MarletEngine.UI.Image"}]},
            {"id": 4, "name": "Icon"}]})json"));
}

// Member order matters: the driver is built first and destroyed last, and the card is copied from
// a prototype that already exists. The destructor body runs before the members go, so the
// prototype is destroyed while the driver is still there.
struct Rig {
    Platform::VirtualFrameDriver driver;
    std::shared_ptr<SceneObject> prototype = Card();
    std::shared_ptr<SceneObject> card = SceneObject::Instantiate(prototype);
    std::shared_ptr<ReferenceManager> refs = card->GetComponent<ReferenceManager>();
    std::shared_ptr<SceneObject> title = card->GetTransform()->Find("Title")->GetSceneObject();
    std::shared_ptr<SceneObject> icon = card->GetTransform()->Find("Icon")->GetSceneObject();
    // A template is destroyed as the asset store does, which drops what its entries hold.
    ~Rig() { MarletEngine::Object::DestroyImmediate(prototype); }
};

TEST(ReferenceManager, TheFirstEntryOfAKeyWinsAndKeysWithoutTextAreSkipped) {
    Rig rig;
    ASSERT_NE(rig.refs, nullptr);
    // The expected text is looked up on the copy's own child, so a reference still pointing into
    // the template would fail here.
    EXPECT_EQ(rig.refs->GetReference("Title"), rig.title->GetComponent<Text>()) << "the copy's own text";
    EXPECT_EQ(rig.refs->GetReference("Icon1"), rig.icon) << "blanks and parentheses left the key";
    EXPECT_EQ(rig.refs->GetReference("Card"), rig.card);
    EXPECT_FALSE(rig.refs->IsContentReference(""));
    EXPECT_FALSE(rig.refs->IsContentReference("title")) << "keys compare exactly";
    EXPECT_EQ(rig.refs->GetReference("Missing"), nullptr);
    // The list keeps the six entries as written in the JSON, including the second "Title", the one
    // without key text and the one without object. Only the lookup table leaves entries out.
    EXPECT_EQ(rig.refs->GetAll().size(), 6u);
}

TEST(ReferenceManager, TypedLookupsConvertWithinTheBoundObject) {
    Rig rig;
    const auto text = rig.title->GetComponent<Text>();
    EXPECT_EQ(rig.refs->GetReference<Text>("Title"), text);
    // The entry holds a text component, so asking for the scene object yields its owner, and
    // asking for an image yields the component beside it on that owner.
    EXPECT_EQ(rig.refs->GetReference<SceneObject>("Title"), rig.title);
    EXPECT_EQ(rig.refs->GetReference<Image>("Title"), rig.title->GetComponent<Image>());
    EXPECT_EQ(rig.refs->GetReference<SceneObject>("Icon1"), rig.icon);
    EXPECT_EQ(rig.refs->GetReference<Image>("Icon1"), nullptr) << "the icon object has no image";
    EXPECT_EQ(rig.refs->GetReference<Text>("Missing"), nullptr);
    // A known key bound to nothing throws, while the unknown key above gives null; callers can
    // tell the two apart.
    EXPECT_THROW(rig.refs->GetReference<Image>("Empty"), System::NullReferenceException);

    auto material = std::make_shared<MarletEngine::Material>();
    rig.refs->AddReference("Material", material);
    EXPECT_EQ(rig.refs->GetReference<MarletEngine::Material>("Material"), material);
    // A material belongs to no scene object, so there is no owner to search for another type and
    // the conversion throws instead of returning null.
    EXPECT_THROW(rig.refs->GetReference<Image>("Material"), System::InvalidCastException) << "an asset";
    EXPECT_THROW(rig.refs->GetReference<SceneObject>("Material"), System::InvalidCastException);
}

TEST(ReferenceManager, RuntimeEntriesJoinTheTableOnlyAndKeepTheirKey) {
    Rig rig;
    std::vector<std::string> added;
    // Records the key of each notification, so the count at the end also shows that a refused add
    // notifies nobody.
    rig.refs->OnRuntimeAddReference =
        System::Action<std::shared_ptr<GameReference>>([&](std::shared_ptr<GameReference> r) { added.push_back(r->Key()); });
    rig.refs->AddReference("@Progress Bar", rig.icon);
    EXPECT_TRUE(rig.refs->IsContentReference("@Progress Bar")) << "not normalised";
    EXPECT_EQ(rig.refs->GetReference<SceneObject>("@Progress Bar"), rig.icon);
    // Still the six serialized entries: the added one can be looked up but is not in this list.
    EXPECT_EQ(rig.refs->GetAll().size(), 6u);
    EXPECT_THAT(added, ::testing::ElementsAre("@Progress Bar"));
    try {
        rig.refs->AddReference("Title", rig.icon);
        ADD_FAILURE() << "a taken key";
    } catch (const System::Exception& e) {
        // The text is compared whole, including the "(Clone)" that instantiating adds to the name,
        // so a change in wording or in naming breaks this.
        EXPECT_EQ(e.Message(), "ReferenceManager have included the key : Title , current SceneObject is Card(Clone)");
    }
    EXPECT_EQ(rig.refs->GetReference("Title"), rig.title->GetComponent<Text>()) << "the first entry stays";
    EXPECT_EQ(added.size(), 1u);
}

TEST(GameReference, KeyAndEquality) {
    GameReference a;
    a.SetKey(" (x) ");
    // Blanks and parentheses are both dropped: " (x) " becomes "x".
    EXPECT_EQ(a.Key(), "x");
    a.SetKey("");
    EXPECT_EQ(a.Key(), "x") << "an empty text keeps the key";

    Platform::VirtualFrameDriver driver;
    auto object = SceneObject::Create("o");
    auto b = std::make_shared<GameReference>(), c = std::make_shared<GameReference>();
    // Both entries share one object, so the next two checks differ only in Type.
    b->obj = c->obj = object;
    EXPECT_TRUE(b->ObjEquals(c));
    c->Type = System::TypeOf<SceneObject>();
    EXPECT_FALSE(b->ObjEquals(c)) << "types differ";
    c->Type = nullptr;
    c->obj = nullptr;
    EXPECT_FALSE(b->ObjEquals(c));
    EXPECT_FALSE(b->ObjEquals(nullptr));
    EXPECT_TRUE(b->ObjEquals(b));
    EXPECT_TRUE(std::make_shared<GameReference>()->ObjEquals(std::make_shared<GameReference>())) << "both empty";
}

}  // namespace
}  // namespace Norq::Game
