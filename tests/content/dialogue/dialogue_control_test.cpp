/*
 * Plays small dialogue programs through the stage and checks the images, the name text, the logged
 * errors and the published events. Rig builds a canvas, a runner with three views and a fake
 * sprite service, while Program, Line and Command write the JSON that the runner plays. Starting a
 * dialogue runs its commands at once up to the next line, where a NotingView set to hold waits
 * until Finish lets the runner go on. Frame time comes from the driver's steps. The container,
 * event bus and dialogue helper are shared between tests, so Rig resets them at both ends.
 */
#include "content/dialogue/dialogue_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "content/sprites/sprite_manager.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/engine/time.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "toolbox/log/norq_log.h"

namespace Main::StageTests {

using MarletEngine::Alive;
using MarletEngine::Object;
using MarletEngine::RectTransform;
using MarletEngine::SceneObject;
using MarletEngine::Sprite;
using MarletEngine::Vector2;
using MarletEngine::UI::Image;
using MarletEngine::UI::RichText;
using Norq::Game::EventManager;
using Norq::Platform::LogChannel;
using Norq::Platform::ScopedLogCapture;
using Norq::Platform::VirtualFrameDriver;
using namespace Norq::Platform::Dialogue;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Log = std::vector<std::string>;

// Sprites by name, 200 by 100 pixels each; records every name asked.
class FakeSprites final : public Services::ISpriteManager {
    NORQ_OBJECT(FakeSprites)
public:
    Log asked;
    Norq::Platform::AssetOperationHandle InitSpriteAtlas() override { return {}; }
    // The request is recorded before the lookup, so repeated names are listed again although they
    // return the same sprite. Any name gets a sprite, even the empty one; this fake has no missing
    // assets.
    std::shared_ptr<Sprite> GetSprite(const std::string& name) override {
        asked.push_back(name);
        // The index operator adds an empty entry for a new name, and the reference lets the lines
        // below fill that entry in place.
        auto& sprite = sprites_[name];
        if (!sprite) {
            sprite = Sprite::Create(std::make_shared<MarletEngine::Texture2D>("t", 256, 256), {0, 0, 200, 100});
            sprite->SetName(name);
        }
        return sprite;
    }

private:
    std::map<std::string, std::shared_ptr<Sprite>> sprites_;
};

// A view after the stage that holds lines when told and notes its callbacks.
class NotingView : public DialogueViewBase {
public:
    // Shared with the rig, and it must be set before the first line, since every callback of this
    // view writes to it.
    std::shared_ptr<Log> log;
    bool hold = false;
    // The finish callback of the line being held. It outlives a dismissal, which lets a test
    // finish a line after its dialogue was broken.
    System::Action<> pending;
    void RunLine(const DialogueLine& line, System::Action<> finished) override {
        log->push_back("line " + line.Text);
        if (hold) {
            pending = finished;
        } else {
            // Without hold the runner is told at once, so the following steps run inside this
            // call, and a whole program can end before StartDialogue returns.
            finished();
        }
    }
    void DismissLine(System::Action<> done) override {
        log->push_back("dismiss");
        done();
    }
    void DialogueComplete() override { log->push_back("view complete"); }
    // The callback is taken out before it is called, because the call may run the next line and
    // store a new one in pending. Clearing afterwards would lose that one. A line must be held
    // when this is called.
    void Finish() { std::exchange(pending, nullptr)(); }
};

// The stage with its protected operations in reach.
class OpenStage : public DialogueControl {
public:
    using DialogueControl::FetchAsset;
};

// A canvas with the background, the actor template (under "Actors") and the name text;
// the runner with its name view, the stage and a noting view; a fake sprite service.
struct Rig {
    // Declared first, so it exists before the driver and is destroyed after the other members; log
    // lines from building and tearing down the rig are captured too.
    ScopedLogCapture capture;
    VirtualFrameDriver driver;
    std::shared_ptr<FakeSprites> sprites = std::make_shared<FakeSprites>();
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<SceneObject> canvas, background, actors, nameObject, dialogue, stageObject;
    std::shared_ptr<Image> bg, actorTemplate;
    std::shared_ptr<RichText> nameText;
    std::shared_ptr<DialogueRunner> runner;
    std::shared_ptr<CharacterNameView> nameView;
    std::shared_ptr<NotingView> after;
    std::shared_ptr<OpenStage> stage;

