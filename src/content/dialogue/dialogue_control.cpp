/*
 * Runs the stage a dialogue script plays on: script commands create and transform one image per
 * actor, and each line hides the listed images and shows its speaker's. Awake makes the stage
 * current and registers the commands, so the runner must be set by then; Start hooks the name view
 * and OnDestroy unhooks it. Act fills stageImages and stageActors, the later commands look actors
 * up by name, and CompleteStage empties both. Views, listeners and callbacks may re-enter
 * StartDialogue, so starts_ is compared after calling them, before more is torn down. Move and
 * Shake hand their work to routines.
 */
#include "content/dialogue/dialogue_control.h"

#include <algorithm>
#include <cmath>

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "content/sprites/sprite_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/exceptions.h"
#include "platform/core/text.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "toolbox/log/norq_log.h"

// The completion event is the one registered as IOnceEvent, the kind CompleteStage sends through
// PublishOnce; the three command events below go through Publish.
NORQ_TYPE(Main::DialogueComplete) { b.Interfaces<Norq::Game::IOnceEvent>().Ctor<>(); }
NORQ_TYPE(Main::NpcNetworkInfo) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
NORQ_TYPE(Main::GuidelineNext) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
NORQ_TYPE(Main::GuidelineJump) { b.Interfaces<Norq::Game::IEvent>().Ctor<>(); }
NORQ_TYPE(Main::DialogueControl) { b.Base<Norq::Platform::Dialogue::DialogueViewBase>().Ctor<>(); }
NORQ_FIELDS(Main::DialogueControl) {
    using C = Main::DialogueControl;
    f.Field("runner", &C::runner)
        .Field("spriteGroup", &C::spriteGroup)
        .Field("bgImage", &C::bgImage)
        .Field("fadeBG", &C::fadeBG)
        .Field("genericSprite", &C::genericSprite)
        .Field("genericAudioSource", &C::genericAudioSource)
        .Field("variableStorage", &C::variableStorage)
        .Field("characterNameText", &C::characterNameText);
}
// Neither routine registers a Ctor, since both can be constructed only with arguments.
NORQ_TYPE(Main::MoveRoutine) { b.Interfaces<System::Collections::IEnumerator>(); }
NORQ_TYPE(Main::ShakeRoutine) { b.Interfaces<System::Collections::IEnumerator>(); }

