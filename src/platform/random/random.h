#pragma once
// The platform's uniform pseudo-random source (C#'s System.Random). Each instance is
// its own stream: seeded ones repeat their sequence, unseeded ones differ per run.
// The draws are virtual so a caller can hand in a scripted or shared source.

#include <cstdint>

#include "platform/core/object.h"

namespace System {

class Random : public virtual Object {
    NORQ_OBJECT(Random)
public:
    // Seeded from the system's entropy source: sequences differ between runs.
    Random();
    // The same seed gives the same sequence.
    explicit Random(int32_t seed);
    ~Random() override;

    // Uniform in [0, 1).
    virtual double NextDouble();
    // Uniform in [0, 2147483647).
    virtual int32_t Next();
    // Uniform in [0, maxValue); 0 when maxValue is 0. A negative maxValue is an
    // argument-out-of-range error.
    virtual int32_t Next(int32_t maxValue);
    // Uniform in [minValue, maxValue); minValue when they are equal. minValue above
    // maxValue is an argument-out-of-range error.
    virtual int32_t Next(int32_t minValue, int32_t maxValue);

protected:
    // The raw stream: 64 uniform bits per call.
    uint64_t NextBits();

private:
    void Seed(uint64_t seed);
    uint64_t s_[4];
};

}  // namespace System