    // The order matters: shared state is cleared, the sprite service registered, the scene built,
    // and only then is the stage woken. Passing false for withSprites leaves the container without
    // a sprite service, for the test of a failed lookup.
    explicit Rig(std::string_view program, bool withSprites = true) {
        Norq::ContainerManager::ResetContainer();
        EventManager::ResetEventBus();
        DialogueHelper::Reset();
        if (withSprites) {
            Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<Services::ISpriteManager>(
                Norq::ContainerManager::BaseContainer()->ServiceCollection(),
                std::static_pointer_cast<Services::ISpriteManager>(sprites));
        }

        canvas = SceneObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        background = Child(canvas, "Background");
        bg = background->AddComponent<Image>();
        // Hidden from the start, so that a test can see that starting a dialogue shows it.
        background->SetActive(false);
        actors = Child(canvas, "Actors");
        actorTemplate = Child(actors, "Actor")->AddComponent<Image>();
        nameObject = Child(canvas, "Name");
        nameText = nameObject->AddComponent<RichText>();

        dialogue = SceneObject::Create("Dialogue");
        runner = dialogue->AddComponent<DialogueRunner>();
        runner->program = DialogueProgram::Load(program, "stage");
        nameView = dialogue->AddComponent<CharacterNameView>();
        after = dialogue->AddComponent<NotingView>();
        after->log = log;

        stageObject = SceneObject::Create("Stage");
        // Adding a component to an active object would wake it at once, before its runner and
        // other fields are set. The object therefore stays inactive until all of them are in
        // place.
        stageObject->SetActive(false);
        stage = stageObject->AddComponent<OpenStage>();
        stage->runner = runner;
        stage->bgImage = bg;
        stage->genericSprite = actorTemplate;
        stage->characterNameText = nameText;
        // Lines reach the views in this order, so by the time the noting view records or holds a
        // line, the name and the stage have already dealt with it.
        runner->dialogueViews = {nameView, stage, after};
        stageObject->SetActive(true);  // wakes: the commands are registered
        driver.Step();                 // starts: the name view is listened to
    }
    // Test listeners capture local variables by reference, so they must not stay on the bus for
    // the next test. The container also lets go of the fake sprites here.
    ~Rig() {
        Norq::ContainerManager::ResetContainer();
        EventManager::ResetEventBus();
        DialogueHelper::Reset();
    }

    static std::shared_ptr<SceneObject> Child(const std::shared_ptr<SceneObject>& parent, const std::string& name) {
        auto o = SceneObject::Create(name);
        o->AddComponent<RectTransform>();
        o->GetTransform()->SetParent(parent->GetTransform(), false);
        return o;
    }
    // A name that is not on stage gives null. At and Shown below use the result unchecked, so they
    // need an actor that is present.
    std::shared_ptr<VNActor> Actor(const std::string& name) const {
        auto it = stage->StageActors().find(name);
        return it == stage->StageActors().end() ? nullptr : it->second;
    }
    Vector2 At(const std::string& actor) const { return Actor(actor)->rectTransform()->AnchoredPosition(); }
    bool Shown(const std::string& actor) const { return Actor(actor)->sceneObject()->ActiveSelf(); }
    // Gathers the errors since the rig was made, not since the previous call, so a test that
    // checks twice sees the earlier ones again.
    Log Errors() {
        Log out;
        for (const auto& line : capture.Sink().Lines()) {
            if (line.channel == LogChannel::Error) out.push_back(line.text);
        }
        return out;
    }
};

// Every step a line, so the commands between them run one line at a time.
std::string Program(std::initializer_list<std::string> steps, const std::string& extraNodes = "") {
    // Program({a, b}) gives {"nodes": [{"name": "Start", "steps": [a, b]}]}. An empty list gives a
    // Start node without steps, and extraNodes is put after Start as raw JSON node objects.
    std::string json = R"({"nodes": [{"name": "Start", "steps": [)";
    bool first = true;
    for (const auto& s : steps) {
        json += (first ? "" : ", ") + s;
        first = false;
    }
    json += "]}";
    if (!extraNodes.empty()) json += ", " + extraNodes;
    return json + "]}";
}
// The strings go into the JSON unescaped, so they must not contain quotes or backslashes. A test
// that needs special text sets it as a script value instead.
std::string Line(const std::string& speaker, const std::string& text) {
    return R"({"line": {"speaker": ")" + speaker + R"(", "text": ")" + text + R"("}})";
}
// Each token becomes a JSON string of its own, so an empty token stays an argument:
// Command({"Move", "hero", "", "top", "0"}) still has five entries. The stage reads an empty
// coordinate as "not given".
std::string Command(std::initializer_list<std::string> tokens) {
    std::string json = R"({"command": [)";
    bool first = true;
    for (const auto& t : tokens) {
        json += (first ? "\"" : ", \"") + t + "\"";
        first = false;
    }
    return json + "]}";
}

}  // namespace Main::StageTests

// The record is written at global scope with the full type name, which is why the namespace is
// closed before it and opened again after. It names ISpriteManager, the service type the rig
// registers the fake under.
NORQ_TYPE(Main::StageTests::FakeSprites) { b.Interfaces<Main::Services::ISpriteManager>(); }

