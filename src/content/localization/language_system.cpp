/*
 * Turns a key into a localised entry through an installed callback, and tells listeners when the
 * language changes. A lookup hands the key and the current language to the callback and wraps its
 * answer with one of the two factories. A change stores the new language and then calls the
 * listeners, which can look their keys up again. Both run user code from local copies, so members
 * may be reassigned during the call.
 */
#include "content/localization/language_system.h"

#include "container/marks/service_marks.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/core/type_builder.h"
#include "platform/ui/material.h"
#include "platform/ui/sprite.h"

NORQ_TYPE(NorqGame::ILocalizeTextInfo) {}
NORQ_TYPE(NorqGame::LocalizeTextInfo) { b.Interfaces<NorqGame::ILocalizeTextInfo>().Ctor<>(); }
NORQ_TYPE(NorqGame::ILanguageSystem) {}
NORQ_TYPE(NorqGame::LanguageSystem) {
    b.Interfaces<NorqGame::ILanguageSystem>().Ctor<>().Mark<Norq::ServiceAttribute>();
}

namespace NorqGame {

LocalizeTextInfo::LocalizeTextInfo() = default;
LocalizeTextInfo::~LocalizeTextInfo() = default;

std::shared_ptr<ILocalizeTextInfo> LocalizeTextInfo::Create(std::optional<std::string> text) {
    auto info = std::make_shared<LocalizeTextInfo>();
    info->text_ = std::move(text);
    return info;
}

std::shared_ptr<ILocalizeTextInfo> LocalizeTextInfo::Create(std::shared_ptr<MarletEngine::Sprite> sprite) {
    auto info = std::make_shared<LocalizeTextInfo>();
    info->textImage_ = std::move(sprite);
    return info;
}

LanguageSystem::LanguageSystem() = default;
LanguageSystem::~LanguageSystem() = default;

std::shared_ptr<ILocalizeTextInfo> LanguageSystem::GetLanguage(const std::optional<std::string>& key) {
    // No callback is not an error: the caller gets an entry with neither text nor sprite, the same
    // as for an empty answer.
    if (!onGetLanguageInfo_) return LocalizeTextInfo::Create(std::nullopt);
    // The callback is user code: it may replace itself, so it runs from a copy.
    const LanguageInfoCallback callback = onGetLanguageInfo_;
    // The callback receives a reference, so it gets a copy: a ChangeLanguage from inside it would
    // otherwise alter the string it is reading.
    const std::optional<std::string> language = currentLanguage_;
    System::ObjectPtr answer = callback(key, language);
    if (!answer) return LocalizeTextInfo::Create(std::nullopt);
    if (auto sprite = System::detail::CastObject<MarletEngine::Sprite>(answer)) return LocalizeTextInfo::Create(std::move(sprite));
    if (const auto* text = dynamic_cast<const System::Boxed<std::string>*>(answer.get())) return LocalizeTextInfo::Create(text->Value);
    throw System::InvalidCastException();
}

void LanguageSystem::InitLanguageSystem(std::optional<std::string> language) { currentLanguage_ = std::move(language); }

void LanguageSystem::ChangeLanguage(std::optional<std::string> language) {
    // With "en" current, a second "en" notifies nobody. None and "" are ignored too, so only
    // InitLanguageSystem can set them.
    if (!language || language->empty() || language == currentLanguage_) return;
    // The list as it stands now; listeners may change the event or drop this system.
    const System::Action<> listeners = onLanguageChanged_;
    // Stored before the listeners run, because they call GetLanguage and must already get entries
    // of the new language.
    currentLanguage_ = std::move(language);
    if (listeners) listeners();
}

}  // namespace NorqGame
