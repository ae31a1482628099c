#pragma once
// A uniform source that hands out a fixed script of draws (then repeats the last one).

#include <cstddef>
#include <vector>

#include "platform/random/random.h"

namespace Norq::Tests {

class ScriptedRandom : public System::Random {
public:
    explicit ScriptedRandom(std::vector<double> script) : Random(0), script_(std::move(script)) {}
    double NextDouble() override {
        ++drawn;
        return script_[next_ < script_.size() ? next_++ : script_.size() - 1];
    }
    size_t drawn = 0;

private:
    std::vector<double> script_;
    size_t next_ = 0;
};

}  // namespace Norq::Tests