namespace Main::StageTests {
namespace {

TEST(DialogueControl, WakingMakesItTheInstanceAndRegistersTheSixteenCommands) {
    // No dialogue is started: waking the stage in the rig is enough to register the handlers with
    // the runner.
    Rig rig(Program({}));
    EXPECT_EQ(DialogueControl::Instance(), rig.stage);
    for (const char* name : {"Act", "Hide", "HideAll", "Move", "SetPosition", "Flip", "Shake", "PlayAudio",
                             "StopAudio", "StopAudioAll", "Fade", "FadeIn", "CamOffset", "Net", "Next", "JumpTo"}) {
        EXPECT_TRUE(rig.runner->HasCommandHandler(name)) << name;
    }
    Object::DestroyImmediate(rig.stageObject);
    EXPECT_FALSE(Alive(DialogueControl::Instance())) << "a handle that tests for existence";
}

TEST(DialogueControl, SpeakerNamesGoToTheNameText) {
    struct Case {
        const char* speaker;
        bool namesSet;
        std::string shown;
    };
    // Four speakers stand for players and are replaced by what their callbacks return, followed by
    // a space and a full-width colon: "Self" gives "Ann" and that colon. Case does not matter, but
    // the whole name must match, so "SELFISH" stays a normal speaker with " : " after it. An unset
    // callback counts as an empty name, and an empty speaker still gets the separator.
    const Case cases[] = {
        {"Self", true, "Ann \uFF1A"},        {"SELF", true, "Ann \uFF1A"},
        {"Self", false, " \uFF1A"},          {"other", true, "Bo \uFF1A"},
        {"WorkPlayer", true, "Cy \uFF1A"},   {"inhomeplayer", true, "Di \uFF1A"},
        {"Guard", true, "Guard : "},         {"", true, " : "},
        {"SELFISH", true, "SELFISH : "},     {"\u00C9self", true, "\u00C9self : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speaker);
        Rig rig(Program({Line(c.speaker, "hi")}));
        if (c.namesSet) {
            rig.stage->SetGetPlayerName([] { return std::string("Ann"); });
            rig.stage->SetGetOtherPlayerName([] { return std::string("Bo"); });
            rig.stage->SetGetWorkPlayerName([] { return std::string("Cy"); });
            rig.stage->SetGetInHomePlayerName([] { return std::string("Di"); });
        }
        rig.stage->StartDialogue("Start");
        // Nothing holds the line, so the dialogue is already over here; the name text keeps its
        // last value.
        EXPECT_EQ(rig.nameText->GetText(), c.shown);
    }
}

TEST(DialogueControl, ActPlacesAClonedImageOfTheSpriteAtItsCoordinates) {
    Rig rig(Program({Command({"Act", "hero", "HeroSprite", "", "", "x"}),
                     Command({"Act", "maid", "MaidSprite", "left", "0.1", ""}), Line("hero", "hi")}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    EXPECT_TRUE(rig.background->ActiveSelf());
    ASSERT_TRUE(rig.Actor("hero"));
    // Coordinates are fractions of a 1080 by 1920 area or words for them. Empty means 0.5, which
    // gives (540, 960). For the maid, "left" is 0.25 of 1080, so 270, and 0.1 of 1920 is 192.
    // Likewise "right" is 810, "bottom" 480 and "top" 1440.
    EXPECT_EQ(rig.At("hero"), Vector2(540, 960)) << "empty coordinates are the middle";
    EXPECT_EQ(rig.At("maid"), Vector2(270, 192));
    EXPECT_EQ(rig.Actor("maid")->position, MarletEngine::Vector3(270, 192, 0));

    auto hero = rig.Actor("hero")->actorImage;
    EXPECT_EQ(hero->GetSceneObject()->Name(), "HeroSprite");
    EXPECT_EQ(hero->GetTransform()->Parent(), rig.actors->GetTransform()) << "cloned beside the template";
    EXPECT_EQ(hero->GetSprite()->Name(), "HeroSprite");
    EXPECT_EQ(hero->GetRectTransform()->SizeDelta(), Vector2(200, 100)) << "the sprite's native size";
    // One request per Act, in program order; the line that follows does not ask for the sprite
    // again.
    EXPECT_THAT(rig.sprites->asked, ElementsAre("HeroSprite", "MaidSprite"));
    ASSERT_EQ(rig.stage->StageImages().size(), 2u);
    EXPECT_EQ(rig.stage->StageImages()[0], hero);
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(DialogueControl, ALineShowsItsSpeakersImageAndHidesTheOthers) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Act", "maid", "M", "", "", ""}),
                     Line("hero", "one"), Line("maid", "two"), Line("", "three"), Line("nobody", "four")}));
    Log speakers;
    // The callback gets the speaker as written, also when it is empty or names no actor, so it
    // runs once for each of the four lines.
    rig.stage->SetOnRunLine([&](const std::string& name) { speakers.push_back(name); });
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    EXPECT_TRUE(rig.Shown("hero"));
    EXPECT_FALSE(rig.Shown("maid"));
    // Releasing line one runs line two inside this call, so the images have already changed when
    // it returns.
    rig.after->Finish();
    EXPECT_FALSE(rig.Shown("hero"));
    EXPECT_TRUE(rig.Shown("maid"));
    for (int i = 0; i < 2; ++i) {  // no speaker, and a speaker that is no actor: none shown
        rig.after->Finish();
        EXPECT_FALSE(rig.Shown("hero"));
        EXPECT_FALSE(rig.Shown("maid"));
    }
    EXPECT_THAT(speakers, ElementsAre("hero", "maid", "", "nobody"));
    EXPECT_THAT(*rig.log, ElementsAre("line one", "line two", "line three", "line four"))
        << "the stage finishes each line at once: only the noting view holds them";
}

TEST(DialogueControl, ActOnANameOnStageReplacesTheActorAndLaterLinesReportTheDestroyedImage) {
    Rig rig(Program({Command({"Act", "hero", "Old", "", "", ""}), Line("hero", "one"),
                     Command({"Act", "hero", "New", "right", "top", ""}), Line("hero", "two"), Line("hero", "three")}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    auto old = rig.Actor("hero")->actorImage;
    // The second Act and line two run in this one call. The old image is only marked for the end
    // of the frame, so it still exists when line two looks at the listed images, and that line
    // logs no error.
    rig.after->Finish();
    auto replacement = rig.Actor("hero")->actorImage;
    EXPECT_NE(replacement, old);
    EXPECT_EQ(rig.At("hero"), Vector2(810, 1440));
    EXPECT_EQ(rig.stage->StageActors().size(), 1u);
    rig.driver.Step();  // the old image goes at the end of the frame
    EXPECT_FALSE(Alive(old));
    ASSERT_EQ(rig.stage->StageImages().size(), 2u) << "the destroyed image stays listed";

    // Line three comes after the frame has ended. The old image is now dead but still listed, and
    // this is the one line that reports it.
    rig.after->Finish();
    EXPECT_THAT(rig.Errors(), ElementsAre("hero: three , 对话图片是null的"));
    EXPECT_TRUE(rig.Shown("hero")) << "the speaker is still shown";

    int completions = 0;
    EventManager::EventBus()->SubscribeOnce<Main::DialogueComplete>([&](Main::DialogueComplete) { ++completions; });
    // Finishing the last line ends the dialogue: the event goes out, both collections are emptied
    // and the background is hidden. The replacement image, too, is destroyed only at the end of
    // the frame, hence the step below.
    rig.after->Finish();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(rig.stage->StageImages().empty());
    EXPECT_TRUE(rig.stage->StageActors().empty());
    EXPECT_FALSE(rig.background->ActiveSelf());
    rig.driver.Step();
    EXPECT_FALSE(Alive(replacement));
}

TEST(DialogueControl, StartDialogueForgetsTheImagesWithoutDestroyingThemAndKeepsTheActors) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Line("hero", "one")},
                    R"({"name": "Again", "steps": [{"line": {"text": "again"}}]})"));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    auto image = rig.Actor("hero")->actorImage;
    // The first line is still held here, so this start cuts into a running dialogue. The image
    // list is emptied but the actor map is not, and the image survives the frame because nothing
    // marked it for destruction.
    rig.stage->StartDialogue("Again");
    EXPECT_TRUE(rig.stage->StageImages().empty());
    ASSERT_TRUE(rig.Actor("hero"));
    rig.driver.Step();
    EXPECT_TRUE(Alive(image));
    EXPECT_EQ(rig.runner->CurrentNodeName(), "Again");
}

