/*
 * Checks how text and image components turn a language key into what a scene object shows, with a
 * real language system whose lookup answers from a map. A test builds a Rig, hangs components on
 * objects made in memory, sets keys or changes the language, then compares the shown text or
 * sprite and the keys asked for. The Rig must stand before a component wakes, because waking
 * fetches the language system from the container. That container is shared by the process, so the
 * Rig clears it at both ends of its life. Starting waits for a step of the frame driver, which
 * keeps it apart from waking.
 */
#include "content/localization/localize.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "container/registration/service_collection_descriptor_extensions.h"
#include "container/registry/container_manager.h"
#include "platform/core/boxing.h"
#include "platform/engine/frame_driver.h"
#include "platform/engine/scene_description.h"
#include "platform/log/engine_log.h"
#include "platform/ui/image.h"
#include "platform/ui/material.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace NorqGame {
namespace {

using MarletEngine::SceneObject;
using MarletEngine::UI::Image;
using MarletEngine::UI::RichText;
using MarletEngine::UI::Text;
using Opt = std::optional<std::string>;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The language system registered as the generated registrar does, with a lookup table
// of (key, language) answers that records every key it is asked.
struct Rig {
    Norq::Platform::VirtualFrameDriver driver;
    Norq::Platform::ScopedLogCapture log;
    std::shared_ptr<LanguageSystem> languages = std::make_shared<LanguageSystem>();
    // Holds ready answers: Say boxes a string, a test may put a sprite in directly, and a pair
    // that is absent is answered with null.
    std::map<std::pair<std::string, std::string>, System::ObjectPtr> table;
    std::vector<std::string> asked;

    // The reset comes first because a TryAdd registration gives way to one already present; a
    // language system left in the container would otherwise be used instead of this one.
    Rig() {
        Norq::ContainerManager::ResetContainer();
        Norq::ServiceCollectionDescriptorExtensions::TryAddSingleton<ILanguageSystem>(
            Norq::ContainerManager::BaseContainer()->ServiceCollection(),
            std::static_pointer_cast<ILanguageSystem>(languages));
        languages->OnGetLanguageInfo() = [this](const Opt& key, const Opt& language) -> System::ObjectPtr {
            asked.push_back(key.value_or("<none>"));
            auto it = table.find({key.value_or(""), language.value_or("")});
            return it == table.end() ? nullptr : it->second;
        };
        languages->InitLanguageSystem("zh");
    }
    // Without this reset the container would keep the registered language system, and with it a
    // lookup that points into the dead Rig.
    ~Rig() { Norq::ContainerManager::ResetContainer(); }

    void Say(const std::string& key, const std::string& language, const std::string& text) {
        table[{key, language}] = System::Box(text);
    }

    // Activity is set before anything is added, so with active = false later components do not
    // wake until the test activates the object. The two scene strings serve as markers: finding
    // one unchanged proves that nothing was written to that text.
    static std::shared_ptr<SceneObject> Object(const std::string& name, bool legacy, bool rich, bool active = true) {
        auto o = SceneObject::Create(name);
        o->SetActive(active);
        if (legacy) o->AddComponent<Text>()->SetText("scene text");
        if (rich) o->AddComponent<RichText>()->SetText("scene rich");
        return o;
    }
};

TEST(LocalizeText, StartShowsANonEmptyKeyOnly) {
    Rig rig;
    rig.Say("title", "zh", "标题");
    auto keyed = Rig::Object("Keyed", true, false, false);
    auto unkeyed = Rig::Object("Unkeyed", true, false, false);
    keyed->AddComponent<LocalizeText>()->SetLanguageKey("title");  // before waking: nothing yet
    unkeyed->AddComponent<LocalizeText>()->SetLanguageKey("");
    EXPECT_THAT(rig.asked, IsEmpty());
    keyed->SetActive(true);
    unkeyed->SetActive(true);
    EXPECT_THAT(rig.asked, IsEmpty()) << "waking applies nothing";
    // The step runs the start of both components. Only "title" is looked up; the empty key is
    // passed over, so the unkeyed label keeps its scene text instead of being blanked.
    rig.driver.Step();
    EXPECT_THAT(rig.asked, ElementsAre("title"));
    EXPECT_EQ(keyed->GetComponent<Text>()->GetText(), "标题");
    EXPECT_EQ(unkeyed->GetComponent<Text>()->GetText(), "scene text");
}

TEST(LocalizeText, KeyChangesAfterWakingShowAtOnceAndTheSameKeyDoesNothing) {
    Rig rig;
    rig.Say("a", "zh", "甲");
    rig.Say("b", "zh", "乙");
    auto o = Rig::Object("Label", true, false);
    auto localize = o->AddComponent<LocalizeText>();  // awake, not started
    localize->SetLanguageKey("a");
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "甲");
    // The setter compares with the key it holds and returns without a lookup when they are equal,
    // so `asked` still has one entry.
    localize->SetLanguageKey("a");
    EXPECT_THAT(rig.asked, ElementsAre("a"));
    // Null differs from "a", so the first call asks once and gets no answer; the second finds null
    // already set and asks nothing.
    localize->SetLanguageKey(std::nullopt);
    localize->SetLanguageKey(std::nullopt);
    EXPECT_THAT(rig.asked, ElementsAre("a", "<none>"));
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "") << "no answer shows as empty text";
    localize->SetLanguageKey("b");
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "乙");
}

