#pragma once
// Components that show the localised entry of a key on a UI element of their object:
// at start (for a non-empty key), when the key changes after waking, and on every
// language change.
//
// A component listens to the language system from waking to destruction, enabled or
// not, so an object enabled again never shows the old language. The listener holds
// the component weakly and calls nothing once it is destroyed, also when an earlier
// listener of the same change destroyed it.

#include <memory>
#include <optional>
#include <string>

#include "content/localization/language_system.h"
#include "platform/engine/scene_object.h"

namespace Norq {
class IServiceProvider;
}
namespace MarletEngine::UI {
class Image;
class RichText;
class Text;
}  // namespace MarletEngine::UI

namespace NorqGame {

class ALocalize : public MarletEngine::Component {
    NORQ_OBJECT(ALocalize)
public:
    ~ALocalize() override;

    const std::optional<std::string>& LanguageKey() const { return key; }
    // A different key is stored and, once the component has woken, shown at once.
    void SetLanguageKey(std::optional<std::string> value);

protected:
    ALocalize();

    // At start with a key: Refresh.
    virtual void Localize();
    // Writes one entry to the component's UI element.
    virtual void Apply(const std::shared_ptr<ILocalizeTextInfo>& entry) = 0;
    // Applies the key's entry in the current language (the key as it is, none and ""
    // included).
    virtual void Refresh();

    // Stores the base provider and subscribes; a language system that cannot be
    // resolved fails here with the container's error.
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    std::optional<std::string> key;
    std::shared_ptr<ILanguageSystem> languageSystem;
    bool hasWoken = false;
    std::shared_ptr<Norq::IServiceProvider> serviceProvider;

private:
    std::shared_ptr<ILanguageSystem> ResolveLanguageSystem();

    // The one addition to the change event, removed by identity at destruction.
    System::Action<> languageListener_;
};

// Writes the entry's text to the legacy text of its object, or else to its rich text;
// size and font go to the legacy text only.
class LocalizeText final : public ALocalize {
    NORQ_OBJECT(LocalizeText)
public:
    LocalizeText();
    ~LocalizeText() override;

    // Rewrites every entry before it is shown; an empty answer shows nothing.
    System::Func<std::shared_ptr<ILocalizeTextInfo>, std::shared_ptr<ILocalizeTextInfo>> OnLocalizeFunc;

protected:
    void Awake() override;
    void Apply(const std::shared_ptr<ILocalizeTextInfo>& entry) override;

    std::shared_ptr<MarletEngine::UI::RichText> richText;
    std::shared_ptr<MarletEngine::UI::Text> legacyText;
};

// Sets the entry's sprite on the image of its object (a text entry clears it).
class LocalizeImage final : public ALocalize {
    NORQ_OBJECT(LocalizeImage)
public:
    LocalizeImage();
    ~LocalizeImage() override;

protected:
    void Awake() override;
    void Apply(const std::shared_ptr<ILocalizeTextInfo>& entry) override;

    std::shared_ptr<MarletEngine::UI::Image> image;
};

}  // namespace NorqGame