TEST(DialogueControl, SetPositionWithoutCoordinatesGoesBackToTheStoredPosition) {
    // SetPosition fills a missing coordinate from the actor's stored position and does not change
    // that position. Act stores where it placed the actor, and Move stores where it began. The
    // moves to the right and to the top are therefore both undone by a SetPosition with two empty
    // coordinates.
    Rig rig(Program({Command({"Act", "hero", "H", "left", "bottom", ""}), Line("", "placed"),
                     Command({"SetPosition", "hero", "right", ""}), Line("", "moved x"),
                     Command({"SetPosition", "hero", "", ""}), Line("", "back"),
                     Command({"Move", "hero", "0.5", "0.5", "0"}), Line("", "moving"),
                     Command({"SetPosition", "hero", "", "top"}), Line("", "moved y"),
                     Command({"SetPosition", "hero", "", ""}), Line("", "back to the move's start"),
                     Command({"SetPosition", "nobody", "left", "left"})}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    EXPECT_EQ(rig.At("hero"), Vector2(270, 480));
    rig.after->Finish();
    EXPECT_EQ(rig.At("hero"), Vector2(810, 480));
    rig.after->Finish();
    EXPECT_EQ(rig.At("hero"), Vector2(270, 480)) << "where Act placed it";
    rig.after->Finish();
    rig.driver.StepFrames(3);
    EXPECT_EQ(rig.At("hero"), Vector2(540, 960));
    rig.after->Finish();
    // The actor stood at (540, 960) after the Move. Its x jumps back to 270 because the missing
    // coordinate comes from the stored (270, 480), not from where the image is now.
    EXPECT_EQ(rig.At("hero"), Vector2(270, 1440)) << "y from the word, x from the stored position";
    rig.after->Finish();
    EXPECT_EQ(rig.At("hero"), Vector2(270, 480)) << "where the last Move began";
    rig.after->Finish();
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(DialogueControl, MoveWalksToTheTargetOverItsTimeOnTheFrameClock) {
    Rig rig(Program({Command({"Act", "hero", "H", "0", "0", ""}), Command({"Move", "hero", "1", "0.5", "1"}),
                     Line("", "wait")}));
    rig.after->hold = true;
    rig.driver.Step(0.25f);  // the command's own first step uses the frame time of the frame before it
    rig.stage->StartDialogue("Start");
    // Move takes its first step as soon as the command runs. With a frame of 0.25 s and a time of
    // 1 s that is a quarter of the way from (0, 0) to (1080, 960), so (270, 240). The next frame
    // makes it half, (540, 480).
    EXPECT_EQ(rig.At("hero"), Vector2(270, 240));
    EXPECT_EQ(rig.stage->RunningRoutines(), 1);
    rig.driver.Step(0.25f);
    EXPECT_EQ(rig.At("hero"), Vector2(540, 480));
    rig.driver.StepFrames(2, 0.25f);
    EXPECT_EQ(rig.At("hero"), Vector2(1080, 960)) << "exactly on the target when t reaches 1";
    EXPECT_EQ(rig.stage->RunningRoutines(), 1) << "it ends at the following step";
    rig.driver.Step(0.25f);
    EXPECT_EQ(rig.stage->RunningRoutines(), 0);
    EXPECT_EQ(rig.At("hero"), Vector2(1080, 960));
}

TEST(DialogueControl, MoveTargetsFollowTheGivenCoordinates) {
    struct Case {
        const char* name;
        const char* x;
        const char* y;
        Vector2 target;
    };
    // Every case starts from the middle, (540, 960). An empty y keeps the current height, while an
    // empty x cancels the whole move. An unknown word counts as -1, so x becomes -1 times 1080 and
    // the image leaves the area.
    const Case cases[] = {
        {"both", "right", "top", {810, 1440}},
        {"x alone keeps y", "right", "", {810, 960}},
        {"y alone does not move", "", "top", {540, 960}},
        {"a bad word is -1", "nowhere", "top", {-1080, 1440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Move", "hero", c.x, c.y, "0"}),
                         Command({"Move", "nobody", "left", "left", "0"}), Line("", "wait")}));
        rig.after->hold = true;
        rig.stage->StartDialogue("Start");
        // Time 0 ends within a few frames, so three are enough for the image to arrive and for the
        // routine to finish. The Move for "nobody" starts no routine.
        rig.driver.StepFrames(3);
        EXPECT_EQ(rig.At("hero"), c.target);
        EXPECT_EQ(rig.stage->RunningRoutines(), 0);
    }
}

TEST(DialogueControl, MoveWithTimeZeroArrivesInTheFirstFrameOfAtLeastAMillisecond) {
    Rig rig(Program({Command({"Act", "hero", "H", "0", "0", ""}), Line("", "wait"),
                     Command({"Move", "hero", "1", "1", "0"}), Line("", "wait")}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    // A time of 0 is treated as a millisecond. This half-millisecond frame brings the move to 0.5
    // of its way, and the next one would bring it to 1.5, which is held at 1, so the image stops
    // on the target instead of passing it.
    rig.driver.Step(0.0005f);
    rig.after->Finish();  // the first step, with the half-millisecond frame: half way
    EXPECT_EQ(rig.At("hero"), Vector2(540, 960));
    rig.driver.Step(0.001f);
    EXPECT_EQ(rig.At("hero"), Vector2(1080, 1920));
}

TEST(DialogueControl, ShakeRunsForItsStrengthInSecondsAndEndsWhereItBegan) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Shake", "hero", "0.5"}), Line("", "wait")}));
    rig.after->hold = true;
    // Sets the frame time that the first shaking step will use when the command runs. Steps of
    // 0.125 are exact in binary, so the strength counts down from 0.5 to exactly 0.
    rig.driver.Step(0.125f);
    rig.stage->StartDialogue("Start");
    const Vector2 start{540, 960};
    // The first step: 0.375 s left, at the game time of the frame before.
    const float t = MarletEngine::Time::GameTime();
    // The strength is also the time left. After one frame 0.375 remains, which makes the amplitude
    // 25.875 and the frequency 1.875, and both shrink as the shake runs out. The y axis swings
    // 0.62 as far and is shifted by 17, so that it does not follow x.
    const float amplitude = 0.375f * 69, frequency = 0.375f * 5;
    EXPECT_EQ(rig.At("hero"), Vector2(540 + amplitude * std::sin(t * frequency),
                                      960 + amplitude * 0.62f * std::sin(frequency * t + 17)));
    int frames = 0;
    // The limit of 100 makes a shake that does not end fail the frame count instead of hanging the
    // test.
    while (rig.stage->RunningRoutines() > 0 && frames < 100) {
        rig.driver.Step(0.125f);
        ++frames;
    }
    EXPECT_EQ(frames, 4) << "three more shaking steps (the last at strength 0), then the one that puts it back";
    EXPECT_EQ(rig.At("hero"), start);
}

TEST(DialogueControl, ShakeWithoutStrengthOnlySetsTheCurrentPosition) {
    for (const char* strength : {"0", "-1"}) {
        SCOPED_TRACE(strength);
        Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Shake", "hero", strength}),
                         Command({"Shake", "nobody", "1"}), Line("", "wait")}));
        rig.after->hold = true;
        rig.stage->StartDialogue("Start");
        // No time is left from the beginning, so no routine is started, and the image stays where
        // Act put it.
        EXPECT_EQ(rig.stage->RunningRoutines(), 0);
        EXPECT_EQ(rig.At("hero"), Vector2(540, 960));
    }
}

