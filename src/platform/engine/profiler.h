#pragma once
// Named profiling samples. This host has no profiler: the samples cost nothing and
// record nothing, so code can keep its markers.

#include <string>
#include <utility>

namespace MarletEngine::Profiling {

class ProfilerMarker {
public:
    class AutoScope {
    public:
        AutoScope() noexcept {}
    };
    explicit ProfilerMarker(std::string name) : name_(std::move(name)) {}
    void Begin() const noexcept {}
    void End() const noexcept {}
    AutoScope Auto() const noexcept { return AutoScope(); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

struct Profiler {
    static void BeginSample(const std::string&) noexcept {}
    static void EndSample() noexcept {}
};

}  // namespace MarletEngine::Profiling
