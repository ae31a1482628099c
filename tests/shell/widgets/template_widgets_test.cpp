/*
 * Checks components that hand sprites to renderers or portrait layers, and a text that swells and
 * shrinks on input. Small fixtures build the scene objects, own the frame driver and collect log
 * lines, and the tests compare sprites by pointer. The sprite setters act within the call, so they
 * are checked without stepping frames, while the text needs frames both to see the input and to
 * move its scale.
 */
#include "shell/widgets/template_widgets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/frame_driver.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "toolbox/log/norq_log.h"

namespace {

using Main::MainProject::SetSprites;
using Main::MainProject::Tools::MonoObject::ChangeHeadPortrait;
using Main::MainProject::Tools::MonoObject::HeadPortraitChangeInfo;
using Main::MainProject::Tools::MonoObject::SetSpriteGroup;
using MarletEngine::SceneObject;
using MarletEngine::Sprite;
using MarletEngine::SpriteRenderer;
using SpritePtr = std::shared_ptr<Sprite>;

// Every call makes a separate object, so pointer comparison tells two sprites apart; the name
// matters where a log line quotes it.
SpritePtr MakeSprite(const std::string& name) {
    auto sprite = Sprite::Create(std::make_shared<MarletEngine::Texture2D>("heads", 64, 64), {0, 0, 64, 64});
    sprite->SetName(name);
    return sprite;
}

// Puts each renderer on a scene object of its own, named r0, r1 and so on.
std::vector<std::shared_ptr<SpriteRenderer>> Renderers(int n) {
    std::vector<std::shared_ptr<SpriteRenderer>> out;
    for (int i = 0; i < n; ++i) {
        std::string name = "r";
        name += std::to_string(i);
        out.push_back(SceneObject::Create(name)->AddComponent<SpriteRenderer>());
    }
    return out;
}

// Untagged debug lines (they are never printed).
struct DebugLines {
    std::vector<std::string> lines;
    // The handler captures this, so the object has to stay at its address while the handler is
    // installed; do not copy or move it.
    DebugLines() {
        Norq::Game::NorqLog::CreateLogConfig("")->SetOnLogHandle([this](std::string s) { lines.push_back(std::move(s)); });
    }
    // The destructor body runs before the members go, so the handler is dropped while the vector
    // still exists.
    ~DebugLines() { Norq::Game::NorqLog::Reset(); }
};

TEST(SetSpritesTest, PutsOneSpriteOnEveryRenderer) {
    Norq::Platform::VirtualFrameDriver driver;
    auto holder = SceneObject::Create("Holder")->AddComponent<SetSprites>();
    holder->Set(MakeSprite("a"));  // no renderers: nothing
    holder->spriteRenderers = Renderers(3);
    auto sprite = MakeSprite("b");
    holder->Set(sprite);
    for (const auto& r : holder->spriteRenderers) EXPECT_EQ(r->GetSprite(), sprite);
    // Null is passed on like any sprite and clears the renderers; it does not mean "leave as is".
    holder->Set(nullptr);
    for (const auto& r : holder->spriteRenderers) EXPECT_FALSE(r->GetSprite());
}

TEST(SetSpriteGroupTest, SpriteIOnRendererI) {
    Norq::Platform::VirtualFrameDriver driver;
    auto object = SceneObject::Create("Group");
    // Kept inactive until the renderers are assigned, because the sprite slots are sized from them
    // on waking: two renderers give two slots.
    object->SetActive(false);
    auto group = object->AddComponent<SetSpriteGroup>();
    group->spriteRenderers = Renderers(2);
    // Gives the renderers something to lose, so that a Set that did nothing would fail the check.
    for (const auto& r : group->spriteRenderers) r->SetSprite(MakeSprite("old"));
    object->SetActive(true);
    ASSERT_EQ(group->Sprites().size(), 2u);
    group->Set();  // the fresh slots are empty: clears
    for (const auto& r : group->spriteRenderers) EXPECT_FALSE(r->GetSprite());

    auto a = MakeSprite("a"), b = MakeSprite("b"), c = MakeSprite("c");
    group->SetSprites({a, b, c});  // the extra one is ignored
    group->Set();
    EXPECT_EQ(group->spriteRenderers[0]->GetSprite(), a);
    EXPECT_EQ(group->spriteRenderers[1]->GetSprite(), b);

    group->SetSprites({c});
    // One sprite for two renderers is refused before the first write. A loop that wrote until it
    // ran out would already have put c on renderer 0.
    EXPECT_THROW(group->Set(), System::IndexOutOfRangeException);
    EXPECT_EQ(group->spriteRenderers[0]->GetSprite(), a);  // nothing changed
}

// The driver comes first among the members, so the objects built by the later initializers and the
// constructor have it in place. The constructor then adds three layers and a separate player image
// under one canvas.
struct Portrait {
    Norq::Platform::VirtualFrameDriver driver;
    std::shared_ptr<ChangeHeadPortrait> portrait = SceneObject::Create("Portrait")->AddComponent<ChangeHeadPortrait>();
    SpritePtr hair = MakeSprite("hair"), face = MakeSprite("face"), hat = MakeSprite("hat"), player = MakeSprite("player");