TEST(DialogueControl, RoutinesOfADestroyedImageEndWithoutTouchingIt) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Move", "hero", "left", "left", "10"}),
                     Command({"Shake", "hero", "10"}), Line("", "wait")}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    // Both routines are given ten seconds, so they are still under way when the dialogue is
    // broken.
    EXPECT_EQ(rig.stage->RunningRoutines(), 2);
    // Taken before the break, because BreakDialogue empties the actor map and Actor("hero") would
    // then give null. The handle still lets the last position be read after the image is
    // destroyed.
    auto rect = rig.Actor("hero")->rectTransform();
    rig.stage->BreakDialogue();
    rig.driver.Step();  // the images go at the end of this frame
    const Vector2 last = rect->AnchoredPosition();
    // In this frame the routines find their image gone. They end, and the position read before
    // must not have changed.
    rig.driver.Step();
    EXPECT_EQ(rig.stage->RunningRoutines(), 0);
    EXPECT_EQ(rect->AnchoredPosition(), last);
}

TEST(DialogueControl, FlipMirrorsAndTwiceRestores) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Command({"Flip", "hero"}), Line("", "once"),
                     Command({"Flip", "hero"}), Command({"Flip", "nobody"}), Line("", "twice")}));
    rig.after->hold = true;
    rig.stage->StartDialogue("Start");
    auto rect = rig.Actor("hero")->rectTransform();
    // Flip turns the sign of the x scale and leaves y and z alone, so a second Flip brings back
    // (1, 1, 1).
    EXPECT_EQ(rect->LocalScale(), MarletEngine::Vector3(-1, 1, 1));
    rig.after->Finish();
    EXPECT_EQ(rect->LocalScale(), MarletEngine::Vector3(1, 1, 1));
}

