#include "scene/pathing/extend_roamer.h"

#include <bit>
#include <cmath>

#include "platform/core/format.h"
#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/time.h"
#include "toolbox/log/norq_log.h"

using MarletEngine::Alive;
using MarletEngine::Quaternion;
using MarletEngine::Vector3;

namespace {
// 1e-5 squared in single precision: moves shorter than this are not applied.
const float kMoveThreshold = std::bit_cast<float>(0x2EDBE6FEu);

// The routines run on the agent, which holds them: they hold it weakly.
std::shared_ptr<ExtendRoamer> Live(const std::weak_ptr<ExtendRoamer>& agent) {
    auto a = agent.lock();
    return Alive(a) ? a : nullptr;
}
}  // namespace

ExtendRoamer::ExtendRoamer() = default;
ExtendRoamer::~ExtendRoamer() = default;

void ExtendRoamer::Awake() {
    _baseSpeed = MaxSpeed();
    GridAgent::Awake();
}

void ExtendRoamer::SetSpeed(int32_t value) {
    _baseSpeed = static_cast<float>(value);
    SetMaxSpeed(static_cast<float>(value));
}

void ExtendRoamer::FinalizeMovement(Vector3 nextPosition, Quaternion nextRotation) {
    auto transform = GetTransform();
    const float x0 = transform->Position().x;
    const float dx = _lastPosition.x - nextPosition.x;
    const float dy = _lastPosition.y - nextPosition.y;
    const float dz = _lastPosition.z - nextPosition.z;
    if ((dx * dx + dy * dy) + dz * dz < kMoveThreshold) return;
    const float s = nextPosition.x - x0 > 0 ? static_cast<float>(DefaultOrientation)
                                            : -static_cast<float>(DefaultOrientation);
    transform->SetLocalScale({s, 1, 1});
    GridAgent::FinalizeMovement(nextPosition, nextRotation);
    _lastPosition = nextPosition;
}

void ExtendRoamer::OnTargetReached() {
    SetMaxSpeed(_baseSpeed);
    if (auto callback = onTargetReached) callback();
}

void ExtendRoamer::SpeedUpMove(float time) {
    SetMaxSpeed(_baseSpeed);
    if (time == 0) return;
    if (!Alive(GetSceneObject())) return;
    StartRoutine(SpeedUpRoutine(System::SharedFrom(this), time));
}

void ExtendRoamer::Simulation(float time) { StartRoutine(SimulationRoutine(System::SharedFrom(this), time)); }

System::Collections::Iterator ExtendRoamer::SpeedUpRoutine(std::weak_ptr<ExtendRoamer> agent, float time) {
    co_yield nullptr;
    if (auto a = Live(agent)) a->SearchPath();
    co_yield nullptr;
    auto a = Live(agent);
    if (!a) co_return;
    const float d = a->RemainingDistance();
    if (d == 0 || std::isinf(d) || std::isnan(d)) co_return;
    const float left = d / a->MaxSpeed() - time;
    // No time left to save (also exactly none, or no number): the base speed.
    if (!(left > 0)) {
        a->SetMaxSpeed(a->_baseSpeed);
        co_return;
    }
    a->SetMaxSpeed(d / left);
    Norq::Game::NorqLog::Info(
        "主工程", System::Format(" {0} 初始的错误 ：{1}  time : {2}  当前最大速度 ： {3} , newtime : {4}",
                                a->GetSceneObject()->Name(), a->_baseSpeed, time, a->MaxSpeed(), left));
}

System::Collections::Iterator ExtendRoamer::SimulationRoutine(std::weak_ptr<ExtendRoamer> agent, float time) {
    if (auto a = Live(agent)) a->SearchPath();
    co_yield nullptr;
    if (auto a = Live(agent)) a->RunSimulation(time);
}

void ExtendRoamer::RunSimulation(float time) {
    auto self = System::SharedFrom(this);  // an arrival callback may destroy the agent
    SetCanMove(false);
    const float dt = MarletEngine::Time::DeltaTime();
    // Passes need a positive, finite frame time; an infinite time runs until arrival or
    // no path; every run is capped so the frame ends.
    if (dt > 0 && std::isfinite(dt)) {
        const bool untilArrival = std::isinf(time) && time > 0;
        for (int32_t pass = 0; pass < kMaxSimulationPasses && time >= 0; ++pass) {
            if (untilArrival && (!HasPath() || ReachedEndOfPath())) break;
            Vector3 position;
            Quaternion rotation;
            MovementUpdate(dt, position, rotation);
            FinalizeMovement(position, rotation);
            if (Gone()) return;
            CheckArrival();
            if (Gone()) return;
            if (!untilArrival) time = time - dt;
        }
    }
    SetCanMove(true);
}

NORQ_TYPE(ExtendRoamer) { b.Base<Norq::Platform::Pathing::GridAgent>().Ctor<>(); }
NORQ_FIELDS(ExtendRoamer) { f.Field("DefaultOrientation", &ExtendRoamer::DefaultOrientation); }
