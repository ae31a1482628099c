/*
 * Checks the normal and Poisson generators in two ways: scripted draws pin the exact result and
 * the number of draws consumed, and a seeded System::Random confirms the moments over many
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scripted_random.h"
#include "toolbox/random/generators.h"

using Norq::Game::Generators;
using Norq::Tests::ScriptedRandom;

namespace {

TEST(Generators, NormalGaussianOnAScriptedSource) {
    struct Case {
        double u1, u2, mean, stddev, expected;
    };
    const double r = std::sqrt(-2.0 * std::log(0.5));  // radius for u1 = 0.5
    // Expected values follow mean + stddev * sqrt(-2 ln(1 - u1)) * cos(2 pi (1 - u2)). The row
    // with u1 = 0.75 takes the log of 0.25, which tells 1 - u1 from u1.
    const Case cases[] = {
        {0.0, 0.3, 10.0, 2.0, 10.0},             // u1 = 0: radius 0, the mean itself
        {0.5, 0.0, 10.0, 2.0, 10.0 + 2.0 * r},   // angle 2*pi
        {0.5, 0.5, 10.0, 2.0, 10.0 - 2.0 * r},   // angle pi
        {0.5, 0.75, 0.0, 1.0, 0.0},              // angle pi/2
        {0.75, 0.0, 1.0, 0.5, 1.0 + 0.5 * std::sqrt(-2.0 * std::log(0.25))},
        {0.0, 0.5, 10.0, 2.0, 10.0},             // draws are taken u1 first
    };
    for (const Case& c : cases) {
        ScriptedRandom random({c.u1, c.u2});
        EXPECT_NEAR(Generators::NormalGaussian(random, c.mean, c.stddev), c.expected, 1e-12)
            << c.u1 << " " << c.u2;
        EXPECT_EQ(random.drawn, 2u);
    }
}

TEST(Generators, NormalGaussianHasTheRequestedMoments) {
    System::Random random(5);
    double sum = 0, squares = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = Generators::NormalGaussian(random, 3.0, 0.5);
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        squares += x * x;
    }
    const double mean = sum / n;
    EXPECT_NEAR(mean, 3.0, 0.01);
    // Variance is the mean of the squares minus the squared mean, here about 9.25 - 9 = 0.25,
    // whose root is 0.5.
    EXPECT_NEAR(std::sqrt(squares / n - mean * mean), 0.5, 0.01);
}

TEST(Generators, PoissonCountsDrawsAboveTheThreshold) {
    // e^-1 ~ 0.368: 0.9, 0.45 stay above it, 0.045 falls below.
    ScriptedRandom random({0.9, 0.5, 0.1});
    EXPECT_EQ(Generators::PoissonDistribution(1.0, random), 2);
    EXPECT_EQ(random.drawn, 3u);

    for (double lambda : {0.0, -2.0}) {
        // For lambda 0 and -2 the threshold is 1 or more, so no draw is taken and the result is
        // -1.
        ScriptedRandom none({0.5});
        EXPECT_EQ(Generators::PoissonDistribution(lambda, none), -1);
        EXPECT_EQ(none.drawn, 0u);
    }
}

TEST(Generators, PoissonHasMeanLambda) {
    System::Random random(11);
    double sum = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const int k = Generators::PoissonDistribution(4.0, random);
        ASSERT_GE(k, 0);
        sum += k;
    }
    EXPECT_NEAR(sum / n, 4.0, 0.05);
}

}  // namespace
