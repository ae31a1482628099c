/*
 * Checks the easing curves by the properties they share and by a few exact values. One table lists
 * single curves for the checks at the ends; the other groups them as In, Out and InOut, so that
 * each family can be tested for mirror symmetry. The last test covers the fallback for unset and
 * unknown values and the text forms.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tween/ease.h"

using namespace Norq::Platform::Tweening;

namespace {

// Linear and ten families of three. The list is kept by hand, so a new curve goes untested at its
// ends until it is added here.
constexpr Ease kAll[] = {Ease::Linear,    Ease::InSine,     Ease::OutSine,      Ease::InOutSine,  Ease::InQuad,
                         Ease::OutQuad,   Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,   Ease::InOutCubic,
                         Ease::InQuart,   Ease::OutQuart,   Ease::InOutQuart,   Ease::InQuint,    Ease::OutQuint,
                         Ease::InOutQuint, Ease::InExpo,    Ease::OutExpo,      Ease::InOutExpo,  Ease::InCirc,
                         Ease::OutCirc,   Ease::InOutCirc,  Ease::InElastic,    Ease::OutElastic, Ease::InOutElastic,
                         Ease::InBack,    Ease::OutBack,    Ease::InOutBack,    Ease::InBounce,   Ease::OutBounce,
                         Ease::InOutBounce};

// In, Out and InOut of one family.
struct Family {
    Ease in, out, inOut;
    // False for Elastic, Back and Bounce, which turn back on their way; it switches off the check
    // that the In curve never falls.
    bool monotonic;
};
constexpr Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine, true},          {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, true},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, true},       {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, true},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, true},       {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, true},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, true},          {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, false},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack, false},         {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, false},
};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneAndHoldsTheRange) {
    for (Ease e : kAll) {
        SCOPED_TRACE(ToText(e));
        // Compared exactly, without tolerance: a curve like InExpo, 2^(10t - 10), gives about
        // 0.001 at 0 unless the ends are pinned.
        EXPECT_EQ(Evaluate(e, 0.0f), 0.0f);
        EXPECT_EQ(Evaluate(e, 1.0f), 1.0f);
        // Times outside 0 to 1 are held at the nearer end, and NaN counts as the start.
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f);
        EXPECT_EQ(Evaluate(e, 7.0f), 1.0f);
        EXPECT_EQ(Evaluate(e, std::numeric_limits<float>::quiet_NaN()), 0.0f);
        // Continuous at the ends: no jump in the last or first hundredth.
        EXPECT_NEAR(Evaluate(e, 0.001f), 0.0f, 0.05f);
        EXPECT_NEAR(Evaluate(e, 0.999f), 1.0f, 0.05f);
    }
}

TEST(EaseTest, KnownValues) {
    struct Case {
        Ease ease;
        float t, value;
    } cases[] = {
        {Ease::Linear, 0.25f, 0.25f},     {Ease::InQuad, 0.5f, 0.25f},       {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InCubic, 0.5f, 0.125f},     {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutExpo, 0.5f, 0.96875f},  {Ease::InExpo, 0.5f, 0.03125f},    {Ease::InSine, 1.0f / 3, 0.1339746f},
        {Ease::OutCirc, 0.5f, 0.8660254f}, {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InOutCubic, 0.75f, 0.9375f},
    };
    // Worked by hand: InOutQuad at 0.25 is 2 * 0.0625 = 0.125, InSine at a third is 1 - cos(30
    // degrees) = 0.1339746, and InOutCubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375.
    for (const auto& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-6f) << ToText(c.ease) << " " << c.t;
}

TEST(EaseTest, OutMirrorsInAndInOutMeetsInTheMiddle) {
    for (const auto& f : kFamilies) {
        SCOPED_TRACE(ToText(f.in));
        EXPECT_NEAR(Evaluate(f.inOut, 0.5f), 0.5f, 1e-6f);
        float previous = 0.0f;
        for (int i = 1; i < 100; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            // Out is In turned by half a circle: for Quad at 0.25, In(0.75) = 0.5625, so Out is
            // 0.4375.
            EXPECT_NEAR(Evaluate(f.out, t), 1.0f - Evaluate(f.in, 1.0f - t), 2e-6f) << t;
            // InOut is symmetric about its own middle, (0.5, 0.5).
            EXPECT_NEAR(Evaluate(f.inOut, 1.0f - t), 1.0f - Evaluate(f.inOut, t), 2e-6f) << t;
            if (f.monotonic) {
                // Compares with the value one hundredth earlier; equal neighbours are allowed.
                EXPECT_GE(Evaluate(f.in, t), previous) << t;
                previous = Evaluate(f.in, t);
            }
        }
    }
    // The overshooting curves do overshoot.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    // In mirrors Out, so it dips below the start where Out rises above the end.
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f);
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.15f), 1.0f);
}

TEST(EaseTest, UnsetAndUnknownGiveTheDefault) {
    EXPECT_EQ(DefaultEase, Ease::OutQuad);
    for (float t : {0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(Evaluate(Ease::Unset, t), Evaluate(DefaultEase, t));
        // A number that names no curve falls back to the default, and its text below is the number
        // itself.
        EXPECT_EQ(Evaluate(static_cast<Ease>(999), t), Evaluate(DefaultEase, t));
    }
    EXPECT_EQ(ToText(Ease::OutExpo), "OutExpo");
    EXPECT_EQ(ToText(Ease::InOutBounce), "InOutBounce");
    EXPECT_EQ(ToText(static_cast<Ease>(999)), "999");
}

}  // namespace