TEST(LocalizeText, WritesTextSizeAndFontToTheLegacyTextAndOnlyTextToTheRichText) {
    struct Case {
        const char* name;
        bool legacy;
        bool rich;
        int32_t size;
        bool font;
        std::string legacyText;
        float legacySize;
        bool legacyFont;
        std::string richText;
        float richSize;
    };
    // A row gives the components present, the size and font of the entry, then the expected state.
    // Expected values for a component the row does not create are fillers, since the checks below
    // skip it.
    const Case cases[] = {
        {"both: the legacy text takes all", true, true, 30, true, "文", 30, true, "scene rich", 36},
        {"rich text alone keeps its size", false, true, 12, true, "", 0, false, "文", 36},
        {"size 0 and no font: text only", true, false, 0, false, "文", 14, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto o = Rig::Object("Label", c.legacy, c.rich);
        // 36 and 14 are starting sizes that no entry uses, so a size left alone can be told from
        // one written: the second row has an entry of 12 and still expects 36, the third has size
        // 0 and still expects 14.
        if (c.rich) o->GetComponent<RichText>()->SetFontSize(36);
        if (c.legacy) o->GetComponent<Text>()->SetFontSize(14);
        auto font = std::make_shared<MarletEngine::Font>("Hei");
        auto entry = LocalizeTextInfo::Create(Opt("文"));
        entry->SetSize(c.size);
        if (c.font) entry->SetFont(font);
        // With the lookup removed, the entry can come only from the OnLocalizeFunc hook below,
        // which ignores its argument and returns the one built here with its size and font.
        rig.languages->OnGetLanguageInfo() = nullptr;
        auto localize = o->AddComponent<LocalizeText>();
        localize->OnLocalizeFunc = [&](const std::shared_ptr<ILocalizeTextInfo>&) { return entry; };
        localize->SetLanguageKey("k");
        if (c.legacy) {
            auto text = o->GetComponent<Text>();
            EXPECT_EQ(text->GetText(), c.legacyText);
            EXPECT_EQ(text->FontSize(), c.legacySize);
            // Compares the identity of the font. In the third row the entry has no font, so the
            // text must not hold this one.
            EXPECT_EQ(text->GetFont() == font, c.legacyFont);
        }
        if (c.rich) {
            auto rich = o->GetComponent<RichText>();
            EXPECT_EQ(rich->GetText(), c.richText);
            EXPECT_EQ(rich->FontSize(), c.richSize);
        }
    }
}

TEST(LocalizeText, TheHookDecidesWhatIsShown) {
    Rig rig;
    rig.Say("k", "zh", "原文");
    auto o = Rig::Object("Label", true, false);
    auto localize = o->AddComponent<LocalizeText>();
    std::vector<Opt> seen;
    // The hook gets the entry made from the lookup before anything is shown, and what it returns
    // is shown in its place: it sees "原文" and the label gets "改写".
    localize->OnLocalizeFunc = [&](const std::shared_ptr<ILocalizeTextInfo>& entry) {
        seen.push_back(entry->Text());
        return LocalizeTextInfo::Create(Opt("改写"));
    };
    localize->SetLanguageKey("k");
    EXPECT_THAT(seen, ElementsAre(Opt("原文")));
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "改写");

    // A null from the hook differs from a lookup without an answer. The latter still writes empty
    // text, while this one leaves the label as it was.
    localize->OnLocalizeFunc = [](const std::shared_ptr<ILocalizeTextInfo>&) { return nullptr; };
    localize->SetLanguageKey("other");
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "改写") << "an empty answer shows nothing";
}

