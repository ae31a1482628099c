#pragma once
// Normal and Poisson draws over a uniform source.

#include <cstdint>

#include "platform/random/random.h"

namespace Norq::Game {

class Generators {
public:
    // Box-Muller, cosine form: draws u1 then u2. 1 - u keeps the logarithm finite for
    // sources in [0, 1).
    static double NormalGaussian(System::Random& random, double mean, double stddev);
    // Knuth's multiplication method; -1 for a lambda of 0 or less.
    static int32_t PoissonDistribution(double lambda, System::Random& random);
};

}  // namespace Norq::Game