TEST(DialogueControl, NetNextAndJumpToPublishTheirEvents) {
    // The last Net carries the largest 64-bit value, which would be lost if the argument went
    // through a double or 32 bits. JumpTo takes a signed 32-bit number. No line stands between the
    // commands, so all of them have run when StartDialogue returns.
    Rig rig(Program({Command({"Net", "123"}), Command({"Next"}), Command({"JumpTo", "-7"}),
                     Command({"Net", "9223372036854775807"})}));
    std::vector<int64_t> npcs;
    int next = 0;
    std::vector<int32_t> jumps;
    auto bus = EventManager::EventBus();
    bus->Subscribe<NpcNetworkInfo>([&](NpcNetworkInfo e) { npcs.push_back(e.npcId); });
    bus->Subscribe<GuidelineNext>([&](GuidelineNext) { ++next; });
    bus->Subscribe<GuidelineJump>([&](GuidelineJump e) { jumps.push_back(e.guidelineID); });
    rig.stage->StartDialogue("Start");
    EXPECT_THAT(npcs, ElementsAre(123, INT64_MAX));
    EXPECT_EQ(next, 1);
    EXPECT_THAT(jumps, ElementsAre(-7));
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(DialogueControl, CommandsThatDoNothingStillTakeTheirArguments) {
    // The first eight commands are accepted with arguments that fit and log nothing. The last
    // three are refused: Hide lacks its argument, "0,5" has a comma for the decimal point, and
    // 2147483648 is one more than a 32-bit int can hold.
    Rig rig(Program({Command({"Hide", "a"}), Command({"HideAll"}), Command({"PlayAudio", "a", "0.5", "b"}),
                     Command({"StopAudio", "a"}), Command({"StopAudioAll"}), Command({"Fade", "a", "1", "2", "3"}),
                     Command({"FadeIn", "1"}), Command({"CamOffset", "a", "b", "1"}),
                     // and refuse what does not fit, the dialogue going on
                     Command({"Hide"}), Command({"FadeIn", "0,5"}), Command({"JumpTo", "2147483648"}),
                     Line("", "still here")}));
    rig.stage->StartDialogue("Start");
    const Log errors = rig.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr("\"Hide\""));
    EXPECT_THAT(errors[1], ::testing::HasSubstr("\"FadeIn\""));
    EXPECT_THAT(errors[2], ::testing::HasSubstr("\"JumpTo\""));
    // Each refused command adds an error and is skipped, so the line after them is still shown and
    // the dialogue ends as usual.
    EXPECT_THAT(*rig.log, ElementsAre("line still here", "view complete"));
}

TEST(DialogueControl, ScriptValuesAreTextNeverCommandsArgumentsOrSpeakers) {
    Rig rig(Program({R"({"line": {"speaker": "{$who}", "text": "I am {$name}"}})", Command({"Net", "{$id}"})}));
    int published = 0;
    EventManager::EventBus()->Subscribe<NpcNetworkInfo>([&](NpcNetworkInfo) { ++published; });
    // The values are set before the start and look like script on purpose: one holds a command in
    // its markup with quotes, one a reserved speaker, and one a space. They are put in after the
    // program was split into steps and arguments, so they cannot add new ones.
    rig.stage->TrySetValue("name", "<<Net 1>> \"quoted\"");
    rig.stage->TrySetValue("who", "Self");
    rig.stage->TrySetValue("id", "5 6");
    rig.stage->SetGetPlayerName([] { return std::string("Ann"); });
    rig.stage->StartDialogue("Start");
    EXPECT_THAT(*rig.log, ElementsAre("line I am <<Net 1>> \"quoted\"", "view complete"));
    EXPECT_EQ(rig.nameText->GetText(), "Ann \uFF1A") << "a speaker set by value is still one name";
    EXPECT_EQ(published, 0) << "\"5 6\" stays one argument, which is no number";
    ASSERT_EQ(rig.Errors().size(), 1u);
    EXPECT_THAT(rig.Errors()[0], ::testing::HasSubstr("\"Net\""));
    std::string stored;
    EXPECT_TRUE(rig.runner->VariableStorage()->TryGetValue("name", stored)) << "the runner's storage when unset";
}

TEST(DialogueControl, BreakDialogueDismissesEveryViewThenCompletesStopsAndHides) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Line("hero", "one"), Line("hero", "two")}));
    rig.after->hold = true;
    auto bus = EventManager::EventBus();
    // The listener writes down whether the runner is still running, which places the event before
    // the runner's stop in the recorded order.
    bus->SubscribeOnce<Main::DialogueComplete>([&](Main::DialogueComplete) {
        const bool running = rig.runner->IsDialogueRunning();
        rig.log->push_back(std::string("published, runner ") + (running ? "running" : "stopped"));
    });
    rig.stage->SetOnDialogueComplete([&] { rig.log->push_back("OnDialogueComplete"); });
    rig.stage->StartDialogue("Start");
    auto image = rig.Actor("hero")->actorImage;
    rig.stage->BreakDialogue();
    // "line two" is missing because the break does not go on to the next step, and "view complete"
    // is missing because the runner was stopped, not finished.
    EXPECT_THAT(*rig.log, ElementsAre("line one", "dismiss", "published, runner running", "OnDialogueComplete"))
        << "the stage's own completion runs before the runner stops; the runner calls no view";
    EXPECT_FALSE(rig.runner->IsDialogueRunning());
    EXPECT_FALSE(rig.background->ActiveSelf());
    EXPECT_TRUE(rig.stage->StageActors().empty());
    rig.driver.Step();
    EXPECT_FALSE(Alive(image));
    // The noting view kept the callback of line one through its dismissal. Calling it now must not
    // wake the stopped runner, so the log stays at four entries.
    rig.after->Finish();  // the broken line's late finish does nothing
    EXPECT_EQ(rig.log->size(), 4u);
}

