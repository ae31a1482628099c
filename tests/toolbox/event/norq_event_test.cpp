#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/event/norq_event.h"

namespace Norq::Tests {
namespace {

using Game::NorqDelegate;
using Game::NorqEvent;

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void On(int v) { log->push_back(name + std::to_string(v)); }
    void OnPlain() { log->push_back(name); }
};

// A listener of the object model: a bound entry is skipped once it is destroyed.
struct TrackedListener : System::Object {
    TrackedListener(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    void On(int v) { log->push_back(name + std::to_string(v)); }
};

class NorqEventTest : public ::testing::Test {
protected:
    NorqDelegate<int> Named(const std::string& name) {
        return NorqDelegate<int>([this, name](int v) { log.push_back(name + std::to_string(v)); });
    }
    NorqEvent<int> holder;
    std::vector<std::string> log;
};

TEST_F(NorqEventTest, TypeNames) {
    EXPECT_EQ(System::TypeOf<NorqEvent<int32_t>>()->FullName(), "Norq.Game.NorqEvent`1[System.Int32]");
    EXPECT_EQ(System::TypeOf<NorqEvent<>>()->FullName(), "Norq.Game.NorqEvent");
    EXPECT_TRUE(System::TypeOf<Game::IEventBase>()->IsAssignableFrom(System::TypeOf<NorqEvent<int32_t>>()));
    EXPECT_EQ(holder.GetType(), System::TypeOf<NorqEvent<int32_t>>());
}

TEST_F(NorqEventTest, ListenersRunInOrderOncePerEntry) {
    holder.Invoke(0);  // nothing listens: nothing happens
    Listener a{&log, "a"}, b{&log, "b"};
    holder.AddListener(NorqDelegate<int>::Bind(&a, &Listener::On));
    holder.AddListener(NorqDelegate<int>::Bind(&b, &Listener::On));
    holder.AddListener(NorqDelegate<int>::Bind(&a, &Listener::On));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));

    // Only the first equal entry goes.
    holder.RemoveListener(NorqDelegate<int>::Bind(&a, &Listener::On));
    EXPECT_EQ(holder.Count(), 2);
    log.clear();
    holder.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b2", "a2"}));
    holder.RemoveListener(Named("unknown"));  // no match: nothing happens
    holder.RemoveAllListener();
    EXPECT_EQ(holder.Count(), 0);
}

TEST_F(NorqEventTest, AListenerWhoseObjectWasDestroyedIsSkipped) {
    auto a = std::make_shared<TrackedListener>(&log, "a");
    auto b = std::make_shared<TrackedListener>(&log, "b");
    holder.AddListener(NorqDelegate<int>::Bind(a, &TrackedListener::On));
    holder.AddListener(NorqDelegate<int>([&](int) { b.reset(); }));
    holder.AddListener(NorqDelegate<int>::Bind(b, &TrackedListener::On));
    holder.AddListenerOnes(NorqDelegate<int>::Bind(b, &TrackedListener::On) + NorqDelegate<int>::Bind(a, &TrackedListener::On));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a1"}));
    EXPECT_EQ(holder.Count(), 3);
}

// A listener is matched with the object it was bound to, not only its address: a dead
// entry never stands for a live object that took the same place.
TEST_F(NorqEventTest, RemovalAfterTheAddressWasReusedRemovesTheLiveListener) {
    alignas(TrackedListener) unsigned char storage[sizeof(TrackedListener)];
    auto* a = new (storage) TrackedListener(&log, "a");
    holder.AddListener(NorqDelegate<int>::Bind(a, &TrackedListener::On));
    a->~TrackedListener();  // never removed
    auto* b = new (storage) TrackedListener(&log, "b");
    holder.AddListener(NorqDelegate<int>::Bind(b, &TrackedListener::On));
    holder.RemoveListener(NorqDelegate<int>::Bind(b, &TrackedListener::On));
    holder.Invoke(1);
    EXPECT_TRUE(log.empty()) << "b was removed";
    EXPECT_EQ(holder.Count(), 1) << "a's dead entry stays listed";
    b->~TrackedListener();
}