namespace Main {

namespace D = Norq::Platform::Dialogue;
using MarletEngine::Alive;
using MarletEngine::Vector2;
using Norq::Platform::EngineLog;

namespace {

// Weak, so this static does not keep a stage alive: once the last owner lets go, Instance()
// returns null. A stage that wakes later simply replaces the earlier one.
std::weak_ptr<DialogueControl>& InstanceSlot() {
    static std::weak_ptr<DialogueControl> instance;
    return instance;
}

// A scene reference the stage cannot do without: C# would raise on it too.
template <class T>
const std::shared_ptr<T>& Required(const std::shared_ptr<T>& p, const char* field) {
    if (!Alive(p)) throw System::NullReferenceException(std::string("The dialogue stage's ") + field + " is not set.");
    return p;
}

// Unlike Required, this passes over a missing or destroyed image in silence, so a line whose
// speaker has lost its image still runs.
void SetShown(const std::shared_ptr<DialogueControl::Image>& image, bool shown) {
    if (!Alive(image)) return;
    if (auto object = image->GetSceneObject(); Alive(object)) object->SetActive(shown);
}

// A callback that was never set counts as an empty name. The callback is asked again at each name
// update, so a changed player name shows from the next update on.
std::string NameOf(const System::Func<std::string>& f) { return f ? f() : std::string(); }

}  // namespace

DialogueControl::DialogueControl() = default;
DialogueControl::~DialogueControl() = default;

std::shared_ptr<DialogueControl> DialogueControl::Instance() { return InstanceSlot().lock(); }

// ---------------------------------------------------------------------------
// Engine callbacks

void DialogueControl::Awake() {
    serviceProvider = Norq::ContainerManager::BaseProvider();
    InstanceSlot() = System::SharedFrom(this);
    RegisterCommands();
}

void DialogueControl::Start() {
    auto runnerObject = Required(runner, "runner")->GetSceneObject();
    // A runner without a scene object and an object without the view both end as null here, and so
    // raise the same exception below.
    nameView_ = runnerObject ? runnerObject->GetComponent<D::CharacterNameView>() : nullptr;
    if (!nameView_) throw System::NullReferenceException("The dialogue runner's object has no CharacterNameView.");
    // Held weakly: the name view may outlive the stage.
    std::weak_ptr<DialogueControl> weak = System::SharedFrom(this);
    // Kept as a member because OnDestroy must subtract this same delegate from the view's list.
    nameListener_ = System::Action<const std::string&>([weak](const std::string& name) {
        if (auto self = weak.lock(); Alive(self)) self->OnNameUpdate(name);
    });
    // Adds to the listeners already on the view instead of replacing them.
    nameView_->SetOnNameUpdate(nameView_->OnNameUpdate() + nameListener_);
}

void DialogueControl::OnDestroy() {
    // Both are unset when the stage is destroyed before Start has hooked the view, and there is
    // then nothing to remove.
    if (nameView_ && nameListener_) nameView_->SetOnNameUpdate(nameView_->OnNameUpdate() - nameListener_);
    nameView_.reset();
    nameListener_ = nullptr;
}

// The strings are the command names that scripts use, so renaming a method is harmless but
// renaming a string breaks scripts. Awake calls this, and a missing runner raises there.
void DialogueControl::RegisterCommands() {
    const auto& r = Required(runner, "runner");
    const auto self = System::SharedFrom(this);
    r->AddCommandHandler("Act", self, &DialogueControl::Act);
    r->AddCommandHandler("Hide", self, &DialogueControl::Hide);
    r->AddCommandHandler("HideAll", self, &DialogueControl::HideAll);
    r->AddCommandHandler("Move", self, &DialogueControl::Move);
    r->AddCommandHandler("SetPosition", self, &DialogueControl::SetPosition);
    r->AddCommandHandler("Flip", self, &DialogueControl::Flip);
    r->AddCommandHandler("Shake", self, &DialogueControl::Shake);
    r->AddCommandHandler("PlayAudio", self, &DialogueControl::PlayAudio);
    r->AddCommandHandler("StopAudio", self, &DialogueControl::StopAudio);
    r->AddCommandHandler("StopAudioAll", self, &DialogueControl::StopAudioAll);
    r->AddCommandHandler("Fade", self, &DialogueControl::Fade);
    r->AddCommandHandler("FadeIn", self, &DialogueControl::FadeIn);
    r->AddCommandHandler("CamOffset", self, &DialogueControl::CamOffset);
    r->AddCommandHandler("Net", self, &DialogueControl::Net);
    r->AddCommandHandler("Next", self, &DialogueControl::Next);
    r->AddCommandHandler("JumpTo", self, &DialogueControl::JumpTo);
}

// ---------------------------------------------------------------------------
// The hot-update module's calls

void DialogueControl::StartDialogue(std::string_view nodeName) {
    auto self = System::SharedFrom(this);
    // Counted before anything else, so that a completion or break further up the call stack sees
    // the change. If BreakDialogue began at 4 and a callback lands here, starts_ becomes 5 and the
    // outer steps give up.
    ++starts_;
    ShowBackground(true);
    stageImages.clear();
    // A copy and not a reference to the field, so the runner stays alive through both calls even
    // if the field is reassigned meanwhile.
    const auto r = Required(runner, "runner");
    r->Stop();
    r->StartDialogue(nodeName);
}

// Steps are ordered so that each call-out is followed by a comparison with the count taken here.
// The views are dismissed first, while the runner still runs; the stage is then completed, and the
// runner is stopped last.
void DialogueControl::BreakDialogue() {
    auto self = System::SharedFrom(this);
    const uint64_t starts = starts_;
    // An action that does nothing but is not null, given to views that expect something to call
    // once the line is dismissed.
    static const System::Action<> nothing([] {});
    const auto r = Required(runner, "runner");
    // Iterates over a copy of the list, because a view may change the runner's views while it is
    // dismissing its line.
    const std::vector<std::shared_ptr<D::DialogueViewBase>> views = r->DialogueViews();
    for (const auto& view : views) {
        if (!Alive(view)) continue;
        view->DismissLine(nothing);
        if (starts_ != starts) return;  // a view started the next dialogue: leave it be
    }
    // CompleteStage takes its own count just before it publishes; the second comparison also
    // covers a start made since this method began.
    if (!CompleteStage() || starts_ != starts) return;
    r->Stop();
    ShowBackground(false);
}

void DialogueControl::TrySetValue(std::string_view variableName, std::string value) {
    // The scene field wins over the runner's storage, and the runner is required only when that
    // field is unset.
    auto storage = variableStorage ? variableStorage : Required(runner, "runner")->VariableStorage();
    Required(storage, "variableStorage")->SetValue(variableName, std::move(value));
}

// ---------------------------------------------------------------------------
// View callbacks

void DialogueControl::OnNameUpdate(const std::string& name) {
    // Holds the stage alive while the name callbacks run, since they may drop its last outside
    // reference. The other methods that start this way do so for the same reason.
    auto self = System::SharedFrom(this);
    // Keywords match in any case, so "Self" and "SELF" both ask the player name callback. The
    // keyword names end in a full-width colon, while any other speaker is shown as written with an
    // ASCII one: "Guard" becomes "Guard : ".
    const std::string lower = System::Text::ToLowerInvariant(name);
    std::string text;
    if (lower == "self") {
        text = NameOf(getPlayerName_) + " \uFF1A";
    } else if (lower == "other") {
        text = NameOf(getOtherPlayerName_) + " \uFF1A";
    } else if (lower == "workplayer") {
        text = NameOf(getWorkPlayerName_) + " \uFF1A";
    } else if (lower == "inhomeplayer") {
        text = NameOf(getInHomePlayerName_) + " \uFF1A";
    } else {
        text = name + " : ";
    }
    Required(characterNameText, "characterNameText")->SetText(std::move(text));
}

void DialogueControl::RunLine(const D::DialogueLine& dialogueLine, System::Action<> onDialogueLineFinished) {
    auto self = System::SharedFrom(this);
    // The callback may change anything, the line included: keep what is read after it.
    const std::string characterName = dialogueLine.CharacterName;
    const std::string rawText = dialogueLine.RawText;
    // Called through a local copy, so the callback can replace or clear onRunLine_ while it is
    // running.
    if (const auto onRunLine = onRunLine_) onRunLine(characterName);
    // Hides everything first, so that at most the speaker is left visible. A speaker without an
    // actor, or a line with no speaker, leaves the stage without actor images. Destroyed images
    // still listed are logged with the line's text and skipped.
    for (const auto& image : stageImages) {
        auto object = Alive(image) ? image->GetSceneObject() : nullptr;
        if (!Alive(object)) {
            EngineLog::LogError(rawText + " , 对话图片是null的");
            continue;
        }
        object->SetActive(false);
    }
    if (!characterName.empty()) {
        if (auto actor = FindActor(characterName)) SetShown(actor->actorImage, true);
    }
    // Reported at once: this view has no typing or waiting of its own and does not hold the line
    // back.
    if (onDialogueLineFinished) onDialogueLineFinished();
}

void DialogueControl::DialogueComplete() {
    auto self = System::SharedFrom(this);
    CompleteStage();
}

// The images are destroyed and both lists emptied before anyone is told, so a listener that starts
// the next dialogue and places actors does not have them wiped here. The count is taken after that
// cleanup and compared once both notifications are done; the callback therefore runs even if an
// event listener has already started a new dialogue.
bool DialogueControl::CompleteStage() {
    for (const auto& image : stageImages) {
        if (!Alive(image)) continue;
        if (auto object = image->GetSceneObject(); Alive(object)) MarletEngine::Object::Destroy(object);
    }
    stageImages.clear();
    stageActors.clear();
    const uint64_t starts = starts_;
    Norq::Game::EventManager::EventBus()->PublishOnce(Main::DialogueComplete{});
    if (const auto onComplete = onDialogueComplete_) onComplete();
    if (starts_ != starts) return false;  // the next dialogue keeps its background
    ShowBackground(false);
    return true;
}

void DialogueControl::ShowBackground(bool shown) {
    const auto& bg = Required(bgImage, "bgImage");
    auto object = bg->GetSceneObject();
    if (Alive(object)) object->SetActive(shown);
}

// ---------------------------------------------------------------------------
// Assets and actor images

std::shared_ptr<Services::ISpriteManager> DialogueControl::GetSpriteManager() {
    // Resolved on first use and then kept. It needs the provider that Awake stores, so it must not
    // be called earlier.
    if (!spriteManager_)
        spriteManager_ =
            Norq::ServiceProviderServiceExtensions::GetRequiredService<Services::ISpriteManager>(serviceProvider);
    return spriteManager_;
}

System::ObjectPtr DialogueControl::FetchAsset(const System::Type* kind, std::string name) {
    auto self = System::SharedFrom(this);
    if (kind != System::TypeOf<MarletEngine::Sprite>()) {
        EngineLog::LogError("VN Manager can't find asset [" + name +
                            "]... maybe it is misspelled, or isn't imported as " +
                            (kind ? kind->Name() : std::string("null")) + "?");
        return nullptr;
    }
    const std::string lower = System::Text::ToLowerInvariant(name);
    if (lower == "selfplayer" || lower == "otherplayer") {
        // The callback receives the name as the script spelled it, not the lower-cased form used
        // for the match. With no callback set, the sprite manager is asked for an empty name.
        const auto map = getPlayerSpriteName_;
        name = map ? map(name) : std::string();
        Norq::Game::NorqLog::Debug("主工程", "FetchAsset => 获取图片名称 " + name);
    }
    return GetSpriteManager()->GetSprite(name);
}

std::shared_ptr<DialogueControl::Image> DialogueControl::CreateActorImage(const std::string& spriteName,
                                                                          const std::string& x, const std::string& y) {
    // An omitted coordinate means the middle. With x "left", y empty and a 1080 by 1920 stage, the
    // fractions 0.25 and 0.5 put the image at (270, 960).
    const float fx = x.empty() ? 0.5f : DialogueHelper::ConvertCoordinates(x);
    const float fy = y.empty() ? 0.5f : DialogueHelper::ConvertCoordinates(y);
    return InstantiateActorImage(spriteName, {fx, fy});
}

std::shared_ptr<DialogueControl::Image> DialogueControl::InstantiateActorImage(const std::string& spriteName,
                                                                               Vector2 position) {
    auto self = System::SharedFrom(this);
    const auto& original = Required(genericSprite, "genericSprite");
    auto image = MarletEngine::Object::Instantiate(original, original->GetTransform()->Parent());
    // Listed before the sprite is fetched, so that if the fetch throws, the clone is still known
    // and CompleteStage destroys it.
    stageImages.push_back(image);
    image->GetSceneObject()->SetName(spriteName);
    auto sprite = FetchAsset(System::TypeOf<MarletEngine::Sprite>(), spriteName);
    // The cast gives null when nothing was found or the asset is not a sprite, and the image is
    // then placed without one. SetNativeSize has to follow, as it takes its size from the sprite.
    image->SetSprite(std::dynamic_pointer_cast<MarletEngine::Sprite>(std::move(sprite)));
    image->SetNativeSize();
    const Vector2 stage = DialogueHelper::ScreenSize();
    image->GetRectTransform()->SetAnchoredPosition({position.x * stage.x, position.y * stage.y});
    return image;
}

std::shared_ptr<VNActor> DialogueControl::FindActor(const std::string& actorName) const {
    auto it = stageActors.find(actorName);
    return it == stageActors.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// Commands

void DialogueControl::Act(std::string actorName, std::string spriteName, std::string x, std::string y, std::string) {
    // The new image is built before the old one is touched, so an exception while building it
    // leaves the actor as it was.
    auto image = CreateActorImage(spriteName, x, y);
    if (auto old = FindActor(actorName)) {
        // The old image stays listed in stageImages, destroyed.
        if (Alive(old->actorImage)) {
            if (auto object = old->actorImage->GetSceneObject(); Alive(object)) MarletEngine::Object::Destroy(object);
        }
        // Needed because emplace does not overwrite an existing key: without the erase, the actor
        // would keep its destroyed image.
        stageActors.erase(actorName);
    }
    // Read before the emplace, which moves the image away.
    const Vector2 at = image->GetRectTransform()->AnchoredPosition();
    stageActors.emplace(std::move(actorName), std::make_shared<VNActor>(std::move(image), at));
}

void DialogueControl::Hide(std::string) {}
void DialogueControl::HideAll() {}

void DialogueControl::Move(std::string actorName, std::string x, std::string y, float moveTime) {
    auto actor = FindActor(actorName);
    if (!actor) return;
    auto rect = actor->rectTransform();
    if (!Alive(rect)) return;
    const Vector2 current = rect->AnchoredPosition();
    // Records where the move begins, not where it will end; SetPosition uses this record for a
    // coordinate it is not given.
    actor->position = {current.x, current.y, 0.0f};
    Vector2 target = current;
    const Vector2 stage = DialogueHelper::ScreenSize();
    // On a 1080 by 1920 stage, x "right" and y "0.1" give (810, 192). With x alone, the current
    // height is kept.
    if (!x.empty() && !y.empty()) {
        const float fx = DialogueHelper::ConvertCoordinates(x);
        const float fy = DialogueHelper::ConvertCoordinates(y);
        target = {stage.x * fx, stage.y * fy};
    } else if (!x.empty()) {
        target.x = stage.x * DialogueHelper::ConvertCoordinates(x);
    }
    StartRoutine(std::make_shared<MoveRoutine>(std::move(rect), target, moveTime));
}

void DialogueControl::SetPosition(std::string actorName, std::string x, std::string y) {
    auto actor = FindActor(actorName);
    if (!actor) return;
    auto rect = actor->rectTransform();
    if (!Alive(rect)) return;
    // Starts from the recorded position, not from the one on screen, and does not update the
    // record.
    Vector2 p{actor->position.x, actor->position.y};
    const Vector2 stage = DialogueHelper::ScreenSize();
    if (!x.empty()) p.x = stage.x * DialogueHelper::ConvertCoordinates(x);
    if (!y.empty()) p.y = stage.y * DialogueHelper::ConvertCoordinates(y);
    rect->SetAnchoredPosition(p);
}

void DialogueControl::Flip(std::string actorName) {
    auto actor = FindActor(actorName);
    if (!actor) return;
    auto rect = actor->rectTransform();
    if (!Alive(rect)) return;
    MarletEngine::Vector3 scale = rect->LocalScale();
    // Mirrors the image by negating its horizontal scale, so a second Flip restores it and any
    // scaling is kept.
    scale.x = -scale.x;
    rect->SetLocalScale(scale);
}

void DialogueControl::Shake(std::string actorName, float shakeStrength) {
    auto actor = FindActor(actorName);
    if (!actor) return;
    auto rect = actor->rectTransform();
    if (!Alive(rect)) return;
    // The strength doubles as the remaining time in seconds, so a larger value also lasts longer.
    StartRoutine(std::make_shared<ShakeRoutine>(std::move(rect), shakeStrength));
}

void DialogueControl::PlayAudio(std::string, float, std::string) {}
void DialogueControl::StopAudio(std::string) {}
void DialogueControl::StopAudioAll() {}
void DialogueControl::Fade(std::string, float, float, float) {}
void DialogueControl::FadeIn(float) {}
void DialogueControl::CamOffset(std::string, std::string, float) {}

void DialogueControl::Net(int64_t npcId) { Norq::Game::EventManager::EventBus()->Publish(NpcNetworkInfo(npcId)); }
void DialogueControl::Next() { Norq::Game::EventManager::EventBus()->Publish(GuidelineNext()); }
void DialogueControl::JumpTo(int32_t guidelineID) {
    Norq::Game::EventManager::EventBus()->Publish(GuidelineJump(guidelineID));
}

// ---------------------------------------------------------------------------
// Routines

MoveRoutine::MoveRoutine(std::shared_ptr<MarletEngine::RectTransform> transform_, Vector2 newAnchorPos_,
                         float moveTime_)
    : transform(std::move(transform_)), moveTime(moveTime_), newAnchorPos(newAnchorPos_) {}
MoveRoutine::~MoveRoutine() = default;

// Interpolates linearly from the position found at the first step, not at construction. With a
// moveTime of 2 and frames of 0.5 seconds, t_ goes 0.25, 0.5, 0.75, 1; the fourth step lands on
// the target and still returns true, and the fifth ends the routine.
bool MoveRoutine::MoveNext() {
    // The image may have gone since the last frame (a completed dialogue, a new "Act").
    if (!Alive(transform)) return false;
    if (!started_) {
        started_ = true;
        start_ = transform->AnchoredPosition();
        t_ = 0;
    } else if (t_ >= 1.0f) {
        return false;
    }
    // The lower bound prevents division by zero. A moveTime of 0 with a 0.016 second frame gives
    // 16, which the clamp below turns into 1, so the image arrives in one step.
    t_ += MarletEngine::Time::DeltaTime() / std::max(moveTime, 0.001f);
    const float k = std::min(std::max(t_, 0.0f), 1.0f);
    transform->SetAnchoredPosition(start_ + (newAnchorPos - start_) * k);
    return true;
}

void MoveRoutine::Reset() { throw System::NotSupportedException("A move cannot be reset."); }

ShakeRoutine::ShakeRoutine(std::shared_ptr<MarletEngine::RectTransform> thingToShake_, float shakeStrength_)
    : thingToShake(std::move(thingToShake_)), shakeStrength(shakeStrength_) {}
ShakeRoutine::~ShakeRoutine() = default;

bool ShakeRoutine::MoveNext() {
    if (!Alive(thingToShake)) return false;
    if (!started_) {
        started_ = true;
        start_ = thingToShake->AnchoredPosition();
    }
    // Written as a negation so that NaN ends the shake too. The start position is put back before
    // ending, and a shake created with zero strength stops here on its first step.
    if (!(shakeStrength > 0.0f)) {
        thingToShake->SetAnchoredPosition(start_);
        return false;
    }
    shakeStrength -= MarletEngine::Time::DeltaTime();
    const float s = shakeStrength;
    // Amplitude and frequency fade together over the last second: 0.4 left gives 27.6 and 2. Above
    // 1 both stay at their limits, so a strength of 3 shakes fully for about two seconds before it
    // fades.
    const float amplitude = std::clamp(s * 69.0f, 0.0f, 69.0f);
    const float frequency = std::clamp(s * 5.0f, 0.0f, 5.0f);
    const float t = MarletEngine::Time::GameTime();
    // The engine's sine: of the float, taken in double and rounded back.
    const auto sine = [](float x) { return static_cast<float>(std::sin(static_cast<double>(x))); };
    // Offsets are taken from start_, not from the current position, so they never accumulate into
    // drift. The phase shift on y keeps the two axes from moving in step.
    thingToShake->SetAnchoredPosition({start_.x + amplitude * sine(t * frequency),
                                       start_.y + amplitude * 0.62f * sine(frequency * t + 17.0f)});
    return true;
}

void ShakeRoutine::Reset() { throw System::NotSupportedException("A shake cannot be reset."); }

}  // namespace Main
