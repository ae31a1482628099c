/*
 * Exercises a list that pairs a data object with a view and binds the two through the static
 * binding manager. The rig records the views' bind and unbind callbacks and the owner's remove and
 * index reports in one journal, so the order between the two sides can be compared. The tests go
 * through adding, removing, clearing, replacing and copying, then callbacks that change, fail or
 * destroy the collection while it is at work. Many of them hold it to two rules: a pair leaving
 * the list is unbound once, and a refused add or removal leaves the existing pairs alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "container/binding/binding_manager.h"
#include "platform/core/exceptions.h"
#include "ui/tools/item_data_binding_collection.h"

namespace Norq::BindingListTests {

class ItemView : public virtual System::Object {
    NORQ_OBJECT(ItemView)
public:
    explicit ItemView(std::string n) : name(std::move(n)) {}
    std::string name;
};

class ItemData : public virtual System::Object {
    NORQ_OBJECT(ItemData)
public:
    explicit ItemData(std::string n) : name(std::move(n)) {}
    std::string name;
};

}  // namespace Norq::BindingListTests

NORQ_TYPE(Norq::BindingListTests::ItemView) {}
NORQ_TYPE(Norq::BindingListTests::ItemData) {}

namespace Norq::BindingListTests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Collection = Main::Tools::ItemDataBindingCollection<ItemView, ItemData>;
using ViewPtr = std::shared_ptr<ItemView>;
using DataPtr = std::shared_ptr<ItemData>;

// A collection whose owner and views write what they hear into one journal.
struct ListRig {
    // Declared ahead of the list, so it is destroyed after it. The callbacks reach it through
    // `this`, so a rig must not be copied or moved.
    std::vector<std::string> journal;
    std::shared_ptr<Collection> list = std::make_shared<Collection>();

    ListRig() {
        list->OnRemoveData = [this](int32_t i, ViewPtr v, DataPtr d) {
            journal.push_back("remove " + std::to_string(i) + " " + v->name + " " + d->name);
        };
        list->OnIndexChange = [this](int32_t i, ViewPtr v) { journal.push_back("index " + std::to_string(i) + " " + v->name); };
    }
    // The bindings are static and would outlast the test, along with view callbacks that point at
    // this rig.
    ~ListRig() { BindingManager::ResetBindings(); }

    // Makes a view that is registered for ItemData, which a view needs for its binding to be
    // heard. The rig keeps it alive in `made`, and the name should be unique within a test because
    // ViewOfListed searches by it.
    ViewPtr View(const std::string& name) {
        auto view = std::make_shared<ItemView>(name);
        made.emplace_back(name, view);
        BindingManager::InitBinding(
            view, System::TypeOf<ItemData>(),
            [this, name](System::ObjectPtr d) { journal.push_back("bind " + name + " " + Name(d)); },
            [this, name](System::ObjectPtr d) { journal.push_back("unbind " + name + " " + Name(d)); });
        return view;
    }
    static DataPtr Data(const std::string& name) { return std::make_shared<ItemData>(name); }
    static std::string Name(const System::ObjectPtr& d) { return System::Unbox<DataPtr>(d)->name; }
    // The data objects the binding manager links to the view.
    static std::vector<std::string> Bound(const ViewPtr& view) {
        std::vector<std::string> out;
        for (const auto& list : BindingManager::GetObservations(view)) {
            for (const auto& d : *list) out.push_back(Name(d));
        }
        return out;
    }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    // Named pairs a test keeps.
    std::map<std::string, DataPtr> data;
    std::map<std::string, ViewPtr> views;
    // The view that was made for a data object's name ("n" -> "vn").
    ViewPtr ViewOfListed(const DataPtr& d) {
        for (const auto& [name, view] : made) {
            if (name == "v" + d->name) return view;
        }
        return nullptr;
    }
    std::vector<std::pair<std::string, ViewPtr>> made;
    std::vector<std::string> Items() const {
        std::vector<std::string> out;
        for (const auto& d : *list) out.push_back(d ? d->name : "null");
        return out;
    }
};

// The second binding callback writes the count while the bind is running: 0 shows that the data is
// not in the list yet, and it is 1 when Add returns.
TEST(ItemDataBindingCollection, AddBindsBeforeListing) {
    ListRig rig;
    auto view = rig.View("v");
    auto data = ListRig::Data("d");
    rig.list->OnRemoveData = nullptr;
    BindingManager::InitBindingEvent(view, [&](System::ObjectPtr) { rig.journal.push_back(std::to_string(rig.list->Count())); },
                                     nullptr);
    rig.list->Add(view, data);
    EXPECT_THAT(rig.Take(), ElementsAre("bind v d", "0"));
    EXPECT_EQ(rig.list->Count(), 1);
    EXPECT_EQ((*rig.list)[0], data);
    EXPECT_THAT(ListRig::Bound(view), ElementsAre("d"));
}

// The view is unbound before the owner hears of the removal, the reverse of the order in Clear.
// Adding the same data again at the end works only because its link to the view was dropped as
// well; a data object still paired is refused.
TEST(ItemDataBindingCollection, RemoveAtUnbindsThenReports) {
    ListRig rig;
    auto view = rig.View("v");
    auto data = ListRig::Data("d");
    rig.list->Add(view, data);
    rig.Take();
    rig.list->RemoveAt(0);
    EXPECT_THAT(rig.Take(), ElementsAre("unbind v d", "remove 0 v d"));
    EXPECT_EQ(rig.list->Count(), 0);
    EXPECT_THAT(ListRig::Bound(view), IsEmpty());
    rig.list->Add(view, data);  // no entry is left behind
    EXPECT_EQ(rig.list->Count(), 1);
}

// Remove compares pointers, not names. A data object that is not in the list gives false and no
// entry, without an exception.
TEST(ItemDataBindingCollection, RemoveByIdentity) {
    ListRig rig;
    auto view = rig.View("v");
    auto data = ListRig::Data("d");
    rig.list->Add(view, data);
    rig.Take();
    EXPECT_FALSE(rig.list->Remove(ListRig::Data("d"))) << "an equal-looking object is another object";
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_EQ(rig.list->Count(), 1);
    EXPECT_TRUE(rig.list->Remove((*rig.list)[0]));
    EXPECT_THAT(rig.Take(), ElementsAre("unbind v d", "remove 0 v d"));
}

// The indexes reported are those from before the Clear, 0, 1, 2, and do not shift down as elements
// leave. The owner hears of a pair while it is still bound, and the unbinding follows before the
// next pair's turn.
TEST(ItemDataBindingCollection, ClearReportsThenUnbindsEachInOrder) {
    ListRig rig;
    for (const char* n : {"a", "b", "c"}) rig.list->Add(rig.View(std::string("v") + n), ListRig::Data(n));
    rig.Take();
    rig.list->Clear();
    EXPECT_THAT(rig.Take(), ElementsAre("remove 0 va a", "unbind va a", "remove 1 vb b", "unbind vb b", "remove 2 vc c",
                                        "unbind vc c"));
    EXPECT_EQ(rig.list->Count(), 0);

    rig.list->OnRemoveData = nullptr;
    auto view = rig.View("v");
    rig.list->Add(view, ListRig::Data("d"));
    rig.Take();
    rig.list->Clear();
    EXPECT_THAT(rig.Take(), ElementsAre("unbind v d")) << "unbound without a listener";
}

// The owner's callback changes the collection while Clear walks it. Every pair that was
// listed when Clear began is reported and unbound exactly once; afterwards the list holds
// what the callback added, and each view is bound to exactly the data listed with it.
TEST(ItemDataBindingCollection, ClearMutatedFromItsOwnCallback) {
    struct Case {
        const char* name;
        // Runs in OnRemoveData for the element of that name.
        std::function<void(ListRig&, const std::string&)> onReport;
        std::vector<std::string> heard;
        std::vector<std::string> listed;
    };
    // The pair n is added while a is being reported, so "bind vn n" falls between "remove 0 va a"
    // and "unbind va a". It was not there when Clear began, so this Clear neither reports nor
    // unbinds it.
    const auto addNew = [](ListRig& rig, const std::string& at) {
        if (at == "a") rig.list->Add(rig.View("vn"), ListRig::Data("n"));
    };
    // b has not been reported yet, but it already belongs to the running Clear: Remove returns
    // false, and b gets its single report and unbinding in its own turn.
    const auto removeLater = [](ListRig& rig, const std::string& at) {
        if (at == "a") {
            EXPECT_FALSE(rig.list->Remove(rig.data.at("b"))) << "already leaving";
        }
    };
    const auto removeItself = [](ListRig& rig, const std::string& at) {
        if (at == "b") {
            EXPECT_FALSE(rig.list->Remove(rig.data.at("b"))) << "already leaving";
        }
    };
    // The inner Clear finds nothing left to take, since the three pairs belong to the outer one,
    // which goes on and gives the same journal as an undisturbed Clear.
    const auto clearAgain = [](ListRig& rig, const std::string& at) {
        if (at == "a") rig.list->Clear();
    };
    const std::vector<std::string> each{"remove 0 va a", "unbind va a", "remove 1 vb b", "unbind vb b", "remove 2 vc c",
                                        "unbind vc c"};
    for (const Case& c : {
             Case{"a pair added stays listed and bound", addNew,
                  {"remove 0 va a", "bind vn n", "unbind va a", "remove 1 vb b", "unbind vb b", "remove 2 vc c", "unbind vc c"},
                  {"n"}},
             Case{"a later element removed", removeLater, each, {}},
             Case{"the reported element removed", removeItself, each, {}},
             Case{"cleared again", clearAgain, each, {}},
         }) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        for (const char* n : {"a", "b", "c"}) {
            rig.data[n] = ListRig::Data(n);
            rig.views[n] = rig.View(std::string("v") + n);
            rig.list->Add(rig.views[n], rig.data[n]);
        }
        rig.list->OnRemoveData = [&](int32_t i, ViewPtr v, DataPtr d) {
            rig.journal.push_back("remove " + std::to_string(i) + " " + v->name + " " + d->name);
            c.onReport(rig, d->name);
        };
        rig.Take();
        rig.list->Clear();
        EXPECT_THAT(rig.Take(), ::testing::ElementsAreArray(c.heard));
        EXPECT_THAT(rig.Items(), ::testing::ElementsAreArray(c.listed));
        for (const char* n : {"a", "b", "c"}) EXPECT_THAT(ListRig::Bound(rig.views[n]), IsEmpty()) << n;
        for (const auto& d : *rig.list) EXPECT_FALSE(ListRig::Bound(rig.ViewOfListed(d)).empty()) << d->name;

        // What stays is removed as usual, once.
        rig.list->OnRemoveData = nullptr;
        rig.list->Clear();
        EXPECT_EQ(rig.list->Count(), 0);
        EXPECT_EQ(rig.Take().size(), c.listed.size()) << "one unbinding each";
    }
}

// A report that fails ends the Clear: the pairs reported and unbound before it are gone,
// the failing one and those after it stay listed and bound.
TEST(ItemDataBindingCollection, AFailingReportLeavesTheRestListedAndBound) {
    ListRig rig;
    std::vector<ViewPtr> views;
    for (const char* n : {"a", "b", "c"}) {
        views.push_back(rig.View(std::string("v") + n));
        rig.list->Add(views.back(), ListRig::Data(n));
    }
    rig.list->OnRemoveData = [&](int32_t i, ViewPtr v, DataPtr d) {
        rig.journal.push_back("remove " + std::to_string(i) + " " + v->name + " " + d->name);
        // Thrown after the entry is written, so the journal has b's report but no unbinding for b,
        // and c is never reached.
        if (d->name == "b") throw System::InvalidOperationException("owner failed");
    };
    rig.Take();
    EXPECT_THROW(rig.list->Clear(), System::InvalidOperationException);
    EXPECT_THAT(rig.Take(), ElementsAre("remove 0 va a", "unbind va a", "remove 1 vb b"));
    EXPECT_THAT(rig.Items(), ElementsAre("b", "c"));
    EXPECT_THAT(ListRig::Bound(views[0]), IsEmpty());
    EXPECT_THAT(ListRig::Bound(views[1]), ElementsAre("b"));
    EXPECT_THAT(ListRig::Bound(views[2]), ElementsAre("c"));

    rig.list->OnRemoveData = nullptr;
    rig.list->Clear();
    EXPECT_THAT(rig.Take(), ElementsAre("unbind vb b", "unbind vc c"));
    EXPECT_EQ(rig.list->Count(), 0);
}

// Dispose empties the list but leaves the binding manager alone, so both views are still bound to
// their data afterwards, until the rig resets the bindings.
TEST(ItemDataBindingCollection, DisposeNeitherReportsNorUnbinds) {
    ListRig rig;
    auto a = rig.View("va");
    auto b = rig.View("vb");
    rig.list->Add(a, ListRig::Data("a"));
    rig.list->Add(b, ListRig::Data("b"));
    rig.Take();
    rig.list->Dispose();
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_EQ(rig.list->Count(), 0);
    EXPECT_THAT(ListRig::Bound(a), ElementsAre("a"));
    EXPECT_THAT(ListRig::Bound(b), ElementsAre("b"));
}

TEST(ItemDataBindingCollection, ListAddAndInsertBindNothing) {
    ListRig rig;
    auto view = rig.View("v");
    rig.list->Add(view, ListRig::Data("bound"));
    rig.Take();
    // Add without a view is ignored and leaves the count at 1, whereas Insert does list the
    // object, though with no view and no binding.
    rig.list->Add(ListRig::Data("ignored"));
    EXPECT_EQ(rig.list->Count(), 1);
    rig.list->Insert(0, ListRig::Data("first"));
    EXPECT_THAT(rig.Items(), ElementsAre("first", "bound"));
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_FALSE(rig.list->IsReadOnly());
}

// Set reports to the view paired with the new element, not with the one it replaces. So Set(0, b)
// gives "index 0 vb", and b then stands in the list twice.
TEST(ItemDataBindingCollection, ReplaceInPlaceTellsTheViewItsIndex) {
    ListRig rig;
    auto a = ListRig::Data("a");
    auto b = ListRig::Data("b");
    rig.list->Add(rig.View("va"), a);
    rig.list->Add(rig.View("vb"), b);
    rig.Take();
    rig.list->Set(1, b);
    EXPECT_THAT(rig.Take(), ElementsAre("index 1 vb"));
    rig.list->Set(0, b);  // another data object with a view
    EXPECT_THAT(rig.Take(), ElementsAre("index 0 vb"));
    EXPECT_THAT(rig.Items(), ElementsAre("b", "b"));

    // The element is stored before its view is looked up, so the list keeps "plain" although the
    // call throws.
    EXPECT_THROW(rig.list->Set(1, ListRig::Data("plain")), System::KeyNotFoundException);
    EXPECT_THAT(rig.Items(), ElementsAre("b", "plain")) << "changed, then failed";
    rig.list->OnIndexChange = nullptr;
    // Without a listener no view is needed, so data that has none is accepted without an error.
    rig.list->Set(1, ListRig::Data("quiet"));
    EXPECT_THAT(rig.Take(), IsEmpty());
}

// Insert lists an element that has no view. Its removal fails at the lookup, before anything is
// erased or reported; index 2 fails for a different reason, as the list has two elements.
TEST(ItemDataBindingCollection, RemovingAnElementWithoutViewFailsBeforeAnyChange) {
    ListRig rig;
    auto view = rig.View("v");
    rig.list->Add(view, ListRig::Data("bound"));
    auto plain = ListRig::Data("plain");
    rig.list->Insert(1, plain);
    rig.Take();

    EXPECT_THROW(rig.list->RemoveAt(1), System::KeyNotFoundException);
    EXPECT_THROW(rig.list->Remove(plain), System::KeyNotFoundException);
    EXPECT_THROW(rig.list->RemoveAt(2), System::ArgumentOutOfRangeException);
    EXPECT_THAT(rig.Items(), ElementsAre("bound", "plain"));
    EXPECT_THAT(rig.Take(), IsEmpty());
}

// The element without a view stands between two proper pairs. Had Clear looked up the views one at
// a time, a would be gone before the error; the empty journal shows that the whole list is checked
// first.
TEST(ItemDataBindingCollection, ClearWithAnElementWithoutViewChangesNothing) {
    ListRig rig;
    auto va = rig.View("va");
    auto vb = rig.View("vb");
    rig.list->Add(va, ListRig::Data("a"));
    rig.list->Insert(1, ListRig::Data("plain"));
    rig.list->Add(vb, ListRig::Data("b"));
    rig.Take();

    EXPECT_THROW(rig.list->Clear(), System::KeyNotFoundException);
    EXPECT_THAT(rig.Take(), IsEmpty()) << "nobody reported or unbound";
    EXPECT_THAT(rig.Items(), ElementsAre("a", "plain", "b"));
    EXPECT_THAT(ListRig::Bound(va), ElementsAre("a"));

    // Trying again unbinds nobody twice: it fails the same way, still before any change.
    EXPECT_THROW(rig.list->Clear(), System::KeyNotFoundException);
    EXPECT_THAT(rig.Take(), IsEmpty());
    EXPECT_EQ(rig.list->Count(), 3);
}

// A listed data object cannot be paired again, whichever view is offered. The check comes before
// the bind, so the refused view's callback does not run and the existing pair keeps its binding.
TEST(ItemDataBindingCollection, SecondAddOfADataObjectIsRefusedBeforeBinding) {
    ListRig rig;
    auto view = rig.View("v");
    auto data = ListRig::Data("d");
    rig.list->Add(view, data);
    rig.Take();
    EXPECT_THROW(rig.list->Add(view, data), System::ArgumentException);
    EXPECT_THROW(rig.list->Add(rig.View("other"), data), System::ArgumentException);
    EXPECT_THAT(rig.Take(), IsEmpty()) << "the binding manager was not reached";
    EXPECT_THAT(ListRig::Bound(view), ElementsAre("d")) << "the pair is still bound";
    EXPECT_EQ(rig.list->Count(), 1);
}

TEST(ItemDataBindingCollection, ADataObjectAddedByABindingCallbackIsNotListedTwice) {
    ListRig rig;
    auto data = ListRig::Data("d");
    auto inner = rig.View("inner");
    auto outer = std::make_shared<ItemView>("outer");
    // This callback adds the same data with another view while the outer Add is still binding. The
    // inner Add completes and lists d, so the outer one has to look again after its bind and
    // refuse the duplicate; the pair that stays is d with `inner`.
    BindingManager::InitBinding(
        outer, System::TypeOf<ItemData>(), [&](System::ObjectPtr) { rig.list->Add(inner, data); }, nullptr);
    EXPECT_THROW(rig.list->Add(outer, data), System::ArgumentException);
    EXPECT_THAT(rig.Items(), ElementsAre("d"));
    rig.Take();
    rig.list->RemoveAt(0);
    EXPECT_THAT(rig.Take(), ElementsAre("unbind inner d", "remove 0 inner d"));
    EXPECT_EQ(rig.list->Count(), 0);
}

TEST(ItemDataBindingCollection, BindingErrorsLeaveTheListAsItWas) {
    ListRig rig;
    try {
        rig.list->Add(rig.View("v"), nullptr);
        FAIL() << "no error";
    } catch (const System::Exception& e) {
        EXPECT_THAT(std::string(e.what()), ::testing::StartsWith("Binding Error : Cannot Binding null object"));
    }
    EXPECT_EQ(rig.list->Count(), 0);

    // A view that never registered: the binding manager only logs, and the pair is added.
    rig.list->Add(std::make_shared<ItemView>("unregistered"), ListRig::Data("d"));
    EXPECT_EQ(rig.list->Count(), 1);
}

// Clear and RemoveAt must survive losing their own object in the report. In Clear the walk then
// stops: a is reported but its unbinding is not heard, and b is not reported at all.
TEST(ItemDataBindingCollection, ACallbackMayDestroyTheCollection) {
    ListRig rig;
    rig.list->Add(rig.View("va"), ListRig::Data("a"));
    rig.list->Add(rig.View("vb"), ListRig::Data("b"));
    std::weak_ptr<Collection> watch = rig.list;
    rig.list->OnRemoveData = [&](int32_t i, ViewPtr, DataPtr) {
        rig.journal.push_back("remove " + std::to_string(i));
        rig.list.reset();
    };
    rig.Take();
    Collection* raw = rig.list.get();  // the owner's reference is the only one
    raw->Clear();
    EXPECT_TRUE(watch.expired());
    EXPECT_THAT(rig.Take(), ElementsAre("remove 0"));

    rig.list = std::make_shared<Collection>();
    rig.list->Add(rig.View("vc"), ListRig::Data("c"));
    watch = rig.list;
    rig.list->OnRemoveData = [&](int32_t, ViewPtr, DataPtr) { rig.list.reset(); };
    raw = rig.list.get();
    raw->RemoveAt(0);
    EXPECT_TRUE(watch.expired());
}

// The view's unbinding callback removes its own element again (bounded here, so the
// recursion shows as a count instead of a stack overflow).
TEST(ItemDataBindingCollection, AnUnbindingCallbackRemovingItsOwnElementUnbindsItOnce) {
    ListRig rig;
    // Built by hand, since a view from the rig would only record its unbinding. As this callback
    // writes nothing, the journal shows the owner's report alone.
    auto view = std::make_shared<ItemView>("v");
    auto data = ListRig::Data("d");
    int unbound = 0;
    BindingManager::InitBinding(view, System::TypeOf<ItemData>(), [](System::ObjectPtr) {},
                                [&](System::ObjectPtr) {
                                    // The nested Remove has to find d already leaving and return
                                    // without unbinding it; otherwise the count would climb
                                    // towards 50.
                                    if (++unbound < 50) rig.list->Remove(data);
                                });
    rig.list->Add(view, data);
    rig.list->Remove(data);
    EXPECT_EQ(unbound, 1);
    EXPECT_THAT(rig.Take(), ElementsAre("remove 0 v d"));
    EXPECT_EQ(rig.list->Count(), 0);
    EXPECT_THAT(ListRig::Bound(view), IsEmpty());
}

// v's unbinding callback removes d, v's own element, from the list.
TEST(ItemDataBindingCollection, ARemovalWhoseCallbackRemovesTheSameElementRemovesItAlone) {
    // The nested Remove runs in the middle of the outer one. If both calls erased at index 0, [d,
    // e] would lose e as well as d; the cases expect one report for d, and e still listed and
    // bound.
    struct Case {
        const char* name;
        bool withE;  // the list is [d, e] rather than [d]
        bool byIndex;
        std::vector<std::string> journal;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"RemoveAt of the sole element", false, true, {"remove 0 v d"}, {}},
        {"RemoveAt leaves the next element listed and bound", true, true, {"remove 0 v d"}, {"e"}},
        {"Remove reports the element it removed", true, false, {"remove 0 v d"}, {"e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        auto v = std::make_shared<ItemView>("v");
        auto d = ListRig::Data("d");
        BindingManager::InitBinding(v, System::TypeOf<ItemData>(), [](System::ObjectPtr) {},
                                    [&](System::ObjectPtr) { rig.list->Remove(d); });
        auto w = rig.View("w");
        auto e = ListRig::Data("e");
        rig.list->Add(v, d);
        if (c.withE) rig.list->Add(w, e);
        rig.Take();
        if (c.byIndex) {
            EXPECT_NO_THROW(rig.list->RemoveAt(0));
        } else {
            EXPECT_TRUE(rig.list->Remove(d));
        }
        EXPECT_THAT(rig.Take(), ::testing::ElementsAreArray(c.journal));
        std::vector<std::string> left;
        for (const auto& data : *rig.list) left.push_back(data->name);
        EXPECT_EQ(left, c.left);
        EXPECT_THAT(ListRig::Bound(v), IsEmpty());
        EXPECT_EQ(ListRig::Bound(w).size(), c.withE ? 1u : 0u) << "w stays bound to e";
    }
}

TEST(ItemDataBindingCollection, CopyToChecksRoom) {
    ListRig rig;
    rig.list->Add(rig.View("va"), ListRig::Data("a"));
    rig.list->Add(rig.View("vb"), ListRig::Data("b"));
    std::vector<DataPtr> out(3);
    // Two elements from index 1 fill slots 1 and 2 of 3. From index 2 they would need 4 slots, so
    // the call throws, and a negative start gets a different exception.
    rig.list->CopyTo(out, 1);
    EXPECT_EQ(out[1]->name, "a");
    EXPECT_EQ(out[2]->name, "b");
    EXPECT_THROW(rig.list->CopyTo(out, 2), System::ArgumentException);
    EXPECT_THROW(rig.list->CopyTo(out, -1), System::ArgumentOutOfRangeException);
    Collection empty;
    EXPECT_THROW(empty.CopyTo(out, 4), System::ArgumentException) << "a start past the end, even with nothing to copy";
    // A start equal to the size is allowed when there is nothing to copy: 0 elements from 3 still
    // fit in 3.
    empty.CopyTo(out, 3);
}

}  // namespace
}  // namespace Norq::BindingListTests