    Portrait() {
        auto canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<MarletEngine::Canvas>();
        for (int i = 0; i < 3; ++i) portrait->heads.push_back(Image(std::string("layer").append(std::to_string(i)), canvas));
        portrait->playerImage = Image("player", canvas);
    }
    // The rect transform is added and parented to the canvas before the image joins the same
    // object.
    static std::shared_ptr<MarletEngine::UI::Image> Image(const std::string& name, const std::shared_ptr<SceneObject>& canvas) {
        auto object = SceneObject::Create(name);
        object->AddComponent<MarletEngine::RectTransform>()->SetParent(canvas->GetTransform(), false);
        return object->AddComponent<MarletEngine::UI::Image>();
    }
    // Reads each layer's own active flag, in layer order, so the result does not depend on the
    // state of a parent.
    std::vector<bool> Shown() const {
        std::vector<bool> out;
        for (const auto& h : portrait->heads) out.push_back(h->GetSceneObject()->ActiveSelf());
        return out;
    }
};

TEST(ChangeHeadPortraitTest, LayersFollowTheSpritesHandedIn) {
    struct Case {
        const char* name;
        int layers;  // how many of hair, face, hat, player (as a fourth) are handed in
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"fewer sprites than layers", 2, {true, true, false}},
        {"more sprites than layers", 4, {true, true, true}},
        {"no sprites", 0, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Portrait p;
        HeadPortraitChangeInfo info;
        const SpritePtr all[] = {p.hair, p.face, p.hat, p.player};
        // Takes the first c.layers entries: 2 gives hair and face and leaves the third layer
        // hidden, while 4 offers one sprite more than there are layers, and the extra is ignored.
        info.headPortraitSpriteLayers.assign(all, all + c.layers);
        info.playerSprite = p.player;
        p.portrait->ChangeHead(info);
        EXPECT_EQ(p.Shown(), c.shown);
        for (size_t i = 0; i < 3; ++i) {
            // A hidden layer is not checked for its sprite, just for being hidden.
            if (c.shown[i]) {
                EXPECT_EQ(p.portrait->heads[i]->GetSprite(), all[i]);
            }
        }
        // The player image is set apart from the layers, even when no layer sprite is handed in.
        EXPECT_EQ(p.portrait->playerImage->GetSprite(), p.player);
    }
}

TEST(ChangeHeadPortraitTest, EmptyAndDestroyedSpritesHideTheirLayerAndAnEmptyPlayerSpriteClears) {
    Portrait p;
    // Set beforehand so that the clearing by the null player sprite can be seen.
    p.portrait->playerImage->SetSprite(p.player);
    // The shared pointer stays non-null after this, so hiding the layer has to depend on whether
    // the sprite is alive, not on a null check alone.
    MarletEngine::Object::DestroyImmediate(p.face);
    p.portrait->ChangeHead({{p.hair, p.face, nullptr}, nullptr});
    EXPECT_EQ(p.Shown(), (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(p.portrait->playerImage->GetSprite());
    // Unlike a layer, the player image keeps its object active when it loses its sprite.
    EXPECT_TRUE(p.portrait->playerImage->GetSceneObject()->ActiveSelf());
}

TEST(ChangeHeadPortraitTest, SetHeadChangesOneLayer) {
    Portrait p;
    DebugLines debug;
    p.portrait->SetHead(1, p.hat);
    p.portrait->SetHead(0, nullptr);
    // Layer 0 is hidden by the null sprite, layer 1 shows the hat, and layer 2, which no call
    // named, stays as it was.
    EXPECT_EQ(p.Shown(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(p.portrait->heads[1]->GetSprite(), p.hat);
    ASSERT_EQ(debug.lines.size(), 2u);
    EXPECT_THAT(debug.lines[0], ::testing::HasSubstr("Set Sprite , hat"));
    // A null sprite still writes its line, with nothing needed after the comma.
    EXPECT_THAT(debug.lines[1], ::testing::HasSubstr("Set Sprite , "));
    // 3 is one past the last of the three layers; it and -1 throw instead of being clamped.
    EXPECT_THROW(p.portrait->SetHead(3, p.hat), System::ArgumentOutOfRangeException);
    EXPECT_THROW(p.portrait->SetHead(-1, p.hat), System::ArgumentOutOfRangeException);
}

// Holds the text under test with a frame driver and a log collector. The driver is declared first,
// so it is there before the text is created and goes after it.
struct Punch {
    Norq::Platform::VirtualFrameDriver driver;
    DebugLines debug;
    std::shared_ptr<Main::MainProject::UI::VembleText> text =
        SceneObject::Create("Title")->AddComponent<Main::MainProject::UI::VembleText>();
    float Scale() const { return text->GetTransform()->LocalScale().x; }
    void Frames(int n) { driver.StepFrames(n, 0.02f); }
    // Injected input is shared state outside the fixture: a key left down here would still be held
    // in the next test.
    ~Punch() { Norq::Platform::InputInjector::Clear(); }
};

TEST(VembleTextTest, HoldingAKeySwellsOnceAndShrinksBack) {
    Punch p;
    // No key-up follows, so the key counts as held for the rest of the test.
    Norq::Platform::InputInjector::KeyDown(MarletEngine::KeyCode::A);
    p.Frames(1);
    EXPECT_EQ(p.debug.lines.size(), 1u);
    // The press frame starts the tween, one more frame may pass before it moves, and 0.2 s is 10
    // frames, which makes 11. The shrink gets the same 11 frames.
    p.Frames(11);  // 0.2 s of swell (it moves from the frame after the press)
    EXPECT_NEAR(p.Scale(), 1.3f, 1e-4f);
    p.Frames(11);
    EXPECT_NEAR(p.Scale(), 1.0f, 1e-4f);
    // If holding counted as pressing again, these 20 frames would add log lines and leave tweens
    // running.
    p.Frames(20);  // still held
    EXPECT_EQ(p.debug.lines.size(), 1u);
    EXPECT_EQ(Norq::Platform::Tweening::Tweens::ActiveCount(), 0);
}

TEST(VembleTextTest, AKeyAndAMousePressInOneFrameStartTwoPunches) {
    Punch p;
    Norq::Platform::InputInjector::KeyDown(MarletEngine::KeyCode::A);
    Norq::Platform::InputInjector::MouseDown(0);
    p.Frames(1);
    EXPECT_EQ(p.debug.lines.size(), 2u);
    // The two inputs are handled independently, so both tweens act on the same scale at once. The
    // check after 30 more frames shows that the overlap still ends at 1 and does not leave the
    // text enlarged.
    EXPECT_EQ(Norq::Platform::Tweening::Tweens::ActiveCount(), 2);
    p.Frames(30);
    EXPECT_NEAR(p.Scale(), 1.0f, 1e-4f);
}

}  // namespace