TEST(DialogueControl, ACompletionListenerThatStartsTheNextDialogueKeepsItRunningAndShown) {
    const std::string next = R"({"name": "Next", "steps": [{"line": {"text": "next"}}]})";
    struct Case {
        const char* name;
        bool byEvent;   // else OnDialogueComplete
        bool byBreak;   // else the dialogue ends by itself
    };
    // The next dialogue is started from inside the completion of the first, by the event or the
    // callback and after a natural end or a break. What the stage does after the listener returns
    // must not hide the background or stop the runner for the new dialogue.
    for (const Case c : {Case{"event, ended", true, false}, Case{"callback, ended", false, false},
                         Case{"event, broken", true, true}, Case{"callback, broken", false, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig(Program({Line("", "first")}, next));
        rig.after->hold = true;
        auto startNext = [&] { DialogueControl::Instance()->StartDialogue("Next"); };
        if (c.byEvent) {
            EventManager::EventBus()->SubscribeOnce<Main::DialogueComplete>(
                [=](Main::DialogueComplete) { startNext(); });
        } else {
            rig.stage->SetOnDialogueComplete(startNext);
        }
        rig.stage->StartDialogue("Start");
        if (c.byBreak) {
            rig.stage->BreakDialogue();
        } else {
            rig.after->Finish();
        }
        EXPECT_TRUE(rig.runner->IsDialogueRunning());
        EXPECT_EQ(rig.runner->CurrentNodeName(), "Next");
        EXPECT_TRUE(rig.background->ActiveSelf());
        // The new line is the last entry, so no dismissal or completion of the first dialogue
        // reaches the noting view after it.
        EXPECT_EQ(rig.log->back(), "line next");
    }
}

TEST(DialogueControl, ALineCallbackMayBreakTheDialogue) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Line("hero", "one"), Line("hero", "two")}));
    int completions = 0;
    EventManager::EventBus()->SubscribeOnce<Main::DialogueComplete>([&](Main::DialogueComplete) { ++completions; });
    // This runs while the stage is still handling line one and before the runner has come to the
    // noting view. When it returns, the actors are gone and the runner is stopped, so neither may
    // carry on with that line.
    rig.stage->SetOnRunLine([&](const std::string&) { rig.stage->BreakDialogue(); });
    rig.stage->StartDialogue("Start");
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(rig.runner->IsDialogueRunning());
    EXPECT_FALSE(rig.background->ActiveSelf());
    EXPECT_TRUE(rig.stage->StageActors().empty());
    EXPECT_THAT(*rig.log, ElementsAre("dismiss")) << "the later view is dismissed and never gets the line";
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

TEST(DialogueControl, ACompletionCallbackMayDestroyTheStage) {
    Rig rig(Program({Command({"Act", "hero", "H", "", "", ""}), Line("", "one")}));
    rig.stage->SetOnDialogueComplete([&] { Object::DestroyImmediate(rig.stageObject); });
    std::weak_ptr<DialogueControl> weak = rig.stage;
    // The rig gives up its own reference so that it does not keep the stage object in memory
    // during the callback. From here on the stage has to be reached through Instance().
    rig.stage.reset();
    // Nothing holds the line, so the completion, and with it the destruction of the stage, happens
    // inside this call. The stage must still get the runner stopped and the background hidden.
    DialogueControl::Instance()->StartDialogue("Start");
    EXPECT_FALSE(Alive(weak.lock()));
    EXPECT_FALSE(rig.runner->IsDialogueRunning());
    EXPECT_FALSE(rig.background->ActiveSelf());
}

TEST(DialogueControl, FetchAssetServesSpritesAndMapsThePlayerSprites) {
    Rig rig(Program({}));
    Log mapped;
    rig.stage->SetGetPlayerSpriteName([&](const std::string& name) {
        mapped.push_back(name);
        return std::string("Hero_") + name;
    });
    Log debug;
    // Catches the messages that FetchAsset writes for mapped names. The handler refers to the
    // local list, so NorqLog is reset at the end of the test to drop it.
    Norq::Game::NorqLog::GetOrCreateLogConfig("主工程")->SetOnLogHandle(
        System::Action<std::string>([&](std::string line) { debug.push_back(std::move(line)); }));

    auto sprite = std::dynamic_pointer_cast<Sprite>(rig.stage->FetchAsset(System::TypeOf<Sprite>(), "SelfPlayer"));
    rig.stage->FetchAsset(System::TypeOf<Sprite>(), "otherplayer");
    // One letter more than the reserved name: it is not mapped, is asked for as it stands, and
    // writes no message.
    rig.stage->FetchAsset(System::TypeOf<Sprite>(), "selfplayers");
    EXPECT_THAT(mapped, ElementsAre("SelfPlayer", "otherplayer")) << "the name in its own case";
    EXPECT_THAT(rig.sprites->asked, ElementsAre("Hero_SelfPlayer", "Hero_otherplayer", "selfplayers"));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->Name(), "Hero_SelfPlayer");
    EXPECT_THAT(debug, ElementsAre("FetchAsset => 获取图片名称 Hero_SelfPlayer",
                                   "FetchAsset => 获取图片名称 Hero_otherplayer"));

    // The reserved names are still recognised without a callback, but they map to the empty name,
    // and that is what reaches the sprite service.
    rig.stage->SetGetPlayerSpriteName(nullptr);
    rig.stage->FetchAsset(System::TypeOf<Sprite>(), "SELFPLAYER");
    EXPECT_EQ(rig.sprites->asked.back(), "") << "unset: nothing to look up but the empty name";

    // Types other than Sprite are not looked up here. The result is null, with an error that names
    // the asset and the type.
    EXPECT_EQ(rig.stage->FetchAsset(System::TypeOf<MarletEngine::Texture2D>(), "Bg"), nullptr);
    EXPECT_THAT(rig.Errors(), ElementsAre("VN Manager can't find asset [Bg]... maybe it is misspelled, or isn't "
                                          "imported as Texture2D?"));
    Norq::Game::NorqLog::Reset();
}

