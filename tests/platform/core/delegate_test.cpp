#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/exceptions.h"
#include "platform/core/object.h"

using System::Action;
using System::Func;

namespace {

struct Counter {
    std::vector<std::string>* log;
    std::string name;
    void Hit(int v) { log->push_back(name + std::to_string(v)); }
    void Other(int v) { log->push_back(name + "o" + std::to_string(v)); }
};

struct Base {
    virtual ~Base() = default;
    int tag = 0;
};
struct Left : virtual Base {
    void On(int) {}
};
struct Right : virtual Base {};
struct Both : Left, Right {};

int Twice(int v) { return v * 2; }
int Thrice(int v) { return v * 3; }

TEST(Delegate, IdentityByTargetAndMember) {
    std::vector<std::string> log;
    Counter a{&log, "a"}, b{&log, "b"};
    auto d1 = Action<int>::Bind(&a, &Counter::Hit);
    auto d2 = Action<int>::Bind(&a, &Counter::Hit);
    EXPECT_EQ(d1, d2);  // built anew for the same object and member
    EXPECT_FALSE(d1 == Action<int>::Bind(&b, &Counter::Hit));
    EXPECT_FALSE(d1 == Action<int>::Bind(&a, &Counter::Other));

    // The same complete object named through different bases is one target.
    Both both;
    Left* viaLeft = &both;
    auto viaBase = Action<int>::Bind(viaLeft, &Left::On);
    auto direct = Action<int>::Bind(static_cast<Left*>(&both), &Left::On);
    EXPECT_EQ(viaBase, direct);

    Func<int, int> twice(&Twice), again(&Twice), thrice(&Thrice);
    EXPECT_EQ(twice, again);
    EXPECT_FALSE(twice == thrice);
}

// A lambda with state it changes keeps that state from call to call, however many
// entries the delegate has.
TEST(Delegate, AMutableLambdaKeepsItsStateAcrossCalls) {
    for (int entries : {1, 2}) {
        std::vector<int> seen;
        System::Action<> d([&seen, n = 0]() mutable { seen.push_back(++n); });
        if (entries == 2) d += System::Action<>([] {});
        d();
        d();
        d();
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3})) << entries << " entries";
    }
}

TEST(Delegate, LambdasHaveTheirOwnIdentity) {
    auto f = [](int) {};
    Action<int> x(f), y(f);
    EXPECT_FALSE(x == y);
    Action<int> copy = x;
    EXPECT_EQ(copy, x);
    Action<int> chain = x + y;
    chain -= copy;  // removes x, keeps y
    EXPECT_EQ(chain, y);
}

TEST(Delegate, RemovalTakesTheLastEqualEntry) {
    std::vector<std::string> log;
    Counter a{&log, "a"}, b{&log, "b"};
    auto da = Action<int>::Bind(&a, &Counter::Hit);
    auto db = Action<int>::Bind(&b, &Counter::Hit);
    Action<int> chain = da + db + da + db;
    chain -= da;
    chain(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b1"}));

    // A combined delegate is removed as a contiguous run, its last occurrence.
    log.clear();
    Action<int> run = da + db + da + db + da;
    run -= (db + da);
    run(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "a2"}));

    Action<int> only = da;
    only -= da;
    EXPECT_TRUE(only.IsEmpty());
    Action<int> absent = da;
    absent -= db;
    EXPECT_EQ(absent, da);
}

TEST(Delegate, CopiesAreSnapshots) {
    std::vector<std::string> log;
    Counter a{&log, "a"}, b{&log, "b"};
    Action<int> event;
    event += Action<int>::Bind(&a, &Counter::Hit);
    Action<int> snapshot = event;
    event += Action<int>::Bind(&b, &Counter::Hit);
    snapshot(1);
    EXPECT_EQ(log, std::vector<std::string>{"a1"});

    // A handler that changes the event while it runs does not change this call.
    log.clear();
    Action<int> self;
    self += Action<int>([&](int v) {
        log.push_back("first" + std::to_string(v));
        self = nullptr;
    });
    self += Action<int>([&](int v) { log.push_back("second" + std::to_string(v)); });
    self(3);
    EXPECT_EQ(log, (std::vector<std::string>{"first3", "second3"}));
    EXPECT_TRUE(self.IsEmpty());
}

TEST(Delegate, InvocationResultsAndEmptyCalls) {
    Func<int, int> f = Func<int, int>(&Twice) + Func<int, int>(&Thrice);
    EXPECT_EQ(f(5), 15);  // the last result
    EXPECT_EQ(f.Count(), 2u);
    EXPECT_EQ(f.GetInvocationList().size(), 2u);

    Action<int> empty;
    EXPECT_THROW(empty(1), System::NullReferenceException);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_EQ(empty + empty, nullptr);
    EXPECT_EQ(Action<>::Named([] {}, "Factory").MethodName(), "Factory");
}

