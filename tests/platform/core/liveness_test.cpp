#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/core/liveness.h"

namespace {

// An owner that calls out and then touches itself, unless the call destroyed it. The
// callback lives outside the owner, so deleting the owner does not delete it too.
struct Caller {
    System::Liveness liveness;
    const std::function<void()>* callback = nullptr;
    int after = 0;

    bool Call() {
        System::Liveness::Watch watch(liveness);
        (*callback)();
        if (watch.Destroyed()) return false;
        ++after;
        return true;
    }
};

TEST(Liveness, WatchTellsWhetherTheCallDestroyedItsOwner) {
    const std::function<void()> nothing = [] {};
    Caller kept;
    kept.callback = &nothing;
    EXPECT_TRUE(kept.Call());
    EXPECT_EQ(kept.after, 1);

    auto* dying = new Caller();
    const std::function<void()> destroy = [dying] { delete dying; };
    dying->callback = &destroy;
    EXPECT_FALSE(dying->Call());  // ASan: nothing of the freed caller is read
}

TEST(Liveness, NestedCallsAllSeeTheDestruction) {
    auto* c = new Caller();
    int depth = 0;
    bool innerSaw = false;
    const std::function<void()> nested = [&] {
        if (++depth == 1) {
            innerSaw = !c->Call();
        } else {
            delete c;
        }
    };
    c->callback = &nested;
    EXPECT_FALSE(c->Call());
    EXPECT_TRUE(innerSaw);

    // Nested calls that end normally leave the outer watch working.
    Caller kept;
    depth = 0;
    const std::function<void()> once = [&] {
        if (++depth == 1) kept.Call();
    };
    kept.callback = &once;
    EXPECT_TRUE(kept.Call());
    EXPECT_EQ(kept.after, 2);
}

TEST(Liveness, CopiesAreOwnersOfTheirOwn) {
    Caller original;
    std::unique_ptr<Caller> copy;
    const std::function<void()> makeCopy = [&] { copy = std::make_unique<Caller>(original); };
    const std::function<void()> dropCopy = [&] { copy.reset(); };
    original.callback = &makeCopy;
    EXPECT_TRUE(original.Call());
    original.callback = &dropCopy;
    EXPECT_TRUE(original.Call());  // destroying the copy marks no watch of the original
    EXPECT_EQ(original.after, 2);
}

}  // namespace
