/*
 * Checks the object pool and the manager that keeps pools by class and key: which object comes
 * back, in what order hooks and callbacks run, and how the counts move. Objects either carry their
 * own fetch, recycle and dispose hooks or are plain and rely on callbacks given to the pool. The
 * expected counts follow one rule: active is the number the pool produced minus the number idle in
 * it. The last test has hooks destroy the pool in the middle of its own operation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "toolbox/pool/object_pool.h"
#include "toolbox/pool/object_pool_manger.h"

namespace Norq::Tests {

using Game::ObjectPool;
using Game::ObjectPoolManger;

// A pooled object with its own hooks, logging each call.
class Pooled : public Game::IPoolObjectDispose {
    NORQ_OBJECT(Pooled)
public:
    // The log belongs to the test and is not owned here, so it must be declared before the pool
    // and outlive every object that may still be disposed.
    Pooled(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    bool IsActivation() const override { return active_; }
    void SetIsActivation(bool value) override { active_ = value; }
    void OnFetch() override { log_->push_back(name_ + ".Fetch"); }
    void OnRecycle() override { log_->push_back(name_ + ".Recycle"); }
    void OnDispose() override { log_->push_back(name_ + ".Dispose"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
    // Starts as in use, so an object made outside a pool can be pushed straight away. A push turns
    // it off.
    bool active_ = true;
};

// Has no hooks of its own, so a pool can report on it only through its callbacks. The value tells
// instances apart.
class Plain : public virtual System::Object {
    NORQ_OBJECT(Plain)
public:
    explicit Plain(int v = 0) : value(v) {}
    int value;
};

// A pooled object whose hooks run a given function (one that ends the pool).
class Hooked : public Game::IPoolObjectDispose {
    NORQ_OBJECT(Hooked)
public:
    // Keeps a pointer, not a copy: the function must outlive the object. The test can thus create
    // the function first and let it refer to a pool that is made later.
    explicit Hooked(const std::function<void(const std::string&)>* hook) : hook_(hook) {}
    std::string Name() const override { return "hooked"; }
    bool IsActivation() const override { return active_; }
    void SetIsActivation(bool value) override { active_ = value; }
    void OnFetch() override { (*hook_)("fetch"); }
    void OnRecycle() override { (*hook_)("recycle"); }
    void OnDispose() override { (*hook_)("dispose"); }

private:
    const std::function<void(const std::string&)>* hook_;
    bool active_ = true;
};

NORQ_TYPE(Norq::Tests::Pooled) { b.Interfaces<Game::IPoolObjectDispose>(); }
NORQ_TYPE(Norq::Tests::Hooked) { b.Interfaces<Game::IPoolObjectDispose>(); }
NORQ_TYPE(Norq::Tests::Plain) {}

namespace {

// Groups the three counts so that one comparison covers them and a failure shows all of them at
// once.
struct Counts {
    int32_t all, active, inactive;
    bool operator==(const Counts&) const = default;
};
Counts CountsOf(const Game::IObjectPool& pool) {
    return {pool.CountAllLength(), pool.CountActiveLength(), pool.CountInactiveLength()};
}
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Counts.
void PrintTo(const Counts& c, std::ostream* os) { *os << "{" << c.all << ", " << c.active << ", " << c.inactive << "}"; }

TEST(ObjectPoolManger, FirstPopIsEmptyAndFirstPushMakesThePool) {
    ObjectPoolManger manager;
    EXPECT_EQ(manager.PopObject<Plain>(), nullptr);
    EXPECT_EQ(manager.GetLength<Plain>(), 0);  // popping made no pool

    auto obj = std::make_shared<Plain>(7);
    manager.PushObject(obj);
    // GetLength counts the pools of a class, not the objects in them; the push without a key has
    // created one.
    ASSERT_EQ(manager.GetLength<Plain>(), 1);
    ASSERT_TRUE(manager.IsContainsThePool<Plain>(System::Box("")));
    EXPECT_FALSE(manager.IsContainsThePool<Plain>(System::Box("other")));

    EXPECT_EQ(manager.PopObject<Plain>(), obj);
    EXPECT_EQ(manager.PopObject<Plain>(), nullptr);  // empty pool, no create function
    manager.PushObject(obj);
    manager.PushObject(std::make_shared<Plain>(8));
    // Objects pushed from outside count as idle, never as produced.
    auto pool = std::make_shared<ObjectPool<Plain>>(nullptr, 25, 1000);
    pool->Push(std::make_shared<Plain>());
    // Nothing was produced and one object is idle, so active is 0 - 1 = -1. A negative value is
    // expected here.
    EXPECT_EQ(CountsOf(*pool), (Counts{0, -1, 1}));
}

TEST(ObjectPoolManger, KeysAreComparedByValue) {
    ObjectPoolManger manager;
    auto a = std::make_shared<Plain>(1), b = std::make_shared<Plain>(2);
    manager.PushObject(a, System::Box("music"));
    manager.PushObject(b, System::Box(7));
    EXPECT_EQ(manager.PopObject<Plain>(), nullptr);  // nothing under "no key"
    EXPECT_EQ(manager.PopObject<Plain>(System::Box("sound")), nullptr);
    // The two pushes made two pools, and the two failed pops in between added none.
    EXPECT_EQ(manager.GetLength<Plain>(), 2);
    EXPECT_EQ(manager.PopObject<Plain>(System::Box("music")), a);  // another box, equal text
    EXPECT_EQ(manager.PopObject<Plain>(System::Box(7)), b);
    // Key 7 exists for Plain only. The class is part of the lookup, so equal keys of different
    // classes do not meet.
    EXPECT_EQ(manager.PopObject<Pooled>(System::Box(7)), nullptr);
}

TEST(ObjectPoolManger, SetPoolKeepsTheFirstPoolOfAKey) {
    ObjectPoolManger manager;
    auto first = ObjectPoolManger::CreatePool<Plain>([] { return std::make_shared<Plain>(1); }, 4, 10);
    auto second = ObjectPoolManger::CreatePool<Plain>([] { return std::make_shared<Plain>(2); }, 4, 10);
    EXPECT_EQ(manager.GetLength<Plain>(), 0);  // CreatePool registers nothing
    manager.SetPool(first, System::Box("k"));
    // The second registration under a key is ignored without an error; the value 1 popped below
    // shows that the first pool stayed.
    manager.SetPool(second, System::Box("k"));
    EXPECT_EQ(manager.GetLength<Plain>(), 1);
    EXPECT_EQ(manager.PopObject<Plain>(System::Box("k"))->value, 1);
    // The count moved on the test's own pointer, so the manager uses the very pool it was given.
    EXPECT_EQ(first->CountAllLength(), 1);

    EXPECT_THROW(manager.SetPool(first, nullptr), System::ArgumentNullException);
    EXPECT_THROW(manager.IsContainsThePool<Plain>(nullptr), System::ArgumentNullException);
}

TEST(ObjectPoolManger, DisposeClearsEveryPoolOfTheClassInKeyOrder) {
    std::vector<std::string> log;
    ObjectPoolManger manager;
    // The keys are deliberately not in alphabetical order: the disposals expected below follow the
    // order in which the keys were first used.
    for (const char* key : {"b", "a", "c"}) {
        auto obj = std::make_shared<Pooled>(&log, key);
        manager.PushObject(obj, System::Box(key));
    }
    manager.PushObject(std::make_shared<Plain>());
    // Each push logged a Recycle; clearing leaves only what Dispose causes.
    log.clear();
    manager.Dispose<Pooled>();
    EXPECT_EQ(log, (std::vector<std::string>{"b.Dispose", "a.Dispose", "c.Dispose"}));
    EXPECT_EQ(manager.GetLength<Pooled>(), 0);
    EXPECT_EQ(manager.GetLength<Plain>(), 1);
    manager.Dispose<Pooled>();  // no pools left: nothing happens

    // Disposing does not close the class: the next push simply makes a new pool.
    manager.PushObject(std::make_shared<Pooled>(&log, "new"));
    EXPECT_EQ(manager.GetLength<Pooled>(), 1);
}

TEST(ObjectPool, HooksOfSelfPoolingObjects) {
    std::vector<std::string> log;
    int made = 0;
    ObjectPool<Pooled> pool([&] { return std::make_shared<Pooled>(&log, "p" + std::to_string(made++)); }, 4, 10);
    auto p0 = pool.Pop();
    // The fetch hook runs for a newly made object as well, not only for a reused one.
    EXPECT_EQ(log, (std::vector<std::string>{"p0.Fetch"}));
    EXPECT_TRUE(p0->IsActivation());
    pool.Push(p0);
    EXPECT_FALSE(p0->IsActivation());
    // Caught by hand instead of with EXPECT_THROW because the message, including the type name in
    // it, is checked too.
    try {
        pool.Push(p0);
        FAIL() << "second push of an idle object";
    } catch (const System::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(),
                     "Trying to release an object that has already been released to the pool. , object name "
                     "Norq.Tests.Pooled");
    }
    EXPECT_EQ(CountsOf(pool), (Counts{1, 0, 1}));
    EXPECT_EQ(pool.Pop(), p0);  // reused, not made again
    // Recycle appears once although Push was called twice, so the refused push failed before
    // running any hook.
    EXPECT_EQ(log, (std::vector<std::string>{"p0.Fetch", "p0.Recycle", "p0.Fetch"}));
    EXPECT_EQ(made, 1);

    auto p1 = pool.Pop(), p2 = pool.Pop();
    pool.Push(p0);
    pool.Push(p1);
    pool.Push(p2);
    log.clear();
    pool.Clear();
    // Idle objects are disposed from the last one pushed back to the first.
    EXPECT_EQ(log, (std::vector<std::string>{"p2.Dispose", "p1.Dispose", "p0.Dispose"}));
    // Clear empties the idle store but leaves the produced count alone. All three therefore count
    // as active, 3 - 0, although they were disposed.
    EXPECT_EQ(CountsOf(pool), (Counts{3, 3, 0}));
}

TEST(ObjectPool, CallbacksOfPlainObjects) {
    std::vector<std::string> log;
    auto note = [&](const char* what) {
        // Writes -1 for an empty pointer, so a callback run without an object is visible in the
        // log as "pop-1".
        return System::Action<std::shared_ptr<Plain>>(
            [&log, what](const std::shared_ptr<Plain>& p) { log.push_back(what + std::to_string(p ? p->value : -1)); });
    };
    ObjectPool<Plain> pool(nullptr, note("pop"), note("push"), note("destroy"), 2, 1);
    EXPECT_EQ(pool.Pop(), nullptr);  // no create function: the callback sees the empty value
    auto a = std::make_shared<Plain>(1), b = std::make_shared<Plain>(2);
    pool.Push(a);
    // The push callback still runs for the repeat, hence "push1" twice in the log, but the object
    // is stored once and destroyed once. Objects with their own hooks get an exception in this
    // case.
    pool.Push(a);  // already idle: silently ignored
    pool.Push(b);  // over the limit of one idle object
    pool.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"pop-1", "push1", "push1", "push2", "destroy2", "destroy1"}));

    // A pool of a base class hands out its objects as the asked class, or empty.
    EXPECT_THROW(pool.PushObject(std::make_shared<Pooled>(&log, "x")), System::InvalidCastException);
    // Puts an object back so that the empty result below comes from the class not matching, not
    // from an empty pool.
    pool.Push(a);
    EXPECT_EQ(pool.Pop<Game::IPoolObjectDispose>(), nullptr);
}

// The limit bounds the idle objects. Bounded by the produced count, a pool that once
// had more objects out than its limit would discard every push from then on.
TEST(ObjectPool, LimitBoundsIdleObjectsNotTheProducedCount) {
    std::vector<std::string> log;
    int made = 0;
    ObjectPool<Pooled> pool([&] { return std::make_shared<Pooled>(&log, "p" + std::to_string(made++)); }, 4, 2);
    auto p0 = pool.Pop(), p1 = pool.Pop(), p2 = pool.Pop();
    log.clear();
    pool.Push(p0);
    pool.Push(p1);
    pool.Push(p2);
    // The third push finds two idle objects, the limit. The object is still recycled first and
    // only then disposed.
    EXPECT_EQ(log, (std::vector<std::string>{"p0.Recycle", "p1.Recycle", "p2.Recycle", "p2.Dispose"}));
    // The discarded p2 stays in the produced count, so it goes on counting as active: 3 - 2 = 1.
    EXPECT_EQ(CountsOf(pool), (Counts{3, 1, 2}));

    // Each round takes both idle objects out and returns them, so nothing new is needed. With the
    // limit compared to the produced count, 3 against 2, both pushes would be discarded and the
    // next round would have to make new objects.
    for (int round = 0; round < 3; ++round) {
        auto x = pool.Pop(), y = pool.Pop();
        pool.Push(x);
        pool.Push(y);
    }
    EXPECT_EQ(made, 3);  // still pooling
    EXPECT_EQ(CountsOf(pool), (Counts{3, 1, 2}));
}

// A hook may end the pool it runs in (its owner disposes the pools of the class): the
// pool's operation stops there and reads nothing of the freed pool.
TEST(ObjectPool, HookThatDestroysThePoolEndsTheOperation) {
    // Runs the scenario once per stage, so the pool is destroyed from inside each kind of call it
    // makes.
    for (const std::string ender : {"create", "fetch", "recycle", "dispose"}) {
        SCOPED_TRACE(ender);
        std::unique_ptr<ObjectPool<Hooked>> pool;
        std::function<void(const std::string&)> hook = [&](const std::string& what) {
            // Frees the pool while one of its own methods is still on the call stack. From here on
            // that method may use only local values.
            if (what == ender) pool.reset();
        };
        pool = std::make_unique<ObjectPool<Hooked>>(
            Game::ObjectPool<Hooked>::CreateFunc([&] {
                // Made before the hook runs, so there is still an object to return when the hook
                // has freed the pool.
                auto made = std::make_shared<Hooked>(&hook);
                hook("create");
                return made;
            }),
            4, ender == "dispose" ? 0 : 10);
        // For "create" and "fetch" the pool is gone before Pop returns, but the caller must still
        // get its object.
        auto obj = pool->Pop();
        ASSERT_NE(obj, nullptr);
        if (pool) pool->Push(obj);  // recycles, or (limit 0) disposes
        if (pool) pool->Pop();
        // Every stage has fired by now: create and fetch in the first Pop, recycle and dispose in
        // Push. The second Pop is reached only if the pool wrongly survived.
        EXPECT_EQ(pool, nullptr);
    }

    // Through the manager: a recycle hook that disposes the class's pools.
    ObjectPoolManger manager;
    std::function<void(const std::string&)> disposeAll = [&](const std::string& what) {
        if (what == "recycle") manager.Dispose<Hooked>();
    };
    auto obj = std::make_shared<Hooked>(&disposeAll);
    // The push makes a pool, whose recycle hook then has the manager drop it. The length of 0
    // below shows that the rest of the push does not bring the pool back.
    manager.PushObject(obj);
    EXPECT_EQ(manager.GetLength<Hooked>(), 0);
    EXPECT_FALSE(obj->IsActivation());
}

}  // namespace
}  // namespace Norq::Tests
