/*
 * Checks the event bus through its public calls: subscribing, publishing, one-shot entries,
 * handler objects and the type records behind them. Subscribers write their own name, and the
 * event's value where it has one, into a string log, so comparing that log shows who ran, in what
 * order and for which publication. The bus is shared by the whole process, so the fixture resets
 * it after each test, while the log belongs to the fixture and outlives the recorders that point
 * at it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/event/event_manager.h"

namespace Norq::Tests {

using Game::AEventManager;
using Game::EventManager;

struct Ping : public Game::IEvent {
    NORQ_OBJECT(Ping)
public:
    explicit Ping(int v = 0) : value(v) {}
    int value;
};
struct Done : public Game::IOnceEvent {
    NORQ_OBJECT(Done)
public:
    explicit Done(int v = 0) : value(v) {}
    int value;
};
// Both repeatable and one-shot: the entry's own flag decides.
struct Either : public Game::IEvent, public Game::IOnceEvent {
    NORQ_OBJECT(Either)
};

// Each record lists the same interfaces as the struct's C++ bases, so the two lists have to be
// changed together.
NORQ_TYPE(Norq::Tests::Ping) { b.Interfaces<Game::IEvent>(); }
NORQ_TYPE(Norq::Tests::Done) { b.Interfaces<Game::IOnceEvent>(); }
NORQ_TYPE(Norq::Tests::Either) { b.Interfaces<Game::IEvent, Game::IOnceEvent>(); }

// A plain subscriber bound by raw address: it must outlive any publication that can reach it. The
// tests keep it on the stack and publish nothing after it goes out of scope.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void OnPing(Ping p) { log->push_back(name + std::to_string(p.value)); }
    void OnDone(Done d) { log->push_back(name + std::to_string(d.value)); }
    // Either carries no value, so only the name is logged.
    void OnEither(Either) { log->push_back(name); }
};

// A subscriber of the object model: its bound callback is skipped once it is destroyed.
struct TrackedRecorder : System::Object {
    TrackedRecorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    void OnPing(const Ping& p) { log->push_back(name + std::to_string(p.value)); }
};

// A handler subscribed as a whole object instead of as a callback. Logging Dispose makes the
// moment the bus lets go of it visible in the same sequence as its calls.
class PingHandler : public AEventManager<Ping> {
    NORQ_OBJECT(PingHandler)
public:
    PingHandler(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void Invoke(Ping p) override { log_->push_back(name_ + std::to_string(p.value)); }
    void Dispose() override { log_->push_back(name_ + ".Dispose"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// HandlerClassRecordNamesItsEventType reads back both parts given here: the base, which leads to
// the event type, and the mark.
NORQ_TYPE(Norq::Tests::PingHandler) { b.Base<AEventManager<Ping>>().Mark<Game::EventHandleAttribute>(); }

class EventBusTest : public ::testing::Test {
protected:
    // Drops subscriptions that still hold addresses of recorders from the test body, which are
    // already gone by now.
    void TearDown() override { EventManager::ResetEventBus(); }
    EventManager& Bus() { return *EventManager::EventBus(); }
    // Builds a new action on each call. Two actions for the same recorder compare equal, which is
    // why Unsubscribe can be given a fresh one.
    System::Action<Ping> OnPing(Recorder& r) { return System::Action<Ping>::Bind(&r, &Recorder::OnPing); }
    System::Action<Done> OnDone(Recorder& r) { return System::Action<Done>::Bind(&r, &Recorder::OnDone); }
    std::vector<std::string> log;
};

TEST_F(EventBusTest, SharedBusIsOneObjectKeyedByTheEventType) {
    EXPECT_EQ(EventManager::EventBus().get(), EventManager::EventBus().get());
    Recorder a{&log, "a"};
    Bus().Subscribe<Ping>(OnPing(a));
    EXPECT_TRUE(Bus().Contains(System::TypeOf<Ping>()));
    EXPECT_EQ(Bus().Count(), 1u);
    // The name carries the number of type arguments after the backquote and the arguments in
    // brackets, with C++ scopes written as dots.
    EXPECT_EQ(System::TypeOf<Game::AEventManager<Ping>>()->FullName(), "Norq.Game.AEventManager`1[Norq.Tests.Ping]");
    EXPECT_EQ(PingHandler(&log, "h").GetEventType(), System::TypeOf<Ping>());
}

// A subscriber destroyed by a fellow subscriber during a delivery is not called in it.
TEST_F(EventBusTest, ASubscriberDestroyedDuringADeliveryIsNotCalled) {
    auto a = std::make_shared<TrackedRecorder>(&log, "a");
    auto b = std::make_shared<TrackedRecorder>(&log, "b");
    // Order matters: b is alive when the delivery starts and gone when its turn comes. The binding
    // below does not keep b alive, so this reset destroys it. With a last, the log also shows that
    // the delivery goes on past the skipped entry.
    Bus().Subscribe<Ping>(System::Action<Ping>([&](const Ping&) { b.reset(); }));
    Bus().Subscribe<Ping>(System::Action<Ping>::Bind(b, &TrackedRecorder::OnPing));
    Bus().Subscribe<Ping>(System::Action<Ping>::Bind(a, &TrackedRecorder::OnPing));
    Bus().Publish(Ping(7));
    EXPECT_EQ(log, std::vector<std::string>{"a7"});
}

// What the attribute scan reads of a handler class: its mark and its base's event type.
TEST_F(EventBusTest, HandlerClassRecordNamesItsEventType) {
    const System::Type* handler = System::TypeOf<PingHandler>();
    EXPECT_TRUE(handler->IsDefined(System::TypeOf<Game::EventHandleAttribute>()));
    // The base is the closed AEventManager<Ping>: its definition identifies it as a handler base
    // and its first argument gives the event type.
    const System::Type* base = handler->BaseType();
    ASSERT_TRUE(base->IsConstructedGenericType());
    EXPECT_EQ(base->GetGenericTypeDefinition(), Game::AEventManagerDefinition());
    EXPECT_EQ(base->GetGenericArguments().at(0), System::TypeOf<Ping>());
    // PingHandler's own record names no interface, so this one is found through its base.
    EXPECT_TRUE(System::TypeOf<Game::IEventManager>()->IsAssignableFrom(handler));
}

TEST_F(EventBusTest, PublishWithoutSubscribersIsLost) {
    // Nothing is stored for later subscribers: a, added afterwards, sees 2 but never 1.
    Bus().Publish(Ping(1));
    Recorder a{&log, "a"};
    Bus().Subscribe<Ping>(OnPing(a));
    EXPECT_TRUE(log.empty());
    Bus().Publish(Ping(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a2"}));
}

TEST_F(EventBusTest, DeliveryWalksTheCallbacksItStartedWith) {
    Recorder b{&log, "b"}, c{&log, "c"};
    // a takes b out and puts c in while the first delivery runs.
    bool first = true;
    System::Action<Ping> a([&](Ping p) {
        log.push_back("a" + std::to_string(p.value));
        // Limits the swap to the first delivery; without it the second one would subscribe c once
        // more.
        if (!first) return;
        first = false;
        Bus().Unsubscribe<Ping>(OnPing(b));
        Bus().Subscribe<Ping>(OnPing(c));
    });
    Bus().Subscribe<Ping>(a);
    Bus().Subscribe<Ping>(OnPing(b));
    // The swap changes the entry at once, but the running delivery keeps its own list: b still
    // gets 1 and c does not. The next delivery starts from the changed entry and gives a2, c2.
    Bus().Publish(Ping(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    log.clear();
    Bus().Publish(Ping(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "c2"}));
}

TEST_F(EventBusTest, OnceEntryIsRemovedBeforeDelivery) {
    Recorder a{&log, "a"}, b{&log, "b"};
    Bus().SubscribeOnce<Done>(OnDone(a));
    // Joins the entry made for a, so a single publication runs both callbacks and uses both up.
    Bus().SubscribeOnce<Done>(OnDone(b));
    Bus().PublishOnce(Done(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1"}));
    EXPECT_FALSE(Bus().Contains(System::TypeOf<Done>()));
    Bus().PublishOnce(Done(2));
    EXPECT_EQ(log.size(), 2u);

    // A subscription made during a once delivery makes a new entry for the next one.
    Recorder c{&log, "c"};
    Bus().SubscribeOnce<Done>(System::Action<Done>([&](Done) { Bus().SubscribeOnce<Done>(OnDone(c)); }));
    // Event 3 runs the lambda, whose entry has already been taken out, so c lands in a new entry
    // and misses 3. Event 4 reaches c and removes that entry; event 5 finds nobody. Only c4 is
    // added to the log.
    Bus().PublishOnce(Done(3));
    Bus().PublishOnce(Done(4));
    Bus().PublishOnce(Done(5));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "c4"}));
}

TEST_F(EventBusTest, OnceFlagIsSetByTheSubscriptionThatMadeTheEntry) {
    Recorder a{&log, "a"}, b{&log, "b"};
    Bus().Subscribe<Either>(System::Action<Either>::Bind(&a, &Recorder::OnEither));
    // The entry already exists as a repeatable one, so b becomes repeatable too. Neither
    // publication below removes it, hence a, b twice.
    Bus().SubscribeOnce<Either>(System::Action<Either>::Bind(&b, &Recorder::OnEither));
    Bus().PublishOnce(Either());
    Bus().Publish(Either());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "a", "b"}));

    // And the other way round: every later callback joins the once entry.
    EventManager bus;
    bus.SubscribeOnce<Either>(System::Action<Either>::Bind(&a, &Recorder::OnEither));
    bus.Subscribe<Either>(System::Action<Either>::Bind(&b, &Recorder::OnEither));
    log.clear();
    // Plain Publish also takes a once entry out, so the second call finds nothing and a and b run
    // once each.
    bus.Publish(Either());
    bus.Publish(Either());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventBusTest, UnsubscribeTakesOneSubscriptionOut) {
    Recorder a{&log, "a"};
    Bus().Subscribe<Ping>(OnPing(a));
    // Equal callbacks are not merged: this is a second subscription, and it takes a second
    // Unsubscribe to remove it.
    Bus().Subscribe<Ping>(OnPing(a));
    Bus().Unsubscribe<Ping>(OnPing(a));  // built anew: equal by object and method
    Bus().Publish(Ping(1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1"}));

    Bus().Unsubscribe<Ping>(OnPing(a));
    Bus().Unsubscribe<Ping>(OnPing(a));  // nothing left to take: no change, no error
    Bus().Publish(Ping(2));
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(Bus().Contains(System::TypeOf<Ping>()));  // the entry stays, empty
    // Unlike Unsubscribe, this removes the entry itself, even when it holds no callbacks.
    Bus().UnsubscribeAll<Ping>();
    EXPECT_FALSE(Bus().Contains(System::TypeOf<Ping>()));
    Bus().Unsubscribe<Ping>(OnPing(a));  // no entry: nothing happens
    Bus().UnsubscribeAll<Ping>();
}

TEST_F(EventBusTest, FirstHandlerObjectWinsAndIsDisposedByUnsubscribeAll) {
    auto first = std::make_shared<PingHandler>(&log, "first");
    auto second = std::make_shared<PingHandler>(&log, "second");
    Bus().Subscribe(System::TypeOf<Ping>(), first);
    // The second handler is dropped without an error, and the log shows no Dispose for it.
    Bus().Subscribe(System::TypeOf<Ping>(), second);
    Bus().Publish(Ping(1));
    EXPECT_EQ(log, (std::vector<std::string>{"first1"}));

    // Callbacks cannot join a handler entry.
    Recorder a{&log, "a"};
    // The entry holds a handler object and not an action, so both typed calls fail on the cast.
    // They leave the entry as it was: the next publication still reaches first.
    EXPECT_THROW(Bus().Subscribe<Ping>(OnPing(a)), System::InvalidCastException);
    EXPECT_THROW(Bus().Unsubscribe<Ping>(OnPing(a)), System::InvalidCastException);
    Bus().Publish(Ping(2));
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "first2"}));

    Bus().UnsubscribeAll<Ping>();
    EXPECT_EQ(log.back(), "first.Dispose");
    EXPECT_FALSE(Bus().Contains(System::TypeOf<Ping>()));
    // With the entry gone the event type is free again, so the handler refused earlier is now
    // accepted.
    Bus().Subscribe(System::TypeOf<Ping>(), second);
    Bus().Publish(Ping(3));
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "first2", "first.Dispose", "second3"}));
}

TEST_F(EventBusTest, ObjectOfAnotherEventTypeFailsEveryPublication) {
    Recorder a{&log, "a"};
    // The untyped Subscribe does not compare the object with the event type. The mismatch shows
    // only when Publish casts it, and since the entry stays, each publication fails again.
    Bus().Subscribe(System::TypeOf<Ping>(), System::Box(OnDone(a)));
    EXPECT_THROW(Bus().Publish(Ping(1)), System::InvalidCastException);
    EXPECT_THROW(Bus().Publish(Ping(2)), System::InvalidCastException);
    // A callback of the right type given as an object is an ordinary callback entry.
    Bus().Subscribe(System::TypeOf<Done>(), System::Box(OnDone(a)));
    // The broken Ping entry does not affect Done, which has an entry of its own.
    Bus().PublishOnce(Done(3));
    EXPECT_EQ(log, (std::vector<std::string>{"a3"}));
}

TEST_F(EventBusTest, CallbackErrorReachesThePublisher) {
    Recorder b{&log, "b"};
    Bus().SubscribeOnce<Done>(System::Action<Done>([](Done) { throw System::InvalidOperationException("boom"); }));
    Bus().SubscribeOnce<Done>(OnDone(b));
    // The error arrives with its own type, not wrapped. The entry was removed before the callbacks
    // ran, so b loses its only chance to be called.
    EXPECT_THROW(Bus().PublishOnce(Done(1)), System::InvalidOperationException);
    EXPECT_TRUE(log.empty());                             // later callbacks are not called
    EXPECT_FALSE(Bus().Contains(System::TypeOf<Done>()));  // and the once entry stays removed
}

}  // namespace Norq::Tests