TEST_F(NorqEventTest, RemovalsDuringACallWaitForItsEnd) {
    NorqDelegate<int> later = Named("later");
    NorqDelegate<int> self;
    self = NorqDelegate<int>([&](int v) {
        log.push_back("self" + std::to_string(v));
        EXPECT_EQ(holder.Count(), 3);
        holder.RemoveListener(self);
        holder.RemoveListener(later);
        EXPECT_EQ(holder.Count(), 3);  // marked entries still count
    });
    holder.AddListener(Named("first"));
    holder.AddListener(self);
    holder.AddListener(later);
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "self1"}));
    EXPECT_EQ(holder.Count(), 1);
    log.clear();
    holder.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first2"}));
}

// During a call RemoveListener still finds the first equal entry, marked or not: a
// second removal of the same listener, or one of a once listener that already ran,
// marks nothing new, so a later duplicate of it keeps running.
TEST_F(NorqEventTest, RemovalDuringACallMatchesTheFirstEqualEntry) {
    Listener a{&log, "a"};
    const NorqDelegate<int> onA = NorqDelegate<int>::Bind(&a, &Listener::On);
    NorqDelegate<int> removeTwice([&](int) {
        holder.RemoveListener(onA);
        holder.RemoveListener(onA);
    });
    holder.AddListener(removeTwice);
    holder.AddListener(onA);
    holder.AddListener(onA);
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(holder.Count(), 2);

    holder.RemoveAllListener();
    log.clear();
    holder.AddListenerOnes(onA);
    holder.AddListener(NorqDelegate<int>([&](int) { holder.RemoveListener(onA); }));
    holder.AddListener(onA);
    holder.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "a2"}));
    EXPECT_EQ(holder.Count(), 2);  // the once entry left; its duplicate stays
}

TEST_F(NorqEventTest, ListenersAddedDuringACallRunInIt) {
    bool added = false;
    holder.AddListener(NorqDelegate<int>([&](int v) {
        log.push_back("adder" + std::to_string(v));
        if (added) return;
        added = true;
        holder.AddListenerOnes(Named("once"));
        holder.AddListener(Named("kept"));
    }));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"adder1", "once1", "kept1"}));
    EXPECT_EQ(holder.Count(), 2);
    log.clear();
    holder.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"adder2", "kept2"}));
}

TEST_F(NorqEventTest, ClearDuringACallLetsTheCallFinish) {
    holder.AddListener(Named("a"));
    holder.AddListener(NorqDelegate<int>([&](int) {
        holder.RemoveAllListener();
        holder.AddListener(Named("added"));
    }));
    holder.AddListener(Named("c"));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1", "added1"}));
    EXPECT_EQ(holder.Count(), 0);
}

TEST_F(NorqEventTest, EmptyListenersAreSkipped) {
    holder.AddListener(NorqDelegate<int>());
    holder.AddListenerOnes(NorqDelegate<int>());
    holder.AddListener(Named("a"));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(holder.Count(), 2);  // the once entry left after its call
}

// An inner call must not compact the list under the outer one: with [once, nester,
// tail], compacting after the inner call would shift tail under the outer index.
TEST_F(NorqEventTest, NestedInvokeKeepsTheListWhole) {
    int depth = 0;
    holder.AddListenerOnes(Named("once"));
    holder.AddListener(NorqDelegate<int>([&](int v) {
        log.push_back("nester" + std::to_string(v));
        if (depth++ == 0) holder.Invoke(v + 10);
        --depth;
    }));
    holder.AddListener(Named("tail"));
    holder.Invoke(1);
    EXPECT_EQ(log, (std::vector<std::string>{"once1", "nester1", "nester11", "tail11", "tail1"}));
    EXPECT_EQ(holder.Count(), 2);
    log.clear();
    holder.Invoke(2);
    EXPECT_EQ(log, (std::vector<std::string>{"nester2", "nester12", "tail12", "tail2"}));
}

// A listener's error leaves Invoke, but the holder is idle again afterwards: removals
// and clears take effect at once instead of waiting for a later call.
TEST_F(NorqEventTest, ThrowingListenerDoesNotLeaveTheHolderCalling) {
    NorqDelegate<int> thrower([&](int) {
        holder.RemoveListener(thrower);
        throw System::InvalidOperationException("boom");
    });
    NorqDelegate<int> after = Named("after");
    holder.AddListenerOnes(Named("once"));
    holder.AddListener(thrower);
    holder.AddListener(after);
    EXPECT_THROW(holder.Invoke(1), System::InvalidOperationException);
    EXPECT_EQ(log, (std::vector<std::string>{"once1"}));
    EXPECT_EQ(holder.Count(), 1);  // the marked entries left when the call ended
    holder.RemoveListener(after);
    EXPECT_EQ(holder.Count(), 0);
    holder.AddListener(after);
    holder.RemoveAllListener();
    EXPECT_EQ(holder.Count(), 0);
}

