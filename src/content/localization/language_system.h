#pragma once
// The current language and the lookup of localised entries. The system owns no
// tables: the hot-update module installs the lookup callback, which answers a key in
// a language with nothing, a boxed text or a sprite, and the system wraps the answer
// in a fresh entry. Main thread only.
//
//   auto languages = GetRequiredService<ILanguageSystem>(ContainerManager::BaseProvider());
//   languages->OnGetLanguageInfo() = [](const std::optional<std::string>& key,
//                                       const std::optional<std::string>& language) -> System::ObjectPtr {
//       return System::Box(Lookup(*key, *language));
//   };
//   languages->SetOnLanguageChanged(languages->OnLanguageChanged() + listener);
//   languages->ChangeLanguage("en");   // listeners run inside the call

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/delegate.h"
#include "platform/core/system.h"

namespace MarletEngine {
class Font;
class Sprite;
}  // namespace MarletEngine

namespace NorqGame {

// One localised entry. A text that can be none is std::optional (none and "" differ).
class ILocalizeTextInfo : public virtual System::Object {
    NORQ_INTERFACE(ILocalizeTextInfo)
public:
    virtual const std::optional<std::string>& Text() const = 0;
    virtual void SetText(std::optional<std::string> value) = 0;
    // The font size; 0 sets none.
    virtual int32_t Size() const = 0;
    virtual void SetSize(int32_t value) = 0;
    virtual const std::shared_ptr<MarletEngine::Font>& Font() const = 0;
    virtual void SetFont(std::shared_ptr<MarletEngine::Font> value) = 0;
    virtual const std::shared_ptr<MarletEngine::Sprite>& TextImage() const = 0;
    virtual void SetTextImage(std::shared_ptr<MarletEngine::Sprite> value) = 0;
};

// The plain record behind every entry; each factory call makes an entry of its own.
class LocalizeTextInfo final : public ILocalizeTextInfo {
    NORQ_OBJECT(LocalizeTextInfo)
public:
    LocalizeTextInfo();
    ~LocalizeTextInfo() override;

    static std::shared_ptr<ILocalizeTextInfo> Create(std::optional<std::string> text);
    static std::shared_ptr<ILocalizeTextInfo> Create(std::shared_ptr<MarletEngine::Sprite> sprite);

    const std::optional<std::string>& Text() const override { return text_; }
    void SetText(std::optional<std::string> value) override { text_ = std::move(value); }
    int32_t Size() const override { return size_; }
    void SetSize(int32_t value) override { size_ = value; }
    const std::shared_ptr<MarletEngine::Font>& Font() const override { return font_; }
    void SetFont(std::shared_ptr<MarletEngine::Font> value) override { font_ = std::move(value); }
    const std::shared_ptr<MarletEngine::Sprite>& TextImage() const override { return textImage_; }
    void SetTextImage(std::shared_ptr<MarletEngine::Sprite> value) override { textImage_ = std::move(value); }

private:
    std::optional<std::string> text_;
    int32_t size_ = 0;
    std::shared_ptr<MarletEngine::Font> font_;
    std::shared_ptr<MarletEngine::Sprite> textImage_;
};

class ILanguageSystem : public virtual System::Object {
    NORQ_INTERFACE(ILanguageSystem)
public:
    // (key, language) -> empty, a boxed text (System::Box) or a sprite.
    using LanguageInfoCallback =
        System::Func<System::ObjectPtr, const std::optional<std::string>&, const std::optional<std::string>&>;

    // A new entry for the key in the current language; the callback's error passes
    // out, and an answer of any other kind is an invalid-cast error.
    virtual std::shared_ptr<ILocalizeTextInfo> GetLanguage(const std::optional<std::string>& key) = 0;
    // The change event (listeners in adding order; removal takes out the last equal one).
    virtual System::Action<> OnLanguageChanged() const = 0;
    virtual void SetOnLanguageChanged(System::Action<> value) = 0;
    // The lookup callback slot itself: assigning through it replaces the callback.
    virtual LanguageInfoCallback& OnGetLanguageInfo() = 0;
    // Sets the starting language as given (none and "" too), without notice.
    virtual void InitLanguageSystem(std::optional<std::string> language) = 0;
    // Switches to a different non-empty language, then runs the listeners of the event
    // as it was before the switch; a listener's error passes out and the ones after it
    // miss this change.
    virtual void ChangeLanguage(std::optional<std::string> language) = 0;
};

class LanguageSystem final : public ILanguageSystem {
    NORQ_OBJECT(LanguageSystem)
public:
    LanguageSystem();
    ~LanguageSystem() override;

    std::shared_ptr<ILocalizeTextInfo> GetLanguage(const std::optional<std::string>& key) override;
    System::Action<> OnLanguageChanged() const override { return onLanguageChanged_; }
    void SetOnLanguageChanged(System::Action<> value) override { onLanguageChanged_ = std::move(value); }
    LanguageInfoCallback& OnGetLanguageInfo() override { return onGetLanguageInfo_; }
    void InitLanguageSystem(std::optional<std::string> language) override;
    void ChangeLanguage(std::optional<std::string> language) override;

private:
    System::Action<> onLanguageChanged_;
    std::optional<std::string> currentLanguage_;
    LanguageInfoCallback onGetLanguageInfo_;
};

}  // namespace NorqGame
