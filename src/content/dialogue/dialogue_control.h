#pragma once
// The dialogue stage: a view of the dialogue-script runner that shows a background,
// one image per actor and the speaker's name, and reports the dialogue's progress to
// the hot-update module through callbacks and event-bus events (dialogue_events.h).
// The script commands it registers place, move, flip and shake the actors:
//
//   Act actor sprite x y _     SetPosition actor x y     Move actor x y seconds
//   Flip actor                 Shake actor seconds       Net npcId   Next   JumpTo id
//   (Hide, HideAll, PlayAudio, StopAudio, StopAudioAll, Fade, FadeIn and CamOffset take
//   their arguments and do nothing)
//
// x and y are coordinate texts (DialogueHelper::ConvertCoordinates); an empty one is
// not given.
//
// The hot-update module drives it through Instance(): StartDialogue, BreakDialogue,
// TrySetValue and the name and sprite callbacks. A callback or event listener may start
// the next dialogue: the steps after it then leave that dialogue alone (its background
// stays shown, its runner running). Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/dialogue/dialogue_events.h"
#include "content/dialogue/dialogue_helper.h"
#include "platform/core/delegate.h"
#include "platform/core/enumerator.h"
#include "platform/dialogue/dialogue_runner.h"

namespace Norq {
class IServiceProvider;
}
namespace Main::Services {
class ISpriteManager;
}
namespace MarletEngine {
class AudioSource;
}
namespace MarletEngine::UI {
class RichText;
}

namespace Main {

class DialogueControl : public Norq::Platform::Dialogue::DialogueViewBase {
    NORQ_OBJECT(DialogueControl)
public:
    using Image = MarletEngine::UI::Image;

    DialogueControl();
    ~DialogueControl() override;

    // The last stage that woke. Not cleared when it goes: test it with Alive().
    static std::shared_ptr<DialogueControl> Instance();

    // Scene fields.
    std::shared_ptr<Norq::Platform::Dialogue::DialogueRunner> runner;  // its object has the CharacterNameView
    std::shared_ptr<MarletEngine::RectTransform> spriteGroup;          // not used by the stage
    std::shared_ptr<Image> bgImage;                                    // shown while a dialogue runs
    std::shared_ptr<Image> fadeBG;                                     // not used by the stage
    std::shared_ptr<Image> genericSprite;  // the template of actor images, cloned under its parent
    std::shared_ptr<MarletEngine::AudioSource> genericAudioSource;     // not used by the stage
    // Where TrySetValue writes (the runner's storage when unset).
    std::shared_ptr<Norq::Platform::Dialogue::InMemoryVariableStorage> variableStorage;
    std::shared_ptr<MarletEngine::UI::RichText> characterNameText;

    // Starts the node: shows the background, forgets the listed actor images (without
    // destroying them), stops the runner and starts it at the node.
    void StartDialogue(std::string_view nodeName);
    // Ends the running dialogue at once: every runner view dismisses its line, the
    // stage completes (DialogueComplete published, OnDialogueComplete called), the
    // runner stops and the background is hidden.
    void BreakDialogue();
    void TrySetValue(std::string_view variableName, std::string value);

    // Called with each line's speaker.
    const System::Action<const std::string&>& OnRunLine() const { return onRunLine_; }
    void SetOnRunLine(System::Action<const std::string&> v) { onRunLine_ = std::move(v); }
    // Names shown for the speakers "self", "other", "workplayer", "inhomeplayer".
    const System::Func<std::string>& GetPlayerName() const { return getPlayerName_; }
    void SetGetPlayerName(System::Func<std::string> v) { getPlayerName_ = std::move(v); }
    const System::Func<std::string>& GetOtherPlayerName() const { return getOtherPlayerName_; }
    void SetGetOtherPlayerName(System::Func<std::string> v) { getOtherPlayerName_ = std::move(v); }
    const System::Action<>& OnDialogueComplete() const { return onDialogueComplete_; }
    void SetOnDialogueComplete(System::Action<> v) { onDialogueComplete_ = std::move(v); }
    const System::Func<std::string>& GetWorkPlayerName() const { return getWorkPlayerName_; }
    void SetGetWorkPlayerName(System::Func<std::string> v) { getWorkPlayerName_ = std::move(v); }
    const System::Func<std::string>& GetInHomePlayerName() const { return getInHomePlayerName_; }
    void SetGetInHomePlayerName(System::Func<std::string> v) { getInHomePlayerName_ = std::move(v); }
    // Maps the sprite names "selfplayer" and "otherplayer" (any case) to real ones.
    const System::Func<std::string, std::string>& GetPlayerSpriteName() const { return getPlayerSpriteName_; }
    void SetGetPlayerSpriteName(System::Func<std::string, std::string> v) { getPlayerSpriteName_ = std::move(v); }