TEST_F(NorqEventTest, UntypedFaceTakesOnlyTheListenerType) {
    Game::IEventBase& untyped = holder;
    Listener a{&log, "a"};
    untyped.AddListener(System::Box(NorqDelegate<int>::Bind(&a, &Listener::On)));
    EXPECT_THROW(untyped.AddListener(System::Box(NorqDelegate<float>([](float) {}))), System::InvalidCastException);
    EXPECT_THROW(untyped.RemoveListener(System::Box(NorqDelegate<>([] {}))), System::InvalidCastException);
    EXPECT_EQ(holder.Count(), 1);
    holder.Invoke(5);
    untyped.RemoveListener(System::Box(NorqDelegate<int>::Bind(&a, &Listener::On)));
    EXPECT_EQ(holder.Count(), 0);
    untyped.RemoveAllListener();
    EXPECT_EQ(log, (std::vector<std::string>{"a5"}));
}

// The value raised may belong to an object a listener destroys (not the holder's
// owner): the listener itself and those after it still read it whole.
struct Speaker {
    std::string line = std::string(64, 's');
};

TEST(NorqEventLifetime, AValueOwnedByAnObjectAListenerDestroysOutlivesIt) {
    const std::string expected(64, 's');
    for (bool inlineListener : {true, false}) {
        NorqEvent<std::string> said;
        auto speaker = std::make_unique<Speaker>();
        std::vector<std::string> seen;
        auto destroy = NorqDelegate<std::string>([&](const std::string& s) {
            speaker.reset();
            seen.push_back(s);
        });
        auto read = NorqDelegate<std::string>([&](const std::string& s) { seen.push_back(s); });
        if (inlineListener) {
            said.AddListener(destroy);
            said.AddListener(read);
        } else {
            said.AddListener(destroy + read);  // one listener of several entries
        }
        said.Invoke(speaker->line);
        EXPECT_EQ(seen, (std::vector<std::string>{expected, expected})) << inlineListener;
    }
}

// A listener may close the view that owns the holder: the call ends there, reading
// nothing of the freed holder, and later listeners of the gone view are not called.
struct View {
    NorqEvent<int> onClose;
    NorqEvent<> onHide;
};

TEST(NorqEventLifetime, ListenerMayDestroyTheHolderItsCallRunsIn) {
    std::vector<std::string> log;
    auto* view = new View();
    view->onClose.AddListener(NorqDelegate<int>([&log](int v) { log.push_back("first" + std::to_string(v)); }));
    view->onClose.AddListenerOnes(NorqDelegate<int>([view](int) { delete view; }));
    view->onClose.AddListener(NorqDelegate<int>([&log](int) { log.push_back("late"); }));
    view->onClose.Invoke(1);
    EXPECT_EQ(log, std::vector<std::string>{"first1"});

    // The same from a call nested in another call of the holder.
    view = new View();
    int depth = 0;
    view->onHide.AddListener(NorqDelegate<>([&] {
        if (depth++ == 0) {
            view->onHide.Invoke();
        } else {
            delete view;
        }
    }));
    view->onHide.AddListener(NorqDelegate<>([&log] { log.push_back("late"); }));
    view->onHide.Invoke();
    EXPECT_EQ(depth, 2);
    EXPECT_EQ(log, std::vector<std::string>{"first1"});
}

TEST(NorqEventPlain, BehavesLikeTheTypedHolder) {
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    NorqEvent<> holder;
    holder.AddListenerOnes(NorqDelegate<>::Bind(&a, &Listener::OnPlain));
    holder.AddListener(NorqDelegate<>([&] { holder.RemoveListener(NorqDelegate<>::Bind(&b, &Listener::OnPlain)); }));
    holder.AddListener(NorqDelegate<>::Bind(&b, &Listener::OnPlain));
    holder.Invoke();
    holder.Invoke();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(holder.Count(), 1);
}

}  // namespace
}  // namespace Norq::Tests
