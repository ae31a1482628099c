/*
 * Checks how the page and window handlers order, show, hide, stack and close panels on a shared
 * canvas. The rigs make panels through the fixture and pass them to a handler; the tests then read
 * back the panels' flags, their sibling indices, the handler's lists and the journal of calls.
 * Taking the journal also empties it, so a test takes it once before the step it wants to examine.
 * Opens are expected to finish at once, except for one window type that waits until the test
 * releases it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/core/exceptions.h"
#include "platform/ui/rect_transform.h"
#include "panel_fixture.h"

namespace Norq::PanelTests {
namespace {

using Game::UiShowMode;

int32_t Sibling(const std::shared_ptr<Game::AGuiBase>& p) { return p->SceneObject()->GetTransform()->GetSiblingIndex(); }

// The cast result is used without a check, so the list must hold page panels and nothing else.
std::vector<std::string> Names(const std::vector<std::shared_ptr<Game::AGuiBase>>& panels) {
    std::vector<std::string> out;
    for (const auto& p : panels) out.push_back(std::dynamic_pointer_cast<PagePanel>(p)->name);
    return out;
}

struct PageRig : PanelRig {
    std::shared_ptr<Game::PageUiHandler> handler = std::make_shared<Game::PageUiHandler>(nullptr);
    std::shared_ptr<PagePanel> Page(const std::string& name, int32_t z) {
        auto p = Make<PagePanel>(name);
        // The Z index is set before the panel is opened, because opening is what places it.
        p->SetZ(z);
        return p;
    }
    // The assertion needs a function returning void, and on failure it leaves this helper only,
    // not the calling test. Checking completion first means the result is read without running any
    // frames.
    void Open(const std::shared_ptr<Game::AGuiBase>& p) {
        auto task = handler->OpenUI(p, false);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), p);
    }
};

TEST(LayerHandlers, HigherZIndexIsDrawnLater) {
    PageRig rig;
    // z5 is opened last but belongs in the middle: it has to take index 1 and push z10 from 1 to
    // 2. Opening in Z order would pass even if nothing were sorted.
    auto z0 = rig.Page("z0", 0), z10 = rig.Page("z10", 10), z5 = rig.Page("z5", 5);
    for (const auto& p : {z0, z10, z5}) rig.Open(p);
    EXPECT_EQ(Sibling(z0), 0);
    EXPECT_EQ(Sibling(z10), 2);
    EXPECT_EQ(Sibling(z5), 1);
    EXPECT_EQ(Names(rig.handler->ShowTables()), (std::vector<std::string>{"z0", "z5", "z10"}));
    EXPECT_EQ(rig.handler->UIType(), Game::UIType::PageUI);
}

TEST(LayerHandlers, AReopenKeepsOneEntryAfterItsEquals) {
    PageRig rig;
    auto a = rig.Page("a", 0), b = rig.Page("b", 0), c = rig.Page("c", 0), top = rig.Page("top", 9);
    for (const auto& p : {a, b, c, top}) rig.Open(p);
    EXPECT_EQ(Names(rig.handler->ShowTables()), (std::vector<std::string>{"a", "b", "c", "top"}));
    a->Hide();
    // Throws away the entries from the opens and the hide, so the next take shows the reopen
    // alone.
    rig.Take();
    rig.Open(a);
    EXPECT_EQ(rig.Take(), (Journal{"a.ShowUI", "a:OnShowUI"})) << "shown again, not opened again";
    EXPECT_EQ(Names(rig.handler->ShowTables()), (std::vector<std::string>{"b", "c", "a", "top"}))
        << "one entry, moved after the panels of its Z index, the others keep their order";
    EXPECT_EQ(Sibling(b), 0);
    // With b, c, a, top the indices are 0, 1, 2, 3: a passes its equals at Z 0 but stays below top
    // at Z 9.
    EXPECT_EQ(Sibling(a), 2);
    EXPECT_EQ(Sibling(top), 3);
}

// Between two opens the canvas's children may change behind the handler's back: the
// next open puts every drawn panel at its place again (a child that is no panel, put in
// front, stays in front).
TEST(LayerHandlers, AnOpenPlacesAgainWhatMovedSinceTheLastOne) {
    // Each change runs after a, b and c are open and before the last page opens, so that final
    // open is the one that must repair the order.
    struct Case {
        const char* name;
        std::function<void(PageRig&, const std::vector<std::shared_ptr<PagePanel>>&)> change;
        int32_t first = 0;  // the sibling index of the lowest drawn panel
    };
    const std::vector<Case> cases = {
        {"a drawn object moved", [](PageRig&, const auto& p) { p[2]->SceneObject()->GetTransform()->SetAsFirstSibling(); }},
        {"a child put in front",
         [](PageRig& rig, const auto&) {
             auto t = MarletEngine::SceneObject::Create("other")->GetTransform();
             t->SetParent(rig.canvas->GetTransform());
             t->SetAsFirstSibling();
         },
         1},
        {"a drawn panel bound to another child",
         [](PageRig& rig, const auto& p) {
             auto spare = MarletEngine::SceneObject::Create("spare");
             spare->AddComponent<MarletEngine::RectTransform>();  // a page fits itself to the safe area
             auto t = spare->GetTransform();
             t->SetParent(rig.canvas->GetTransform());
             t->SetAsFirstSibling();
             // This open leaves the spare child at index 0 with the panels after it. Binding b to
             // the spare then puts b in front of a, which is the disorder to repair. As b now sits
             // at 0 and is the lowest panel, the expected first index stays 0.
             rig.Open(rig.Page("settled", 0));  // the panels are placed, the spare child before them
             p[1]->InitUIObject(t->GetSceneObject());
         }},
    };
    for (const auto& c : cases) {
        PageRig rig;
        std::vector<std::shared_ptr<PagePanel>> pages;
        for (const char* n : {"a", "b", "c"}) pages.push_back(rig.Page(n, 0));
        // Its Z index of 1 puts it behind no other page in the order, so it goes to the end and
        // the moves among the others come from the repair, not from its own insertion.
        auto last = rig.Page("last", 1);
        for (const auto& p : pages) rig.Open(p);
        c.change(rig, pages);
        rig.Open(last);
        const auto& drawn = rig.handler->ShowTables();
        // Loops over the handler's list rather than the three pages, since one case opens an
        // additional page. With first = 1, the panels must sit at 1, 2, 3 and so on without a gap.
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(Sibling(drawn[i]), c.first + static_cast<int32_t>(i)) << c.name << ": " << Names(drawn)[i];
        }
    }
}

// A canvas may hold children of its own (a background drawn behind every panel): the
// panels are ordered among themselves from where the lowest of them sits.
TEST(LayerHandlers, ACanvasChildThatIsNoPanelKeepsItsPlaceBehindThePanels) {
    // The background arrives either before the first panel or between two opens. In the second
    // case it shifts a from 0 to 1, so a start index remembered from the first open would be out
    // of date.
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "background put first after an open" : "background there before the panels");
        PageRig rig;
        auto background = MarletEngine::SceneObject::Create("background")->GetTransform();
        if (!late) background->SetParent(rig.canvas->GetTransform());
        auto a = rig.Page("a", 1), b = rig.Page("b", 0), c = rig.Page("c", 2);
        rig.Open(a);
        if (late) {
            background->SetParent(rig.canvas->GetTransform());
            background->SetAsFirstSibling();
        }
        rig.Open(b);
        rig.Open(c);
        // Hiding takes a out of the drawn order and the reopen inserts it again, between b (Z 0)
        // and c (Z 2), so the lowest panel index is worked out once more with the background
        // present.
        rig.handler->HideUI(a);
        rig.Open(a);
        EXPECT_EQ(background->GetSiblingIndex(), 0) << "still behind the panels";
        const auto& drawn = rig.handler->ShowTables();
        EXPECT_EQ(Names(drawn), (std::vector<std::string>{"b", "a", "c"}));
        for (size_t i = 0; i < drawn.size(); ++i) {
            // The background holds index 0, so entry i of the list sits at i + 1: b at 1, a at 2,
            // c at 3.
            EXPECT_EQ(Sibling(drawn[i]), static_cast<int32_t>(i + 1)) << Names(drawn)[i];
        }
    }
}

TEST(LayerHandlers, HideAllHidesWhatOpensUntilShowAll) {
    PageRig rig;
    auto a = rig.Page("a", 0), later = rig.Page("later", 0), apart = rig.Page("apart", 0);
    rig.Open(a);
    rig.Open(apart);
    // Hiding and then showing through the handler leaves this panel visible but no longer in the
    // table of drawn panels, so the hide-all below passes it by.
    rig.handler->HideUI(apart);
    rig.handler->ShowUI(apart);
    EXPECT_TRUE(apart->IsShow());
    rig.Take();
    rig.handler->HideAllUI();
    EXPECT_EQ(rig.Take(), (Journal{"a.HideUI", "a:OnHideUI"})) << "a panel hidden and shown through the handler is out of the table";
    rig.Open(later);
    // While hide-all is in force a new panel goes through its full open and is then hidden, in
    // that order. It therefore counts as activated but not shown.
    EXPECT_EQ(rig.Take(), (Journal{"later.OpenUI", "later:OnOpenUI", "later.HideUI", "later:OnHideUI"}));
    EXPECT_TRUE(later->IsActivate());
    EXPECT_FALSE(later->IsShow());
    // Shows both the panel that was visible at the hide-all and the one opened during it.
    rig.handler->ShowAllUI();
    EXPECT_TRUE(later->IsShow());
    EXPECT_TRUE(a->IsShow());
}

TEST(LayerHandlers, ClosingAndReleasingLeaveTheTables) {
    PageRig rig;
    auto a = rig.Page("a", 0), b = rig.Page("b", 1);
    rig.Open(a);
    rig.Open(b);
    rig.handler->CloseUI(a);
    EXPECT_FALSE(rig.handler->IsOpen(a));
    EXPECT_FALSE(a->IsActivate());
    EXPECT_EQ(Names(rig.handler->ShowTables()), std::vector<std::string>{"b"});
    rig.handler->CloseUI(a);  // not open: nothing

    // Hidden by hide-all, then released: it must not stay in the table.
    rig.handler->HideAllUI();
    // The handler lets go of the panel before it is unloaded. The panel is hidden at this point,
    // so it has to be dropped from what show-all would bring back, not only from the visible
    // table.
    rig.handler->RemoveUI(b);
    b->Unload();
    EXPECT_TRUE(rig.handler->ShowTables().empty());
    rig.Take();
    rig.handler->ShowAllUI();
    EXPECT_EQ(rig.Take(), Journal{}) << "nothing of the released panel runs";
}

// The argument is taken straight from the handler's list. If it refers to the list's slot, erasing
// the first entry moves b into that slot, and a handler that read the argument again afterwards
// would go on to act on b. Each call therefore has to affect a and leave b open and shown.
TEST(LayerHandlers, APanelNamedByItsEntryInTheHandlersOwnListsIsTheOneAffected) {
    struct Case {
        const char* name;
        void (*call)(Game::PageUiHandler&);
        std::string expected;  // a, b: "+" open and shown, "~" open and hidden, "-" closed
    };
    // Removing expects "++" because it only drops the panel from the handler's lists: a is neither
    // closed nor hidden by it, unlike in the other two cases.
    const Case cases[] = {
        {"close", [](Game::PageUiHandler& h) { h.CloseUI(h.CurrentShowUIMap()[0]); }, "-+"},
        {"hide", [](Game::PageUiHandler& h) { h.HideUI(h.ShowTables()[0]); }, "~+"},
        {"remove", [](Game::PageUiHandler& h) { h.RemoveUI(h.CurrentShowUIMap()[0]); }, "++"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageRig rig;
        auto a = rig.Page("a", 0), b = rig.Page("b", 1);
        rig.Open(a);
        rig.Open(b);
        c.call(*rig.handler);
        std::string states;
        for (const auto& p : {a, b}) states += !p->IsActivate() ? '-' : (p->IsShow() ? '+' : '~');
        EXPECT_EQ(states, c.expected);
        EXPECT_EQ(Names(rig.handler->ShowTables()), std::vector<std::string>{"b"});
        EXPECT_TRUE(rig.handler->IsOpen(b));
    }
}

TEST(LayerHandlers, APanelsCallbackMayReleaseAnotherDuringAWholeLayerWalk) {
    PageRig rig;
    auto a = rig.Page("a", 0), b = rig.Page("b", 1);
    rig.Open(a);
    rig.Open(b);
    // Lets the test ask about b after its own pointer is reset in the callback.
    std::weak_ptr<PagePanel> weakB = b;
    // Runs inside the hide-all walk and removes a panel the walk may still have ahead of it. The
    // walk must neither lose its place when the list shrinks nor use a panel that has gone.
    a->OnHideUI = System::Action<>([&] {
        rig.handler->RemoveUI(b);
        b->Unload();
        b.reset();
    });
    rig.handler->HideAllUI();
    // Either outcome is accepted: the object is gone, or something still holds it but it is
    // unloaded. The order of the test keeps the locked pointer from being null when it is used.
    EXPECT_TRUE(weakB.expired() || weakB.lock()->IsUnload());
    EXPECT_FALSE(a->IsShow());
}

struct WindowRig : PanelRig {
    std::shared_ptr<Game::WindowUiHandler> handler = std::make_shared<Game::WindowUiHandler>(nullptr);
    std::shared_ptr<WindowPanel> Window(const std::string& name, UiShowMode mode) {
        auto w = Make<WindowPanel>(name);
        // The mode is set before the window reaches the handler, since it decides whether the
        // window goes on the stack or into the open set.
        w->mode = mode;
        return w;
    }
    void Open(const std::shared_ptr<Game::AGuiBase>& w, bool solo = false) {
        auto task = handler->OpenUI(w, solo);
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), w);
    }
    // "+" open and shown, "~" open and hidden, "-" closed.
    static std::string States(std::initializer_list<std::shared_ptr<WindowPanel>> windows) {
        std::string out;
        for (const auto& w : windows) out += !w->IsActivate() ? '-' : (w->IsShow() ? '+' : '~');
        return out;
    }
};

TEST(WindowLayer, StackedWindowsHideTheOneBelow) {
    WindowRig rig;
    auto a = rig.Window("a", UiShowMode::StackType), b = rig.Window("b", UiShowMode::StackType);
    rig.Open(a);
    rig.Open(b);
    // Opening b hides a but does not close it, and both stay on the stack; that is what allows a
    // to return when b closes.
    EXPECT_EQ(WindowRig::States({a, b}), "~+");
    EXPECT_EQ(rig.handler->StackUI().size(), 2u);
    EXPECT_EQ(Sibling(b), 1) << "the latest window is drawn on top";
    rig.handler->CloseUI(b);
    EXPECT_EQ(WindowRig::States({a, b}), "+-");
    rig.handler->CloseUI(a);
    EXPECT_EQ(WindowRig::States({a, b}), "--");
    EXPECT_TRUE(rig.handler->StackUI().empty());
    try {
        // A stack window is closed by way of the stack, so with nothing stacked the call throws
        // instead of being ignored as a page that is not open would be.
        rig.handler->CloseUI(a);
        ADD_FAILURE() << "an empty stack cannot close";
    } catch (const System::Exception& e) {
        EXPECT_STREQ(e.what(), "_Stack UI Error");
    }

    // Closing the lower window closes the top and shows the lower one.
    rig.Open(a);
    rig.Open(b);
    rig.handler->CloseUI(a);
    EXPECT_EQ(WindowRig::States({a, b}), "+-");
}

TEST(WindowLayer, HideOtherHidesTheOpenWindowsAndTheStackTopWhileOpen) {
    WindowRig rig;
    auto n = rig.Window("n", UiShowMode::Normal), a = rig.Window("a", UiShowMode::StackType),
         h = rig.Window("h", UiShowMode::HideOther);
    rig.Open(n);
    rig.Open(a);
    rig.Open(h);
    // Both places are affected: n is hidden in the open set and a on top of the stack. Neither is
    // closed, so closing h can show the two again.
    EXPECT_EQ(WindowRig::States({n, a, h}), "~~+");
    rig.handler->CloseUI(h);
    EXPECT_EQ(WindowRig::States({n, a, h}), "++-");
}

TEST(WindowLayer, CloseOtherClosesTheOpenWindowsAndHidesTheStacked) {
    WindowRig rig;
    auto n = rig.Window("n", UiShowMode::Normal), a = rig.Window("a", UiShowMode::StackType),
         c = rig.Window("c", UiShowMode::CloseOther);
    rig.Open(n);
    rig.Open(a);
    rig.Open(c);
    // The two kinds are treated differently: n is closed and leaves the open set, while a is
    // hidden and stays on the stack.
    EXPECT_EQ(WindowRig::States({n, a, c}), "-~+");
    EXPECT_EQ(rig.handler->CurrentShowUIMap().size(), 1u);
    EXPECT_TRUE(rig.handler->IsOpen(c));
    EXPECT_EQ(rig.handler->StackUI().size(), 1u) << "the stack keeps them";
    rig.handler->CloseUI(c);
    // Closing c does not show the stacked window again, unlike closing a hide-other window, so a
    // ends open but hidden.
    EXPECT_EQ(WindowRig::States({n, a, c}), "-~-");
}

TEST(WindowLayer, ClearStackAndSoloRedirection) {
    WindowRig rig;
    auto a = rig.Window("a", UiShowMode::StackType), b = rig.Window("b", UiShowMode::StackType),
         n = rig.Window("n", UiShowMode::Normal), clear = rig.Window("clear", UiShowMode::Normal);
    // The flag makes opening this window close what is stacked and empty the stack, although its
    // own mode is normal.
    clear->isClearStack = true;
    rig.Open(a);
    rig.Open(b);
    rig.Open(clear);
    EXPECT_EQ(WindowRig::States({a, b, clear}), "--+");
    EXPECT_TRUE(rig.handler->StackUI().empty());

    rig.Open(a);
    rig.Open(n);
    auto solo = rig.Window("solo", UiShowMode::StackType);
    // Solo overrides the mode's usual place: the window goes into the open set and the rest is
    // closed, including a on the stack and the window that cleared it.
    rig.Open(solo, true);
    EXPECT_EQ(WindowRig::States({a, n, clear, solo}), "---+") << "everything else closed";
    EXPECT_TRUE(rig.handler->IsOpen(solo)) << "in the open set, not on the stack";
    EXPECT_THROW(rig.handler->CloseUI(solo), System::Exception) << "a stack window off the stack cannot close";
}

TEST(WindowLayer, AWindowNamedByItsOpenSetEntryIsTheOneRemoved) {
    WindowRig rig;
    auto a = rig.Window("a", UiShowMode::Normal), b = rig.Window("b", UiShowMode::Normal);
    rig.Open(a);
    rig.Open(b);
    // As with the pages, the argument comes from the list being changed. Removal takes a out
    // without closing it, so a still counts as open and shown in the state string below.
    rig.handler->RemoveUI(rig.handler->CurrentShowUIMap()[0]);
    EXPECT_EQ(rig.handler->OpenUiMap(a), nullptr);
    EXPECT_EQ(rig.handler->OpenUiMap(b), b);
    EXPECT_TRUE(rig.handler->IsOpen(b));
    // With a removed, the first entry is now b, so this closes b.
    rig.handler->CloseUI(rig.handler->CurrentShowUIMap()[0]);
    EXPECT_EQ(WindowRig::States({a, b}), "+-");
}

// One window goes into the open set and the other on the stack, and neither has a location to be
// looked up by. If they shared an entry, the second open would replace the first and the lookup of
// a would not return a.
TEST(WindowLayer, WindowsWithoutTemplateEachHaveTheirEntry) {
    WindowRig rig;
    auto a = rig.Make<TemplatelessWindow>("a"), b = rig.Make<TemplatelessWindow>("b");
    b->mode = UiShowMode::StackType;
    rig.Open(a);
    rig.Open(b);
    EXPECT_EQ(rig.handler->OpenUiMap(a), a) << "no location: the window stands for itself";
    EXPECT_EQ(rig.handler->OpenUiMap(b), b);
    rig.handler->CloseUI(b);
    rig.handler->CloseUI(a);
    EXPECT_FALSE(a->IsActivate());
    EXPECT_FALSE(b->IsActivate());
}

TEST(WindowLayer, OnlyStackWindowsOpenAndModesOutOfRangeFail) {
    WindowRig rig;
    auto page = rig.Make<PagePanel>("page");
    // Called directly, because the rig's helper expects the opened window back. A panel that is no
    // window gives a completed task with a null result and is left untouched.
    auto none = rig.handler->OpenUI(page, false);
    EXPECT_EQ(none.Result(), nullptr);
    EXPECT_FALSE(page->IsActivate());

    auto odd = rig.Window("odd", static_cast<UiShowMode>(7));
    // Reading the result inside the check catches the exception whether the call itself throws or
    // the task carries it.
    EXPECT_THROW(rig.handler->OpenUI(odd, false).Result(), System::ArgumentOutOfRangeException);
    EXPECT_THROW(rig.handler->CloseUI(odd), System::ArgumentOutOfRangeException);

    // Released: its entry goes.
    auto w = rig.Window("w", UiShowMode::Normal);
    rig.Open(w);
    EXPECT_EQ(rig.handler->OpenUiMap(w), w);
    rig.handler->RemoveUI(w);
    EXPECT_EQ(rig.handler->OpenUiMap(w), nullptr);
    EXPECT_FALSE(rig.handler->IsOpen(w));
}

}  // namespace
}  // namespace Norq::PanelTests

namespace Norq::PanelTests {
namespace {

// Sequences on the window layer, each step "+w" (open), "-w" (close) or "xw" (release,
// as the UI manager does it: closed first when shown, removed, unloaded). Windows: a
// and b stacked, h hide-other, c close-other, n normal.
// Its OpenUI plays an animation (waits for `gate`) before the base open.
class FadingWindow : public WindowPanel {
public:
    // Null until the first open creates it, so a sequence has to open this window before its "E"
    // step.
    std::shared_ptr<Game::TaskCompletionSource<>> gate;

protected:
    Game::ValueTask<> OpenUI() override {
        // Each open gets a new gate. The task is kept in a local, so an open already waiting stays
        // on its own task even if a later open replaces the field.
        gate = std::make_shared<Game::TaskCompletionSource<>>();
        const auto wait = gate->Task();
        co_await wait;
        co_await WindowPanel::OpenUI();
    }
};

// Each case runs its steps on a new rig, compares the states and the stack with the expected
// strings, then closes what is left to show that nothing stays stuck open.
TEST(WindowLayer, SequencesKeepTheStackAndTheOpenSetTrue) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::string states;  // a, b, h, c, n, f: "+" open and shown, "~" open and hidden, "-" closed, "x" released
        std::string stack;   // bottom first
        // Set up before the steps (the windows by name). f is stacked; its open waits for
        // "E".
        std::function<void(WindowRig&, std::map<char, std::shared_ptr<WindowPanel>>&)> setup = nullptr;
    };
    // For "+a +b +a -a -b" the stack goes a, ab, ba, b, empty: the reopen moves a instead of
    // adding it twice. For "+a +b +h xb -h" the hide-other window hides b, b leaves the stack
    // while hidden, and closing h then shows a, the new top.
    const Case cases[] = {
        {"reopening the top leaves it shown and the stack as it was", {"+a", "+b", "+b"}, "~+----", "ab"},
        {"the reopened top still closes and shows the one below", {"+a", "+b", "+b", "-b"}, "+-----", "a"},
        {"reopening a lower window brings it to the top once", {"+a", "+b", "+a"}, "+~----", "ba"},
        {"closing the raised window shows the one now below", {"+a", "+b", "+a", "-a", "-b"}, "------", ""},
        {"a released window hidden low on the stack leaves it", {"+a", "+b", "xa"}, "x+----", "b"},
        {"a released window hidden on top leaves it; the next shows again", {"+a", "+b", "+h", "xb", "-h"}, "+x----",
         "a"},
        {"a released window never comes back", {"+a", "+b", "xa", "-b", "+b"}, "x+----", "b"},
        {"a window a closing window's callback opens stays in the open set",
         {"+n", "+c", "-h"},
         "---+--",
         "",
         [](WindowRig& rig, std::map<char, std::shared_ptr<WindowPanel>>& w) {
             auto h = w['h'];
             // Opening c closes n, and n's callback opens h in the middle of that, so the open set
             // grows while it is being emptied. The lambda holds its own copy of the pointer to h,
             // and the returned task is dropped on purpose.
             w['n']->OnCloseUI = System::Action<>([&rig, h] { (void)rig.handler->OpenUI(h, false); });
         }},
        {"closing a window still opening under a newer one closes it, not the top",
         {"+f", "+b", "-f", "E"},
         "-+----",
         "b"},
        {"a window whose open ends under a newer one stays hidden under it", {"+f", "+b", "E"}, "-+---~", "fb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        std::map<char, std::shared_ptr<WindowPanel>> w;
        // This array, not the map, sets the order of the state string. The map would go through
        // its keys alphabetically, as a, b, c, f, h, n, and the expected strings would not line
        // up.
        const std::pair<char, UiShowMode> kinds[] = {{'a', UiShowMode::StackType},
                                                     {'b', UiShowMode::StackType},
                                                     {'h', UiShowMode::HideOther},
                                                     {'c', UiShowMode::CloseOther},
                                                     {'n', UiShowMode::Normal},
                                                     {'f', UiShowMode::StackType}};
        for (const auto& [name, mode] : kinds) {
            w[name] = name == 'f' ? rig.Make<FadingWindow>("f") : rig.Window(std::string(1, name), mode);
            w[name]->mode = mode;
        }
        const auto fading = std::dynamic_pointer_cast<FadingWindow>(w['f']);
        // Keeps the unfinished opens of the waiting window alive until the end of the case, past
        // the step that releases them.
        std::vector<Game::ValueTask<std::shared_ptr<Game::AGuiBase>>> opens;
        if (c.setup) c.setup(rig, w);
        for (const auto& step : c.steps) {
            if (step == "E") {
                // Lets the waiting open go on to the base open. By then the window may be covered
                // by a newer one or already closed, and the finished open must not show it over b
                // or bring it back.
                fading->gate->TrySetResult();
                continue;
            }
            const auto& window = w.at(step[1]);
            // The rig's helper asserts that an open has completed, which this one has not while
            // its gate is unset.
            if (step[0] == '+' && window == fading) opens.push_back(rig.handler->OpenUI(window, false));
            if (step[0] == '+' && window != fading) rig.Open(window);
            if (step[0] == '-') rig.handler->CloseUI(window);
            if (step[0] == 'x') {
                // Hidden windows skip the close because closing a lower stacked window closes the
                // top instead. With a under b, releasing a that way would close b.
                if (window->IsShow()) rig.handler->CloseUI(window);
                rig.handler->RemoveUI(window);
                window->Unload();
            }
        }
        std::string states;
        for (const auto& [name, mode] : kinds) {
            const auto& window = w[name];
            // Unloaded is tested first: a window released while hidden was never closed, so its
            // other flags need not say that it is gone.
            states += window->IsUnload() ? 'x' : !window->IsActivate() ? '-' : (window->IsShow() ? '+' : '~');
        }
        EXPECT_EQ(states, c.states);
        std::string stack;
        for (const auto& window : rig.handler->StackUI()) stack += std::dynamic_pointer_cast<WindowPanel>(window)->name;
        EXPECT_EQ(stack, c.stack);
        // The open set holds exactly the open windows that are not stacked.
        for (const auto& [name, mode] : kinds) {
            const auto& window = w[name];
            // Window names are single letters, so finding the letter in the joined string is the
            // same as finding the window on the stack.
            const bool stacked = stack.find(name) != std::string::npos;
            EXPECT_EQ(rig.handler->IsOpen(window), window->IsActivate() && !window->IsUnload() && !stacked) << name;
        }
        // What is open closes.
        for (auto it = c.stack.rbegin(); it != c.stack.rend(); ++it) rig.handler->CloseUI(w[*it]);
        for (const auto& [name, mode] : kinds) {
            // Asked again for each window as its turn comes, since closing one can change the
            // state of others.
            if (rig.handler->IsOpen(w[name])) rig.handler->CloseUI(w[name]);
            EXPECT_FALSE(w[name]->IsActivate() && !w[name]->IsUnload()) << name << " still open";
        }
    }
}

}  // namespace
}  // namespace Norq::PanelTests
