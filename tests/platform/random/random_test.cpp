/*
 * Checks that seeded random sources repeat, that draws include the lower bound and exclude the
 * upper one, and that inverted ranges are refused.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/exceptions.h"
#include "platform/random/random.h"

using System::Random;

namespace {

std::vector<double> Draw(Random& r, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(r.NextDouble());
    return out;
}

TEST(Random, SeededSourcesRepeatAndUnseededOnesDiffer) {
    Random a(42), b(42), c(43);
    // Kept in a variable, because drawing again from a would continue its sequence.
    const auto fromA = Draw(a, 16);
    EXPECT_EQ(fromA, Draw(b, 16));
    EXPECT_NE(fromA, Draw(c, 16));
    Random d, e;
    EXPECT_NE(Draw(d, 4), Draw(e, 4));
}

TEST(Random, DrawsStayInTheirRanges) {
    Random r(7);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        const double u = r.NextDouble();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
        const int32_t k = r.Next(-3, 4);
        ASSERT_GE(k, -3);
        ASSERT_LT(k, 4);
        ASSERT_LT(r.Next(10), 10);
        ASSERT_GE(r.Next(), 0);
    }
    // The mean of 100000 uniform draws strays by about 0.001, so 0.01 leaves ample room.
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
    // An empty range gives its lower bound instead of an error.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(5, 5), 5);
    // This span is 2^32 - 1, too wide for a signed 32-bit difference.
    EXPECT_GE(r.Next(INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(Random, RejectsInvertedRanges) {
    Random r(1);
    EXPECT_THROW(r.Next(-1), System::ArgumentOutOfRangeException);
    EXPECT_THROW(r.Next(3, 2), System::ArgumentOutOfRangeException);
}

}  // namespace
