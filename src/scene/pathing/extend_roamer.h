#pragma once
// The path-following character: a grid agent that faces its horizontal direction of
// motion (x scale), returns to its base speed on arrival and reports it, can speed up
// to arrive some seconds earlier, and can fast-forward its movement within one frame.

#include <cstdint>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/core/enumerator.h"
#include "platform/pathing/grid_agent.h"

class ExtendRoamer : public Norq::Platform::Pathing::GridAgent {
    NORQ_OBJECT(ExtendRoamer)
public:
    // Most fast-forward passes one frame runs (an infinite time runs until arrival).
    static constexpr int32_t kMaxSimulationPasses = 100000;

    ExtendRoamer();
    ~ExtendRoamer() override;

    System::Action<> onTargetReached;
    // The x scale while moving toward +x; its negation otherwise.
    int32_t DefaultOrientation = 1;

    // Sets the base and the maximum speed.
    void SetSpeed(int32_t value);
    // Back to the base speed, then (in later frames) a speed that saves `time` seconds.
    void SpeedUpMove(float time);
    // Fast-forwards `time` seconds of movement in the next frame but one.
    void Simulation(float time);

    float BaseSpeed() const { return _baseSpeed; }
    MarletEngine::Vector3 LastPosition() const { return _lastPosition; }

    void FinalizeMovement(MarletEngine::Vector3 nextPosition, MarletEngine::Quaternion nextRotation) override;

protected:
    void Awake() override;
    void OnTargetReached() override;

private:
    static System::Collections::Iterator SpeedUpRoutine(std::weak_ptr<ExtendRoamer> agent, float time);
    static System::Collections::Iterator SimulationRoutine(std::weak_ptr<ExtendRoamer> agent, float time);
    void RunSimulation(float time);

    float _baseSpeed = 0;
    MarletEngine::Vector3 _lastPosition;
};