// An object of the object model: entries bound to it know when it is gone.
struct Tracked : System::Object {
    Tracked(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    void Hit(int v) { log->push_back(name + std::to_string(v)); }
    int Value(int v) {
        log->push_back(name);
        return v + static_cast<int>(name.size());
    }
};

// C# keeps an object alive while a delegate holds it; here a bound entry does not own
// its target, so one whose object died is skipped, also in an invocation that began
// before the object died (a fellow entry destroys it).
TEST(Delegate, AnEntryBoundToADestroyedObjectIsNeverCalled) {
    std::vector<std::string> log;
    auto a = std::make_shared<Tracked>(&log, "a");
    auto b = std::make_shared<Tracked>(&log, "b");
    Action<int> chain = Action<int>::Bind(a, &Tracked::Hit) + Action<int>([&](int) { b.reset(); }) +
                        Action<int>::Bind(b, &Tracked::Hit) + Action<int>::Bind(a, &Tracked::Hit);
    chain(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a1"}));
    log.clear();
    chain(2);  // b's entry stays listed, and stays silent
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "a2"}));
    EXPECT_EQ(chain.Count(), 4u);

    // A single entry, an object that was never owned by a shared_ptr, and a copy made
    // while it lived.
    log.clear();
    Action<int> single;
    {
        Tracked local(&log, "local");
        single = Action<int>::Bind(&local, &Tracked::Hit);
        single(3);
    }
    single(4);
    EXPECT_EQ(log, std::vector<std::string>{"local3"});

    // A result comes from the last entry whose object lives; with none, there is
    // nothing to call, as with an empty delegate.
    log.clear();
    auto c = std::make_shared<Tracked>(&log, "cc");
    auto d = std::make_shared<Tracked>(&log, "ddd");
    Func<int, int> values = Func<int, int>::Bind(c, &Tracked::Value) + Func<int, int>::Bind(d, &Tracked::Value);
    EXPECT_EQ(values(10), 13);
    d.reset();
    EXPECT_EQ(values(10), 12);
    c.reset();
    EXPECT_THROW(values(10), System::NullReferenceException);
    EXPECT_EQ(log, (std::vector<std::string>{"cc", "ddd", "cc"}));
}

// A dead entry is not equal to one bound to a new object at the same address, so
// removing the new object's entry never takes the dead one instead.
TEST(Delegate, AnEntryOfADeadObjectNeverMatchesANewObjectAtItsAddress) {
    std::vector<std::string> log;
    alignas(Tracked) unsigned char storage[sizeof(Tracked)];
    auto* a = new (storage) Tracked(&log, "a");
    const Action<int> dead = Action<int>::Bind(a, &Tracked::Hit);
    a->~Tracked();
    auto* b = new (storage) Tracked(&log, "b");
    const Action<int> live = Action<int>::Bind(b, &Tracked::Hit);
    EXPECT_FALSE(dead == live);
    EXPECT_EQ(live, Action<int>::Bind(b, &Tracked::Hit));
    Action<int> chain = live + dead;
    chain -= live;
    chain(1);
    EXPECT_TRUE(log.empty()) << "the live entry was the one removed";
    EXPECT_EQ(chain.Count(), 1u);
    b->~Tracked();
}

// A raiser passes its own member; an entry that destroys the raiser must not leave
// itself or the entries after it reading the freed member.
struct Raiser : System::Object {
    std::string name = std::string(64, 'n');
    Action<std::string> OnName;
    void Raise() { OnName(name); }
};

TEST(Delegate, AnArgumentOwnedByTheRaiserOutlivesItsDestruction) {
    const std::string expected(64, 'n');
    auto raiser = std::make_shared<Raiser>();
    std::string seen;
    raiser->OnName += Action<std::string>([&](const std::string&) { raiser.reset(); });
    raiser->OnName += Action<std::string>([&](const std::string& s) { seen = s; });
    raiser->Raise();
    EXPECT_EQ(seen, expected) << "an entry after the one that destroyed the raiser";

    seen.clear();
    raiser = std::make_shared<Raiser>();
    raiser->OnName = Action<std::string>([&](const std::string& s) {
        raiser.reset();
        seen = s;
    });
    raiser->Raise();
    EXPECT_EQ(seen, expected) << "the one entry itself, after destroying the raiser";
}

// C#'s rule stays: removing a live handler while an invocation runs does not stop that
// invocation from calling it.
TEST(Delegate, AHandlerRemovedDuringAnInvocationIsStillCalledByIt) {
    std::vector<std::string> log;
    auto target = std::make_shared<Tracked>(&log, "t");
    Action<int> event;
    const Action<int> handler = Action<int>::Bind(target, &Tracked::Hit);
    event += Action<int>([&](int) { event -= handler; });
    event += handler;
    Action<int> raised = event;  // the raiser's copy
    raised(1);
    EXPECT_EQ(log, std::vector<std::string>{"t1"});
    EXPECT_EQ(event.Count(), 1u);
}

}  // namespace