TEST(DialogueControl, TheSpriteServiceIsResolvedOnFirstUseAndKept) {
    {
        // The inner block destroys this rig before the second one is made; otherwise its
        // destructor would reset the shared container and bus under the second.
        Rig rig(Program({Command({"Act", "a", "A", "", "", ""})}));
        rig.stage->StartDialogue("Start");
        // The Act already fetched the service, so emptying the container does not matter to this
        // stage.
        Norq::ContainerManager::ResetContainer();
        EXPECT_TRUE(rig.stage->FetchAsset(System::TypeOf<Sprite>(), "B"));
        EXPECT_THAT(rig.sprites->asked, ElementsAre("A", "B"));
    }
    // A missing service does not stop the stage from waking or starting. The exception comes from
    // the first fetch.
    Rig rig(Program({}), false);
    EXPECT_THROW(rig.stage->FetchAsset(System::TypeOf<Sprite>(), "A"), System::InvalidOperationException);
}

TEST(DialogueControl, AStageBuiltFromASceneWorksThroughItsFields) {
    Rig rig(Program({}));  // for the clock, the log and the sprite service; the load unloads its objects
    // The ids tie the parts together: runner 11 lists the views 12 and 13, and stage 13 points
    // back to runner 11. Both views come after the runner in the text, so references can be filled
    // in only once the components exist. Here the stage sits on the runner's own object, and the
    // actor template hangs directly under the canvas.
    const auto scene = Norq::Platform::SceneDescription::Load(R"({"name": "Dialogue", "objects": [
      {"id": 1, "name": "Canvas", "transform": {"type": "MarletEngine.RectTransform"}, "children": [
        {"id": 2, "name": "Background", "active": false, "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 3, "type": "MarletEngine.UI.Image"}]},
        {"id": 4, "name": "Actor", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 5, "type": "MarletEngine.UI.Image"}]},
        {"id": 6, "name": "Name", "transform": {"type": "MarletEngine.RectTransform"},
         "components": [{"id": 7, "type": "MarletEngine.UI.RichText"}]}]},
      {"id": 10, "name": "Runner", "components": [
        {"id": 11, "type": "Norq.Platform.Dialogue.DialogueRunner",
         "fields": {"dialogueViews": [{"ref": 12}, {"ref": 13}]}},
        {"id": 12, "type": "Norq.Platform.Dialogue.CharacterNameView"},
        {"id": 14, "type": "MarletEngine.AudioSource"},
        {"id": 13, "type": "Main.DialogueControl", "fields": {
           "runner": {"ref": 11}, "bgImage": {"ref": 3}, "genericSprite": {"ref": 5},
           "characterNameText": {"ref": 7}, "genericAudioSource": {"ref": 14}}}]}]})",
                                                              MarletEngine::LoadSceneMode::Single);
    ASSERT_TRUE(scene.IsValid());
    // Gives the loaded components the frame in which they start, as the rig does for its own.
    rig.driver.Step();
    auto stage = DialogueControl::Instance();
    ASSERT_TRUE(Alive(stage));
    // The scene text carries no program, so it is set on the loaded runner before the dialogue
    // starts.
    stage->runner->program = DialogueProgram::Load(
        Program({Command({"Act", "hero", "H", "right", "", ""}), Line("hero", "hi")}), "scene");
    // The single load unloaded the rig's objects: a holding view beside the runner.
    auto held = stage->runner->GetSceneObject()->AddComponent<NotingView>();
    held->log = rig.log;
    held->hold = true;
    // Added last, so the name view and the stage have handled the line before it is held. Without
    // this view the dialogue would end inside StartDialogue, and there would be no image left to
    // check.
    stage->runner->dialogueViews.push_back(held);
    stage->StartDialogue("Start");
    EXPECT_THAT(rig.sprites->asked, ElementsAre("H"));
    EXPECT_EQ(stage->characterNameText->GetText(), "hero : ");
    EXPECT_TRUE(stage->bgImage->GetSceneObject()->ActiveSelf());
    ASSERT_EQ(stage->StageImages().size(), 1u);
    const auto image = stage->StageImages()[0];
    EXPECT_EQ(image->GetRectTransform()->AnchoredPosition(), Vector2(810, 960));
    // The clone goes beside its template, which in this scene is a child of the canvas, not of an
    // "Actors" object as in the rig.
    EXPECT_EQ(image->GetTransform()->Parent()->GetSceneObject()->Name(), "Canvas");
    EXPECT_TRUE(image->GetSceneObject()->ActiveSelf()) << "the speaker's image";
    held->Finish();
    EXPECT_FALSE(stage->bgImage->GetSceneObject()->ActiveSelf());
    EXPECT_THAT(rig.Errors(), IsEmpty());
}

}  // namespace
}  // namespace Main::StageTests
