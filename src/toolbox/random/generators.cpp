/*
 * Both draws take their values from the caller's source and keep no state between calls.
 */
#include "toolbox/random/generators.h"

#include <cmath>
#include <numbers>

namespace Norq::Game {

double Generators::NormalGaussian(System::Random& random, double mean, double stddev) {
    const double u1 = random.NextDouble();
    const double u2 = random.NextDouble();
    const double z = std::sqrt(-2.0 * std::log(1.0 - u1)) * std::cos(2.0 * std::numbers::pi * (1.0 - u2));
    return z * stddev + mean;
}

int32_t Generators::PoissonDistribution(double lambda, System::Random& random) {
    const double l = std::exp(-lambda);
    int32_t k = -1;
    double p = 1.0;
    // With lambda 1 the limit is about 0.368: draws of 0.7 and 0.5 bring p to 0.7, then 0.35, so k
    // ends at 1.
    while (p > l) {
        p *= random.NextDouble();
        ++k;
    }
    return k;
}

}  // namespace Norq::Game
