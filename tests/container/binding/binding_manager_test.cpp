/*
 * Tests how the static BindingManager ties data objects to a listener and which callbacks it runs,
 * in which order. Callbacks are registered per listener and data type, and a separate pair can be
 * set for the listener as a whole; they append "<tag>(<name>)" to one log, which the tests compare
 * with the full expected sequence. The recorded objects are read back through GetObservation, so
 * that callbacks and records are checked against each other. Callbacks have to be registered
 * before the bind that should run them. Error and log texts are matched literally, so rewording
 * one in the manager means changing it here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container/binding/binding_manager.h"
#include "container/binding/binding_marks.h"
#include "platform/core/exceptions.h"
#include "platform/log/engine_log.h"

namespace Norq::Tests {

class Data : public virtual System::Object {
    NORQ_OBJECT(Data)
public:
    explicit Data(std::string n) : name(std::move(n)) {}
    std::string name;
};
// Derives from Data so that the cast in Note still finds a name, yet counts as a type of its own:
// callbacks registered for Data are not used for it, as FailedBindingLeavesNoRecord shows.
class DerivedData : public Data {
    NORQ_OBJECT(DerivedData)
public:
    using Data::Data;
};
class Other : public virtual System::Object {
    NORQ_OBJECT(Other)
};
// Serves as the listener. It has no content because the tests need nothing but a key; two
// instances are two listeners.
class ViewModel : public virtual System::Object {
    NORQ_OBJECT(ViewModel)
};

NORQ_TYPE(Norq::Tests::Data) {}
NORQ_TYPE(Norq::Tests::DerivedData) { b.Base<Data>(); }
NORQ_TYPE(Norq::Tests::Other) {}
NORQ_TYPE(Norq::Tests::ViewModel) {}

namespace {

using Platform::LogChannel;

class BindingManagerTest : public ::testing::Test {
protected:
    // Callbacks made by Note hold a pointer to this fixture, which gtest destroys after its test.
    // Left registered, they could write to a dead log.
    void TearDown() override { BindingManager::ResetBindings(); }

    // A callback logging "<tag>(<data name>)".
    BindingManager::Callback Note(const std::string& tag) {
        // The tag is copied because the callback outlives this call. An object that is not a Data,
        // or a null one, is logged as "?" rather than dereferenced.
        return BindingManager::Callback([this, tag](const System::ObjectPtr& obj) {
            auto data = std::dynamic_pointer_cast<Data>(obj);
            log.push_back(tag + "(" + (data ? data->name : std::string("?")) + ")");
        });
    }
    // Registering the same type again adds a second pair after the first. With prefix "A-",
    // binding x logs "A-bind(x)" and unbinding it logs "A-unbind(x)".
    void Register(const System::Type* type, const std::string& prefix) {
        BindingManager::InitBinding(vm, type, Note(prefix + "bind"), Note(prefix + "unbind"));
    }
    // Gives the names in binding order. A missing list and an empty one both come out empty, so a
    // test that must tell them apart asks GetObservation itself. The cast is unchecked, so use it
    // for Data and types derived from it.
    std::vector<std::string> BoundNames(const System::Type* type = System::TypeOf<Data>()) {
        std::vector<std::string> names;
        if (auto list = BindingManager::GetObservation(vm, type)) {
            for (auto& obj : *list) names.push_back(std::dynamic_pointer_cast<Data>(obj)->name);
        }
        return names;
    }

    std::shared_ptr<ViewModel> vm = std::make_shared<ViewModel>();
    std::shared_ptr<Data> x = std::make_shared<Data>("x"), y = std::make_shared<Data>("y");
    std::vector<std::string> log;
    Platform::ScopedLogCapture capture;
};

// Turns the outcome of a bind into text that can be compared. The type check demands exactly
// System::Exception, so an InvalidOperationException thrown by a callback has to arrive rewrapped;
// passed on as it is, it would be caught here but fail the check.
std::string BindingErrorOf(const System::ObjectPtr& listener, const System::ObjectPtr& data) {
    try {
        BindingManager::Binding(listener, data);
    } catch (const System::Exception& e) {
        EXPECT_EQ(e.GetType(), System::TypeOf<System::Exception>());
        return e.Message();
    }
    return "no error";
}

TEST_F(BindingManagerTest, BindingRunsTypeCallbacksThenTheListenerPair) {
    Register(System::TypeOf<Data>(), "");
    Register(System::TypeOf<Data>(), "second-");
    BindingManager::InitBindingEvent(vm, Note("onBinding"), Note("onUnbinding"));
    BindingManager::InitBindingEvent(vm, Note("late"), Note("late"));  // the first pair wins
    BindingManager::Binding(vm, x);
    BindingManager::Binding(vm, y);
    EXPECT_EQ(log, (std::vector<std::string>{"bind(x)", "second-bind(x)", "onBinding(x)", "bind(y)", "second-bind(y)",
                                             "onBinding(y)"}));
    EXPECT_EQ(BoundNames(), (std::vector<std::string>{"x", "y"}));
    // With both x and y bound, the single-object form gives the one bound first.
    EXPECT_EQ(BindingManager::GetObservation<Data>(vm), x);
    // Two objects are bound but the count is 1: entries are kept per data type, not per object.
    EXPECT_EQ(BindingManager::GetObservations(vm).size(), 1u);

    log.clear();
    BindingManager::Unbinding(vm, x);
    // Unbinding keeps the order of binding: the type's callbacks as registered, then the
    // listener's own. It is not a reverse unwinding.
    EXPECT_EQ(log, (std::vector<std::string>{"unbind(x)", "second-unbind(x)", "onUnbinding(x)"}));
    EXPECT_EQ(BoundNames(), (std::vector<std::string>{"y"}));
    BindingManager::Unbinding(vm, std::make_shared<Other>());  // no callbacks for Other: nothing
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(BindingManagerTest, ListenersAreKeysByEquality) {
    BindingManager::InitBinding(System::Box("vm"), System::TypeOf<Data>(), Note("bind"), Note("unbind"));
    // The key is boxed anew for every call, and the registration is still found, so listeners are
    // compared by value and not by address.
    BindingManager::Binding(System::Box("vm"), x);
    EXPECT_EQ(log, (std::vector<std::string>{"bind(x)"}));
    EXPECT_EQ(BindingManager::GetObservation<Data>(System::Box("vm")), x);
}

TEST_F(BindingManagerTest, SecondBindingOfAPairUnbindsIt) {
    Register(System::TypeOf<Data>(), "");
    BindingManager::Binding(vm, x);
    // A repeated bind works as a toggle: it warns, runs the unbind callback and removes the
    // record. A caller that binds twice therefore ends up unbound.
    BindingManager::Binding(vm, x);
    EXPECT_EQ(log, (std::vector<std::string>{"bind(x)", "unbind(x)"}));
    EXPECT_TRUE(capture.Sink().Contains("重複的對象綁定"));
    EXPECT_TRUE(BoundNames().empty());
}

TEST_F(BindingManagerTest, ErrorsComeOutAsOneBindingError) {
    EXPECT_EQ(BindingErrorOf(nullptr, x),
              "Binding Error : Cannot Binding null object listenerObject == null : True , observationObject == null : "
              "False , ");
    EXPECT_EQ(BindingErrorOf(vm, nullptr),
              "Binding Error : Cannot Binding null object listenerObject == null : False , observationObject == null : "
              "True , ");
}

// A failed binding records nothing, so binding the pair again binds it rather than
// taking it for a duplicate and unbinding it.
TEST_F(BindingManagerTest, FailedBindingLeavesNoRecord) {
    Register(System::TypeOf<Data>(), "");
    auto derived = std::make_shared<DerivedData>("d");
    // A search from position 0 that must return 0 is a starts-with test; the rest of the message
    // is left open. The listener is known here but the derived type has no callbacks, and that is
    // an error, with no fallback to those of Data.
    EXPECT_EQ(BindingErrorOf(vm, derived).rfind("Binding Error : The given key 'Norq.Tests.DerivedData'", 0), 0u);
    EXPECT_TRUE(BoundNames(System::TypeOf<DerivedData>()).empty());
    Register(System::TypeOf<DerivedData>(), "derived-");
    BindingManager::Binding(vm, derived);
    EXPECT_EQ(BoundNames(System::TypeOf<DerivedData>()), (std::vector<std::string>{"d"}));

    bool fail = true;
    // Becomes the second callback for Data, so "bind" has already run when this one throws. The
    // flag is captured by reference, which lets the same registration fail first and succeed
    // later.
    BindingManager::InitBinding(vm, System::TypeOf<Data>(), BindingManager::Callback([&](const System::ObjectPtr&) {
                                    if (fail) throw System::InvalidOperationException("boom");
                                }),
                                nullptr);
    log.clear();
    EXPECT_EQ(BindingErrorOf(vm, x), "Binding Error : boom , ");
    EXPECT_TRUE(BoundNames().empty());
    fail = false;
    BindingManager::Binding(vm, x);
    // One "bind(x)" comes from the failed attempt and one from the retry. No "unbind(x)" stands
    // between them: callbacks that ran before the failure are not undone, just the record is
    // withheld.
    EXPECT_EQ(log, (std::vector<std::string>{"bind(x)", "bind(x)"}));
    EXPECT_EQ(BoundNames(), (std::vector<std::string>{"x"}));
}

TEST_F(BindingManagerTest, ListenerWithoutBindingCallbacksStillRecords) {
    // Nothing at all is registered for this listener, which is merely logged, and the object is
    // still recorded. A listener that has callbacks, but none for the data's type, gets an error
    // instead.
    BindingManager::Binding(vm, x);
    EXPECT_TRUE(capture.Sink().Contains("[BindingManager] 绑定目标中 没有找到 当前监听者目标 ViewModel"));
    EXPECT_EQ(BoundNames(), (std::vector<std::string>{"x"}));
}

TEST_F(BindingManagerTest, UnbindingListenerAllIsCallbackMajor) {
    Register(System::TypeOf<Data>(), "A-");
    Register(System::TypeOf<Data>(), "B-");
    // A null callback is accepted for either side; here binding has no listener step and unbinding
    // has one.
    BindingManager::InitBindingEvent(vm, nullptr, Note("onUnbinding"));
    BindingManager::Binding(vm, x);
    BindingManager::Binding(vm, y);
    log.clear();
    // The outer loop goes over the callbacks and the inner one over the objects: A for x and y,
    // then B for x and y, and the listener's own callback for both at the end.
    BindingManager::UnbindingListenerAll(vm);
    EXPECT_EQ(log, (std::vector<std::string>{"A-unbind(x)", "A-unbind(y)", "B-unbind(x)", "B-unbind(y)",
                                             "onUnbinding(x)", "onUnbinding(y)"}));
    EXPECT_TRUE(BoundNames().empty());

    // A registered type without bound objects is reported and skipped.
    BindingManager::InitBinding(vm, System::TypeOf<Other>(), nullptr, nullptr);
    // Emptied first so that the message must come from the second walk, in which Other has
    // callbacks but nothing bound.
    capture.Sink().Clear();
    BindingManager::UnbindingListenerAll(vm);
    EXPECT_TRUE(capture.Sink().Contains("无法获取监听数据 , 尝试获取类型 Norq.Tests.Other , 缓存类型 : "));
}

// Callbacks that bind and unbind during the walk change the live list, not the walk.
TEST_F(BindingManagerTest, UnbindingListenerAllWalksACopy) {
    auto z = std::make_shared<Data>("z");
    Register(System::TypeOf<Data>(), "");
    BindingManager::InitBinding(vm, System::TypeOf<Data>(), BindingManager::Callback([](const System::ObjectPtr&) {}),
                                BindingManager::Callback([&](const System::ObjectPtr& obj) {
                                    // The nested Unbinding below calls this same callback with y;
                                    // returning for everything but x keeps it from entering the
                                    // body again.
                                    if (obj != x) return;
                                    BindingManager::Unbinding(vm, y);
                                    BindingManager::Binding(vm, z);
                                }));
    BindingManager::Binding(vm, x);
    BindingManager::Binding(vm, y);
    log.clear();
    BindingManager::UnbindingListenerAll(vm);
    // The first callback walks x and y. The second then gets x, and its nested calls log another
    // "unbind(y)" and "bind(z)". The walk still passes y to the second callback, which ignores it.
    EXPECT_EQ(log, (std::vector<std::string>{"unbind(x)", "unbind(y)", "unbind(y)", "bind(z)"}));
    EXPECT_EQ(BoundNames(), (std::vector<std::string>{"z"}));  // bound during the walk: stays
}

TEST_F(BindingManagerTest, DestroyListenerForgetsEverything) {
    Register(System::TypeOf<Data>(), "");
    BindingManager::InitBindingEvent(vm, nullptr, Note("onUnbinding"));
    BindingManager::Binding(vm, x);
    // Keeps the manager's own list alive across the destroy, to show that it is emptied in place
    // and not just dropped: whoever holds it sees the objects go.
    auto live = BindingManager::GetObservation(vm, System::TypeOf<Data>());
    log.clear();
    BindingManager::DestroyListener(vm);
    EXPECT_EQ(log, (std::vector<std::string>{"unbind(x)", "onUnbinding(x)"}));
    EXPECT_TRUE(live->empty());
    EXPECT_TRUE(BindingManager::GetObservations(vm).empty());
    EXPECT_EQ(BindingManager::GetObservation(vm, System::TypeOf<Data>()), nullptr);
    EXPECT_TRUE(capture.Sink().Contains("Observation Object is null"));

    // Registered again from scratch: binds with the new callbacks only.
    BindingManager::InitBinding(vm, System::TypeOf<Data>(), Note("new-bind"), nullptr);
    log.clear();
    // The log would also show "bind(x)" if the callback registered before the destroy had
    // survived.
    BindingManager::Binding(vm, x);
    EXPECT_EQ(log, (std::vector<std::string>{"new-bind(x)"}));
}

TEST_F(BindingManagerTest, DestroyingAPartlyRegisteredListenerIsFine) {
    // The three listeners lack type callbacks, the listener's own pair, and both. Destroying must
    // cope with each gap, and as nothing is bound, no callback may run.
    auto onlyEvents = std::make_shared<ViewModel>();
    BindingManager::InitBindingEvent(onlyEvents, Note("b"), Note("u"));
    EXPECT_NO_THROW(BindingManager::DestroyListener(onlyEvents));
    auto onlyCallbacks = std::make_shared<ViewModel>();
    BindingManager::InitBinding(onlyCallbacks, System::TypeOf<Data>(), Note("b"), Note("u"));
    EXPECT_NO_THROW(BindingManager::DestroyListener(onlyCallbacks));
    EXPECT_NO_THROW(BindingManager::DestroyListener(std::make_shared<ViewModel>()));
    EXPECT_TRUE(log.empty());
}

TEST(BindingMarks, AreRegisteredAttributes) {
    const System::Type* attribute = System::TypeOf<System::Attribute>();
    for (const System::Type* t : {System::TypeOf<ObservationAttribute>(), System::TypeOf<BindingAttribute>(),
                                  System::TypeOf<BindingTheMethodAttribute>(), System::TypeOf<OnUnbindingAttribute>()}) {
        EXPECT_TRUE(attribute->IsAssignableFrom(t)) << t->FullName();
    }
    EXPECT_EQ(System::TypeOf<ObservationAttribute>()->GetConstructors().size(), 2u);
    // Pins the number behind the enumerator, so that inserting or reordering values is noticed.
    EXPECT_EQ(static_cast<int>(ModelType::ScopedInstance), 2);
}

}  // namespace
}  // namespace Norq::Tests
