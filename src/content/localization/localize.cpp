/*
 * Keeps a UI element in step with the localised entry of a key. Awake resolves the language system
 * and subscribes to its change event, Start shows the first entry, and later key or language
 * changes go through Refresh, which looks the entry up and passes it to the subclass's Apply. The
 * lookup and the text hook are user code that may destroy the component, so liveness is checked
 * after each before members are used again.
 */
#include "content/localization/localize.h"

#include "container/provider/service_provider_service_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

NORQ_TYPE(NorqGame::ALocalize) { b.Base<MarletEngine::Component>(); }
NORQ_FIELDS(NorqGame::ALocalize) {
    f.Property("key", &NorqGame::ALocalize::LanguageKey, &NorqGame::ALocalize::SetLanguageKey);
}
NORQ_TYPE(NorqGame::LocalizeText) {
    b.Base<NorqGame::ALocalize>().Ctor<>().Mark<MarletEngine::RequireComponent>(
        System::TypeOf<MarletEngine::UI::MaskableGraphic>());
}
NORQ_TYPE(NorqGame::LocalizeImage) {
    b.Base<NorqGame::ALocalize>().Ctor<>().Mark<MarletEngine::RequireComponent>(
        System::TypeOf<MarletEngine::UI::Image>());
}

namespace NorqGame {

ALocalize::ALocalize() = default;
ALocalize::~ALocalize() = default;

void ALocalize::SetLanguageKey(std::optional<std::string> value) {
    // None and "" compare as different, so going from one to the other still counts as a change
    // and refreshes.
    if (value == key) return;
    key = std::move(value);
    // Before waking there is no service provider to resolve the language system from; a key set
    // that early is shown by Start.
    if (hasWoken) Refresh();
}

void ALocalize::Localize() { Refresh(); }

void ALocalize::Refresh() {
    // The lookup is user code: it may destroy this component.
    auto self = System::SharedFrom(this);
    // GetLanguage takes the key by reference, and its callback may call SetLanguageKey on this
    // component, so the lookup works on a copy.
    const std::optional<std::string> current = key;
    std::shared_ptr<ILocalizeTextInfo> entry = ResolveLanguageSystem()->GetLanguage(current);
    if (!MarletEngine::Alive(self)) return;
    Apply(entry);
}

std::shared_ptr<ILanguageSystem> ALocalize::ResolveLanguageSystem() {
    // Resolved once and kept, so OnDestroy unsubscribes from the same system that Awake subscribed
    // to.
    if (!languageSystem)
        languageSystem = Norq::ServiceProviderServiceExtensions::GetRequiredService<ILanguageSystem>(serviceProvider);
    return languageSystem;
}

void ALocalize::Awake() {
    // Must come before ResolveLanguageSystem, which reads the provider.
    serviceProvider = Norq::ContainerManager::BaseProvider();
    hasWoken = true;
    std::shared_ptr<ILanguageSystem> languages = ResolveLanguageSystem();
    // The event walks a snapshot: a component destroyed by an earlier listener of the
    // same change is still in it, so the entry checks before it calls.
    std::weak_ptr<ALocalize> weak = System::SharedFrom(this);
    languageListener_ = System::Action<>([weak] {
        std::shared_ptr<ALocalize> self = weak.lock();
        if (MarletEngine::Alive(self)) self->Refresh();
    });
    // The getter returns the event by value, so the extended list has to be written back.
    languages->SetOnLanguageChanged(languages->OnLanguageChanged() + languageListener_);
}

void ALocalize::Start() {
    // Without a key the element keeps what it shows at start; a later language change still
    // refreshes it.
    if (key && !key->empty()) Localize();
}

void ALocalize::OnDestroy() {
    // A component that never got as far as subscribing has nothing to remove.
    if (!languageSystem || !languageListener_) return;
    languageSystem->SetOnLanguageChanged(languageSystem->OnLanguageChanged() - languageListener_);
    languageListener_ = nullptr;
}

LocalizeText::LocalizeText() = default;
LocalizeText::~LocalizeText() = default;

void LocalizeText::Awake() {
    ALocalize::Awake();
    legacyText = GetComponent<MarletEngine::UI::Text>();
    richText = GetComponent<MarletEngine::UI::RichText>();
    if (!legacyText && !richText) {
        auto object = GetSceneObject();
        Norq::Platform::EngineLog::LogError("没有可用的Text组件，请检查" + (object ? object->Name() : std::string()));
    }
}

void LocalizeText::Apply(const std::shared_ptr<ILocalizeTextInfo>& entry) {
    if (!entry) return;
    std::shared_ptr<ILocalizeTextInfo> shown = entry;
    if (OnLocalizeFunc) {
        // The hook is user code: it may destroy this component or its texts.
        auto self = System::SharedFrom(this);
        // The hook may assign OnLocalizeFunc; the copy keeps the running function alive until it
        // returns.
        const auto hook = OnLocalizeFunc;
        shown = hook(entry);
        if (!shown || !MarletEngine::Alive(self)) return;
    }
    // Chosen anew for each entry: the legacy text wins while it lives, and the rich text takes
    // over once it is destroyed.
    const bool legacy = MarletEngine::Alive(legacyText);
    std::shared_ptr<MarletEngine::UI::TextGraphic> target;
    if (legacy) {
        target = legacyText;
    } else if (MarletEngine::Alive(richText)) {
        target = richText;
    } else {
        return;
    }
    // An entry without text, such as one made from a sprite, clears the element.
    target->SetText(shown->Text().value_or(std::string()));
    if (!legacy) return;
    // Both factories leave size 0 and no font, so the element keeps its own unless the hook or
    // another holder of the entry sets them.
    if (shown->Size() != 0) legacyText->SetFontSize(static_cast<float>(shown->Size()));
    if (shown->Font()) legacyText->SetFont(shown->Font());
}

LocalizeImage::LocalizeImage() = default;
LocalizeImage::~LocalizeImage() = default;

void LocalizeImage::Awake() {
    ALocalize::Awake();
    image = GetComponent<MarletEngine::UI::Image>();
}

void LocalizeImage::Apply(const std::shared_ptr<ILocalizeTextInfo>& entry) {
    if (!entry || !MarletEngine::Alive(image)) return;
    image->SetSprite(entry->TextImage());
}

}  // namespace NorqGame
