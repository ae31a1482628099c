/*
 * Checks that LanguageSystem stores a current language, tells its listeners when that language
 * changes, and builds a text entry for a key by asking a replaceable lookup callback. The tests
 * read the current language back through that callback, which receives it as its second argument.
 * Listeners are combined with + and - on action values, and several tests fix what happens when a
 * listener edits the list, throws or drops the system while it is being notified.
 */
#include "content/localization/language_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/marks/service_marks.h"
#include "platform/core/boxing.h"
#include "platform/core/exceptions.h"
#include "platform/ui/material.h"
#include "platform/ui/sprite.h"

namespace NorqGame {
namespace {

using Opt = std::optional<std::string>;
using ::testing::ElementsAre;

// A lookup that records its arguments and answers with `answer`.
struct RecordingLookup {
    // Holds copies, since the callback receives its arguments by reference.
    std::vector<std::pair<Opt, Opt>> calls;
    System::ObjectPtr answer;
    // The callback captures `this`, so the lookup must stay in place for as long as it is
    // installed. `answer` is read on each call, which lets a test change it without installing the
    // callback again.
    ILanguageSystem::LanguageInfoCallback Callback() {
        return [this](const Opt& key, const Opt& language) {
            calls.emplace_back(key, language);
            return answer;
        };
    }
};

// The language the lookup is asked in, read through the public surface.
Opt LanguageSeenBy(LanguageSystem& system) {
    Opt seen;
    system.OnGetLanguageInfo() = [&seen](const Opt&, const Opt& language) {
        seen = language;
        return System::ObjectPtr();
    };
    system.GetLanguage("k");
    // The lambda refers to the local `seen`, so it must be removed before returning. As a result
    // this helper also discards whatever lookup the caller had installed.
    system.OnGetLanguageInfo() = nullptr;
    return seen;
}

TEST(LanguageSystem, ChangeNotifiesOnlyForADifferentNonEmptyLanguage) {
    struct Case {
        const char* name;
        // Tells a system that was never initialised from one initialised with no language.
        bool init;
        Opt initial;
        Opt change;
        int notices;
        Opt after;
    };
    // `after` is the language left at the end: an empty or absent change keeps the old one, so
    // "zh" followed by "" stays "zh" with no notice. Comparison is exact, so "zh" to "ZH" counts
    // as a change.
    const Case cases[] = {
        {"none, nothing set", false, {}, std::nullopt, 0, std::nullopt},
        {"empty, nothing set", false, {}, "", 0, std::nullopt},
        {"first language", false, {}, "zh", 1, "zh"},
        {"same as the initial one", true, "zh", "zh", 0, "zh"},
        {"case matters", true, "zh", "ZH", 1, "ZH"},
        {"empty over a language", true, "zh", "", 0, "zh"},
        {"none over a language", true, "zh", std::nullopt, 0, "zh"},
        {"initial empty text, then a language", true, "", "en", 1, "en"},
        {"initial none, then a language", true, std::nullopt, "en", 1, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageSystem system;
        int notices = 0;
        // Subscribed before InitLanguageSystem, so a notice sent by the initial setting would be
        // counted too and fail the row.
        system.SetOnLanguageChanged(system.OnLanguageChanged() + System::Action<>([&] { ++notices; }));
        if (c.init) system.InitLanguageSystem(c.initial);
        system.ChangeLanguage(c.change);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(LanguageSeenBy(system), c.after);
    }
}

// Unlike ChangeLanguage, InitLanguageSystem does not filter: an empty or absent value replaces the
// "zh" stored before it.
TEST(LanguageSystem, InitStoresAnythingSilently) {
    LanguageSystem system;
    int notices = 0;
    system.SetOnLanguageChanged(System::Action<>([&] { ++notices; }));
    system.InitLanguageSystem("zh");
    EXPECT_EQ(LanguageSeenBy(system), Opt("zh"));
    system.InitLanguageSystem("");
    EXPECT_EQ(LanguageSeenBy(system), Opt(""));
    system.InitLanguageSystem(std::nullopt);
    EXPECT_EQ(LanguageSeenBy(system), std::nullopt);
    EXPECT_EQ(notices, 0);
}

TEST(LanguageSystem, GetLanguageWrapsTheLookupsAnswer) {
    LanguageSystem system;
    // No callback: an entry at its defaults.
    auto empty = system.GetLanguage("title");
    EXPECT_EQ(empty->Text(), std::nullopt);
    EXPECT_EQ(empty->Size(), 0);
    EXPECT_EQ(empty->Font(), nullptr);
    EXPECT_EQ(empty->TextImage(), nullptr);

    RecordingLookup lookup;
    system.OnGetLanguageInfo() = lookup.Callback();
    // Before any language: the callback is asked with none; keys pass unchanged.
    system.GetLanguage("title");
    system.GetLanguage(std::nullopt);
    system.GetLanguage("");
    EXPECT_THAT(lookup.calls, ElementsAre(std::pair<Opt, Opt>{"title", std::nullopt},
                                          std::pair<Opt, Opt>{std::nullopt, std::nullopt},
                                          std::pair<Opt, Opt>{"", std::nullopt}));

    // A null answer gives an entry without text, while the boxed empty string further down gives
    // an entry whose text is "". The two must stay distinct.
    lookup.answer = nullptr;
    EXPECT_EQ(system.GetLanguage("a")->Text(), std::nullopt);

    lookup.answer = System::Box(std::string("你好"));
    auto text = system.GetLanguage("a");
    EXPECT_EQ(text->Text(), Opt("你好"));
    EXPECT_EQ(text->TextImage(), nullptr);

    lookup.answer = System::Box(std::string());
    EXPECT_EQ(system.GetLanguage("a")->Text(), Opt(""));

    auto sprite = std::make_shared<MarletEngine::Sprite>();
    lookup.answer = sprite;
    auto image = system.GetLanguage("a");
    // The entry refers to the very sprite the lookup returned, not to a copy.
    EXPECT_EQ(image->TextImage(), sprite);
    EXPECT_EQ(image->Text(), std::nullopt);

    // Any other kind of answer.
    lookup.answer = System::Box(int32_t{7});
    EXPECT_THROW(system.GetLanguage("a"), System::InvalidCastException);
    // A font is refused like the number, although an entry has a Font of its own: the answer may
    // only be null, a string or a sprite.
    lookup.answer = std::make_shared<MarletEngine::Font>("f");
    EXPECT_THROW(system.GetLanguage("a"), System::InvalidCastException);

    // The callback's own error passes out unchanged.
    system.OnGetLanguageInfo() = [](const Opt&, const Opt&) -> System::ObjectPtr {
        throw System::FormatException("bad table");
    };
    EXPECT_THROW(system.GetLanguage("a"), System::FormatException);

    // Removing the callback through the slot: entries are empty again.
    system.OnGetLanguageInfo() = nullptr;
    EXPECT_EQ(system.GetLanguage("a")->Text(), std::nullopt);
}

// Two requests for the same key give separate entries, so changing the text and size of one leaves
// the other at "x" and 0. Callers may therefore edit an entry without affecting anyone else.
TEST(LanguageSystem, EveryEntryIsItsOwn) {
    LanguageSystem system;
    system.OnGetLanguageInfo() = [](const Opt&, const Opt&) { return System::Box(std::string("x")); };
    auto a = system.GetLanguage("k");
    auto b = system.GetLanguage("k");
    a->SetText("changed");
    a->SetSize(12);
    EXPECT_EQ(b->Text(), Opt("x"));
    EXPECT_EQ(b->Size(), 0);

    auto sprite = std::make_shared<MarletEngine::Sprite>();
    // The argument's type picks the overload: a sprite fills TextImage, an optional string fills
    // Text.
    auto fromSprite = LocalizeTextInfo::Create(sprite);
    auto fromText = LocalizeTextInfo::Create(Opt("t"));
    EXPECT_NE(fromSprite, LocalizeTextInfo::Create(sprite));
    EXPECT_EQ(fromSprite->TextImage(), sprite);
    EXPECT_EQ(fromText->Text(), Opt("t"));
    EXPECT_EQ(fromText->TextImage(), nullptr);
}

// A subscriber with a method, as components and panels subscribe.
struct Listener {
    std::vector<std::string>* journal;
    std::string name;
    void OnChanged() { journal->push_back(name); }
    // Builds a new action on each call. Removal still works because bound actions compare by
    // object and method, so the Listener must keep its address between adding and removing.
    System::Action<> Entry() { return System::Action<>::Bind(this, &Listener::OnChanged); }
};

TEST(LanguageSystem, ListenersFollowTheEventRules) {
    LanguageSystem system;
    std::vector<std::string> journal;
    Listener a{&journal, "a"};
    Listener b{&journal, "b"};
    // The list is a value: it is read, combined and stored back, because + and - return a new
    // action and leave the stored one unchanged.
    auto add = [&](Listener& l) { system.SetOnLanguageChanged(system.OnLanguageChanged() + l.Entry()); };
    auto remove = [&](Listener& l) { system.SetOnLanguageChanged(system.OnLanguageChanged() - l.Entry()); };
    add(a);
    add(b);
    add(a);
    system.ChangeLanguage("1");
    // Adding the same listener twice is not merged, so `a` is called twice, in the order of the
    // additions.
    EXPECT_THAT(journal, ElementsAre("a", "b", "a"));

    // One removal takes out the most recent addition; a missing one does nothing.
    journal.clear();
    remove(a);
    Listener absent{&journal, "absent"};
    remove(absent);
    // Has to differ from "1", or no listener would be called. From a, b, a the last `a` was
    // removed, leaving a, b; removing the first would have left b, a.
    system.ChangeLanguage("2");
    EXPECT_THAT(journal, ElementsAre("a", "b"));
}

TEST(LanguageSystem, ListenersSeeTheNewLanguageAndChangesDuringAChangeWaitForTheNext) {
    LanguageSystem system;
    std::vector<std::string> journal;
    System::Action<> late([&] { journal.push_back("late"); });
    System::Action<> second([&] { journal.push_back("second"); });
    // The first listener takes the second out and adds another: this change still
    // calls the list it started with.
    System::Action<> first([&] {
        // Asks for the language from inside the notification, which shows that it is stored before
        // the first listener runs.
        journal.push_back("first saw " + LanguageSeenBy(system).value_or("none"));
        system.SetOnLanguageChanged(system.OnLanguageChanged() - second + late);
    });
    system.SetOnLanguageChanged(first + second);

    system.ChangeLanguage("en");
    EXPECT_THAT(journal, ElementsAre("first saw en", "second"));
    journal.clear();
    system.ChangeLanguage("zh");
    // The stored list was first, late when this change began. `first` runs again, finds no
    // `second` to remove and adds another `late`, but that one waits for the next change, so
    // "late" appears once.
    EXPECT_THAT(journal, ElementsAre("first saw zh", "late"));
}

TEST(LanguageSystem, AListenersErrorPassesOutAndTheLanguageStays) {
    LanguageSystem system;
    int after = 0;
    // The throwing listener comes first, so the counter shows that the error ends the notification
    // and later listeners are skipped. The language was already stored and is not rolled back.
    system.SetOnLanguageChanged(System::Action<>([] { throw System::InvalidOperationException("listener"); }) +
                                System::Action<>([&] { ++after; }));
    EXPECT_THROW(system.ChangeLanguage("en"), System::InvalidOperationException);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(LanguageSeenBy(system), Opt("en"));
}

TEST(LanguageSystem, AListenerMayDropTheLastReferenceToTheSystem) {
    auto holder = std::make_shared<LanguageSystem>();
    LanguageSystem* raw = holder.get();
    int ran = 0;
    // `holder` is captured by reference on purpose: a copy inside the listener would keep the
    // system alive through its own list. The second listener must still run after the reset, so
    // the list being called cannot depend on the system's own member.
    holder->SetOnLanguageChanged(System::Action<>([&] { holder.reset(); }) + System::Action<>([&] { ++ran; }));
    raw->ChangeLanguage("en");  // ASan: nothing of the system is touched after the drop
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(holder, nullptr);
}

TEST(LanguageSystem, IsAServiceMadeWithoutArguments) {
    const System::Type* type = System::TypeOf<LanguageSystem>();
    EXPECT_TRUE(type->IsDefined(System::TypeOf<Norq::ServiceAttribute>()));
    EXPECT_TRUE(System::TypeOf<ILanguageSystem>()->IsAssignableFrom(type));
    // CreateInstance returns a general object pointer; the cast gives null, and the check fails,
    // if the created object does not implement the interface.
    EXPECT_TRUE(std::dynamic_pointer_cast<ILanguageSystem>(type->CreateInstance()));
    EXPECT_EQ(type->FullName(), "NorqGame.LanguageSystem");
}

}  // namespace
}  // namespace NorqGame