TEST(LocalizeText, WithoutATextLogsOnceAtWakingAndWritesNothing) {
    Rig rig;
    rig.Say("k", "zh", "字");
    auto o = SceneObject::Create("Icon");
    o->AddComponent<Image>();  // a graphic, but no text
    auto localize = o->AddComponent<LocalizeText>();
    localize->SetLanguageKey("k");
    // The key set above and this change are two more occasions to apply. The log must still hold
    // the single line from waking, which names the scene object.
    rig.languages->ChangeLanguage("en");
    EXPECT_THAT(rig.log.Sink().Texts(), ElementsAre("没有可用的Text组件，请检查Icon"));
}

TEST(LocalizeText, ATextDestroyedLaterIsNotWritten) {
    Rig rig;
    rig.Say("k", "zh", "字");
    auto o = Rig::Object("Label", true, true);
    // This pointer keeps the text's memory after the destruction, so its content can still be read
    // at the end.
    auto legacy = o->GetComponent<Text>();
    auto localize = o->AddComponent<LocalizeText>();
    // Destroyed after the component has woken and found both texts, so the choice between them has
    // to be checked again when the key is applied.
    MarletEngine::Object::DestroyImmediate(legacy);
    localize->SetLanguageKey("k");
    EXPECT_EQ(legacy->GetText(), "scene text");
    EXPECT_EQ(o->GetComponent<RichText>()->GetText(), "字") << "the rich text takes over";
}

TEST(LocalizeImage, ShowsTheEntrysSpriteAndATextEntryClearsIt) {
    Rig rig;
    auto flag = std::make_shared<MarletEngine::Sprite>();
    rig.table[{"flag", "zh"}] = flag;
    rig.Say("word", "zh", "字");
    auto o = SceneObject::Create("Flag");
    auto localize = o->AddComponent<LocalizeImage>();  // adds the image it needs
    auto image = o->GetComponent<Image>();
    ASSERT_TRUE(image);
    localize->SetLanguageKey("flag");
    EXPECT_EQ(image->GetSprite(), flag);
    // A text entry has no sprite, and that null is written to the image rather than skipped, so
    // the flag does not stay behind under the new key.
    localize->SetLanguageKey("word");
    EXPECT_EQ(image->GetSprite(), nullptr);

    // And a text component given a sprite entry shows empty text.
    auto label = Rig::Object("Label", true, false);
    label->AddComponent<LocalizeText>()->SetLanguageKey("flag");
    EXPECT_EQ(label->GetComponent<Text>()->GetText(), "");
}

TEST(Localize, FollowsLanguageChangesOnceEachAlsoWhileDisabled) {
    Rig rig;
    rig.Say("k", "zh", "中");
    rig.Say("k", "en", "EN");
    rig.Say("k", "fr", "FR");
    auto o = Rig::Object("Label", true, false);
    auto localize = o->AddComponent<LocalizeText>();
    localize->SetLanguageKey("k");
    // Toggling must not add a subscription per round. If it did, the change below would ask for
    // "k" several times instead of once.
    for (int i = 0; i < 3; ++i) {
        localize->SetEnabled(false);
        localize->SetEnabled(true);
    }
    // Drops the lookups made so far, so that the list holds just those caused by the language
    // change.
    rig.asked.clear();
    rig.languages->ChangeLanguage("en");
    EXPECT_THAT(rig.asked, ElementsAre("k"));
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "EN");

    // The component stays disabled through the change and the check, so "FR" shows that the
    // language event reaches it in that state.
    localize->SetEnabled(false);
    rig.languages->ChangeLanguage("fr");
    EXPECT_EQ(o->GetComponent<Text>()->GetText(), "FR") << "enabled again it shows the current language";

    // An empty key still asks on a change, and applies the answer.
    localize->SetLanguageKey("");
    rig.asked.clear();
    // Start skips an empty key, but a language change does not: the lookup is asked for "".
    rig.languages->ChangeLanguage("zh");
    EXPECT_THAT(rig.asked, ElementsAre(""));
}