    // The actors on the stage by name, and every actor image made since the list was
    // last emptied (destroyed ones included: test with Alive()).
    const ActorTable& StageActors() const { return stageActors; }
    const std::vector<std::shared_ptr<Image>>& StageImages() const { return stageImages; }

    // Of the seven view callbacks the stage has its own line and completion; options
    // are left to another view of the runner (the base shows none and picks none).
    void RunLine(const Norq::Platform::Dialogue::DialogueLine& dialogueLine,
                 System::Action<> onDialogueLineFinished) override;
    void DialogueComplete() override;

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The speaker's name for characterNameText.
    void OnNameUpdate(const std::string& name);
    std::shared_ptr<Services::ISpriteManager> GetSpriteManager();
    // Only sprites are served (other kinds: an error line and nothing).
    System::ObjectPtr FetchAsset(const System::Type* kind, std::string name);
    std::shared_ptr<Image> CreateActorImage(const std::string& spriteName, const std::string& x, const std::string& y);
    std::shared_ptr<Image> InstantiateActorImage(const std::string& spriteName, MarletEngine::Vector2 position);

private:
    void RegisterCommands();
    void Act(std::string actorName, std::string spriteName, std::string x, std::string y, std::string unused);
    void Hide(std::string);
    void HideAll();
    void Move(std::string actorName, std::string x, std::string y, float moveTime);
    void SetPosition(std::string actorName, std::string x, std::string y);
    void Flip(std::string actorName);
    void Shake(std::string actorName, float shakeStrength);
    void PlayAudio(std::string, float, std::string);
    void StopAudio(std::string);
    void StopAudioAll();
    void Fade(std::string, float, float, float);
    void FadeIn(float);
    void CamOffset(std::string, std::string, float);
    void Net(int64_t npcId);
    void Next();
    void JumpTo(int32_t guidelineID);

    // The completion steps; false when a dialogue was started during them.
    bool CompleteStage();
    void ShowBackground(bool shown);
    std::shared_ptr<VNActor> FindActor(const std::string& actorName) const;

    System::Action<const std::string&> onRunLine_;
    System::Func<std::string> getPlayerName_;
    System::Func<std::string> getOtherPlayerName_;
    System::Action<> onDialogueComplete_;
    System::Func<std::string> getWorkPlayerName_;
    System::Func<std::string> getInHomePlayerName_;
    System::Func<std::string, std::string> getPlayerSpriteName_;

    ActorTable stageActors;
    std::vector<std::shared_ptr<Image>> stageImages;
    std::shared_ptr<Services::ISpriteManager> spriteManager_;
    std::shared_ptr<Norq::IServiceProvider> serviceProvider;

    // Counts StartDialogue calls: the steps after a call-out compare it, so they leave
    // a dialogue started inside that call-out running.
    uint64_t starts_ = 0;
    std::shared_ptr<Norq::Platform::Dialogue::CharacterNameView> nameView_;
    System::Action<const std::string&> nameListener_;  // added to nameView_, removed at destruction
};

// One timed move of an anchored position (the "Move" command), a step per frame.
class MoveRoutine final : public System::Collections::IEnumerator {
    NORQ_OBJECT(MoveRoutine)
public:
    MoveRoutine(std::shared_ptr<MarletEngine::RectTransform> transform, MarletEngine::Vector2 newAnchorPos,
                float moveTime);
    ~MoveRoutine() override;
    bool MoveNext() override;
    System::ObjectPtr Current() const override { return nullptr; }
    void Reset() override;

    std::shared_ptr<MarletEngine::RectTransform> transform;
    float moveTime;
    MarletEngine::Vector2 newAnchorPos;

private:
    MarletEngine::Vector2 start_;
    float t_ = 0;
    bool started_ = false;
};

// One shake of an anchored position (the "Shake" command): as many seconds as its
// strength, ending on the start position.
class ShakeRoutine final : public System::Collections::IEnumerator {
    NORQ_OBJECT(ShakeRoutine)
public:
    ShakeRoutine(std::shared_ptr<MarletEngine::RectTransform> thingToShake, float shakeStrength);
    ~ShakeRoutine() override;
    bool MoveNext() override;
    System::ObjectPtr Current() const override { return nullptr; }
    void Reset() override;

    std::shared_ptr<MarletEngine::RectTransform> thingToShake;
    float shakeStrength;

private:
    MarletEngine::Vector2 start_;
    bool started_ = false;
};

}  // namespace Main
