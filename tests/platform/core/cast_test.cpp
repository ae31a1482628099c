/*
 * Compares CastObject with dynamic_cast over class layouts that place the same interfaces at
 * different offsets. Answers are remembered between calls, so the casts are repeated, and one is
 * also made from inside a constructor.
 */
#include <gtest/gtest.h>

#include "platform/core/boxing.h"

namespace {

using System::Object;
using System::ObjectPtr;

struct IA : public virtual Object {};
struct IB : public virtual Object {};
struct Left : public IA {
    int pad[3] = {};
};
struct Both : public IB, public Left {};
// Two interfaces over one shared Object put IB at a different offset than in Both.
struct Wide : public IA, public IB {
    double pad[5] = {};
};

// Casts `this` while it is still a base under construction: that layout differs from a
// complete Mid, so its answer must not be reused for one.
struct Mid : public IB {
    Mid() {
        // The aliasing constructor with an empty owner gives a pointer without a reference count,
        // so its end does not delete the object being built.
        ObjectPtr self(ObjectPtr(), static_cast<Object*>(this));  // owns nothing
        duringConstruction = System::detail::CastObject<IB>(self).get();
    }
    IB* duringConstruction = nullptr;
};
struct Outer : public IA, public Mid {
    long pad[7] = {};
};

TEST(CastObject, AgreesWithDynamicCastForEveryLayout) {
    std::vector<ObjectPtr> objects{std::make_shared<Left>(), std::make_shared<Both>(), std::make_shared<Wide>(),
                                   std::make_shared<Outer>(), std::make_shared<Mid>()};
    for (int round = 0; round < 3; ++round) {  // later rounds read the remembered answers
        for (const ObjectPtr& o : objects) {
            EXPECT_EQ(System::detail::CastObject<IA>(o).get(), dynamic_cast<IA*>(o.get()));
            EXPECT_EQ(System::detail::CastObject<IB>(o).get(), dynamic_cast<IB*>(o.get()));
            EXPECT_EQ(System::detail::CastObject<Left>(o).get(), dynamic_cast<Left*>(o.get()));
        }
    }
    auto outer = std::make_shared<Outer>();
    // The cast made in Mid's constructor must already have found the IB inside this Outer.
    EXPECT_EQ(outer->duringConstruction, static_cast<IB*>(outer.get()));
    auto mid = std::make_shared<Mid>();
    EXPECT_EQ(System::detail::CastObject<IB>(mid).get(), static_cast<IB*>(mid.get()));
}

TEST(CastObject, KeepsOwnershipAndFailsAsDynamicCastDoes) {
    ObjectPtr o = std::make_shared<Left>();
    auto a = System::detail::CastObject<IA>(o);
    // The cast result shares the owner of o, so both report the same count.
    EXPECT_EQ(a.use_count(), o.use_count());
    EXPECT_EQ(System::detail::CastObject<IB>(o), nullptr);
    EXPECT_EQ(System::detail::CastObject<IB>(nullptr), nullptr);
    EXPECT_THROW(System::Unbox<std::shared_ptr<IB>>(o), System::InvalidCastException);
}

}  // namespace