TEST(Localize, ADestroyedComponentIsNeverCalled) {
    Rig rig;
    rig.Say("a", "zh", "甲");
    rig.Say("b", "zh", "乙");
    auto first = Rig::Object("First", true, false);
    auto second = Rig::Object("Second", true, false);
    first->AddComponent<LocalizeText>()->SetLanguageKey("a");
    second->AddComponent<LocalizeText>()->SetLanguageKey("b");

    // Destroyed between changes: gone from the event.
    MarletEngine::Object::DestroyImmediate(first);
    first.reset();
    // Two components subscribed and one is gone, so a single handler is left. The count is taken
    // before the killer and the third component join the event.
    EXPECT_EQ(rig.languages->OnLanguageChanged().Count(), 1u);

    // Destroyed by an earlier listener of the same change: the change's list still
    // holds it, and it is not called.
    auto third = Rig::Object("Third", true, false);
    // Captures `second` by reference, because it has to drop the test's own pointer and not a copy
    // of it.
    auto killer = System::Action<>([&] {
        MarletEngine::Object::DestroyImmediate(second);
        second.reset();  // the last owner: the component's memory goes too
    });
    // Putting the killer in front makes it run before the second component's handler in the same
    // round. The third component subscribes afterwards and so comes last: killer, second, third.
    rig.languages->SetOnLanguageChanged(killer + rig.languages->OnLanguageChanged());
    third->AddComponent<LocalizeText>()->SetLanguageKey("a");
    // Setting the third key has just asked for "a"; without clearing, that entry would be mixed up
    // with the one from the change. The second component would have asked for "b".
    rig.asked.clear();
    rig.languages->ChangeLanguage("en");
    EXPECT_THAT(rig.asked, ElementsAre("a")) << "only the third asked";
}

TEST(Localize, ALookupThatDestroysItsComponentStopsTheApply) {
    Rig rig;
    auto o = Rig::Object("Label", true, false);
    // Held separately so that the text can be read after its object is gone.
    auto text = o->GetComponent<Text>();
    auto localize = o->AddComponent<LocalizeText>();
    // The lookup runs in the middle of SetLanguageKey and destroys the object and the test's
    // pointers to it. When it returns "late", the component has to notice its own destruction
    // before it writes.
    rig.languages->OnGetLanguageInfo() = [&](const Opt&, const Opt&) -> System::ObjectPtr {
        MarletEngine::Object::DestroyImmediate(o);
        o.reset();
        localize.reset();
        return System::Box(std::string("late"));
    };
    // The call goes through a plain pointer because the lookup empties `localize` while the method
    // is still running. It must not be used after the call.
    LocalizeText* raw = localize.get();
    raw->SetLanguageKey("k");
    EXPECT_EQ(text->GetText(), "scene text");
}

TEST(Localize, WakingWithoutALanguageSystemFailsWithTheContainersError) {
    Rig rig;
    // Takes away the registration the Rig has just made, leaving its log capture in place.
    Norq::ContainerManager::ResetContainer();
    auto o = Rig::Object("Label", true, false);
    // The object is active, so the component wakes inside this call. The failure arrives as a log
    // line with the error and the missing type's name; AddComponent itself does not throw.
    o->AddComponent<LocalizeText>();
    EXPECT_TRUE(rig.log.Sink().Contains("NoServiceRegistered"));
    EXPECT_TRUE(rig.log.Sink().Contains("NorqGame.ILanguageSystem"));
}

TEST(Localize, TheKeyComesFromDescriptionsAndCopies) {
    Rig rig;
    rig.Say("title", "zh", "标题");
    auto tpl = Norq::Platform::SceneDescription::BuildTemplate(nlohmann::json::parse(R"({
        "name": "Title",
        "components": [{"type": "MarletEngine.UI.Text"},
                       {"type": "NorqGame.LocalizeText", "fields": {"key": "title"}}]})"));
    EXPECT_EQ(tpl->GetComponent<LocalizeText>()->LanguageKey(), Opt("title"));
    // The key has to survive two routes: from the description's "key" field into the template, and
    // from the template into its copy. The copy then starts on the step and shows the text like a
    // component set up in code.
    auto copy = MarletEngine::Object::Instantiate(tpl);
    EXPECT_EQ(copy->GetComponent<LocalizeText>()->LanguageKey(), Opt("title"));
    rig.driver.Step();
    EXPECT_EQ(copy->GetComponent<Text>()->GetText(), "标题");
    // A null in the description must stay "no key" and not become an empty string.
    auto none = Norq::Platform::SceneDescription::BuildTemplate(nlohmann::json::parse(R"({
        "name": "None", "components": [{"type": "MarletEngine.UI.Text"},
                                        {"type": "NorqGame.LocalizeText", "fields": {"key": null}}]})"));
    EXPECT_EQ(none->GetComponent<LocalizeText>()->LanguageKey(), std::nullopt);
}

}  // namespace
}  // namespace NorqGame
