/*
 * Turns a grid search into waypoints and walks the agent along them. Update searches if a new
 * destination is pending, computes a step with MovementUpdate, applies it with FinalizeMovement
 * and then checks for arrival. MovementUpdate only records how far along the waypoints its result
 * lies; FinalizeMovement takes that progress on when the very same position is applied.
 * Overridable calls may destroy the agent, so Update tests Gone after them before it touches the
 * agent again.
 */
#include "platform/pathing/grid_agent.h"

#include <bit>
#include <cmath>
#include <limits>

#include "platform/core/type_builder.h"
#include "platform/engine/field_table.h"
#include "platform/engine/time.h"

namespace Norq::Platform::Pathing {

using MarletEngine::Quaternion;
using MarletEngine::Vector3;

namespace {
// Closer than this to the end counts as arrived (a last step this short may be skipped
// by an apply step that ignores tiny moves).
constexpr float kEndReachedDistance = 1e-4f;

// Compares bits, not values: a NaN matches itself, while 0 and -0 differ.
bool SameBits(Vector3 a, Vector3 b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}
}  // namespace

GridAgent::GridAgent() = default;
GridAgent::~GridAgent() = default;

void GridAgent::SetDestination(Vector3 v) {
    destination_ = v;
    destinationSet_ = true;
    searchPending_ = true;
    arrivalReported_ = false;
}

void GridAgent::SearchPath() {
    // Cleared before anything can fail, so a destination without a path is not searched again each
    // frame. The old path goes too, and an early return leaves the agent with none.
    searchPending_ = false;
    hasPath_ = false;
    stepValid_ = false;
    waypoints_.clear();
    lengthAfter_.clear();
    next_ = 0;
    if (!grid || !destinationSet_) return;
    const Vector3 from = GetTransform()->Position();
    int32_t sx, sy, gx, gy;
    if (!grid->CellOf(from, sx, sy) || !grid->CellOf(destination_, gx, gy)) return;
    if (!grid->FindPath(sx, sy, gx, gy, cells_)) return;
    // From the agent's own place through the centres of the cells after its own, to
    // the destination itself; at the agent's height.
    for (size_t i = 1; i + 1 < cells_.size(); ++i) {
        Vector3 c = grid->CellCentre(cells_[i] % grid->Width(), cells_[i] / grid->Width());
        c.z = from.z;
        waypoints_.push_back(c);
    }
    // Added even when start and goal share a cell and the loop adds nothing, so a found path has
    // at least one waypoint and the `size() - 1` below cannot wrap.
    waypoints_.push_back({destination_.x, destination_.y, from.z});
    lengthAfter_.assign(waypoints_.size(), 0.0f);
    // Summed from the end backwards: three waypoints with gaps of 1 and 1.5 give 2.5, 1.5 and 0.
    // RemainingDistance then needs only one distance and one lookup.
    for (size_t i = waypoints_.size() - 1; i-- > 0;)
        lengthAfter_[i] = lengthAfter_[i + 1] + Vector3::Distance(waypoints_[i], waypoints_[i + 1]);
    hasPath_ = true;
    // A path that leads somewhere: the agent is no longer where it arrived.
    if (RemainingDistance() > kEndReachedDistance) arrivalReported_ = false;
}

float GridAgent::RemainingDistance() const {
    if (!hasPath_) return std::numeric_limits<float>::infinity();
    if (next_ >= waypoints_.size()) return 0.0f;
    return Vector3::Distance(GetTransform()->Position(), waypoints_[next_]) + lengthAfter_[next_];
}

bool GridAgent::ReachedEndOfPath() const { return hasPath_ && RemainingDistance() <= kEndReachedDistance; }

void GridAgent::MovementUpdate(float deltaTime, Vector3& nextPosition, Quaternion& nextRotation) {
    auto transform = GetTransform();
    Vector3 at = transform->Position();
    nextRotation = transform->Rotation();
    size_t next = next_;
    float budget = maxSpeed * deltaTime;
    // A zero, negative, NaN or infinite budget leaves the position where it is.
    if (hasPath_ && budget > 0 && std::isfinite(budget)) {
        while (next < waypoints_.size()) {
            const Vector3 to = waypoints_[next];
            const float length = Vector3::Distance(at, to);
            // Budget left at a waypoint carries into the next stretch. At speed 2 over 0.5 s the
            // budget is 1: a waypoint 0.4 away leaves 0.6, which covers 60% of a following stretch
            // of length 1.
            if (length <= budget) {
                budget -= length;
                at = to;
                ++next;
                continue;
            }
            // Reached only when the length exceeds a budget of zero or more, so the division is
            // never by zero.
            at = at + (to - at) * (budget / length);
            break;
        }
    }
    nextPosition = at;
    stepPosition_ = at;
    stepNext_ = next;
    stepValid_ = true;
}

void GridAgent::FinalizeMovement(Vector3 nextPosition, Quaternion nextRotation) {
    auto transform = GetTransform();
    transform->SetPosition(nextPosition);
    transform->SetRotation(nextRotation);
    // If an override passes on another point, `next_` stays and the agent still heads for the same
    // waypoint. The record serves one apply step only.
    if (stepValid_ && SameBits(nextPosition, stepPosition_)) next_ = stepNext_;
    stepValid_ = false;
}

void GridAgent::CheckArrival() {
    if (Gone()) return;
    if (arrivalReported_ || !ReachedEndOfPath()) return;
    // Set before the call, so that a handler choosing a new destination clears the flag for good
    // and that arrival is reported as well.
    arrivalReported_ = true;
    OnTargetReached();
}

void GridAgent::Update() {
    // The search and the apply step may be overridden and may destroy the agent.
    if (searchPending_) {
        SearchPath();
        if (Gone()) return;
    }
    // A pending search has already run by now, so a halted agent still gets its path and remaining
    // distance.
    if (!canMove) return;
    Vector3 position;
    Quaternion rotation;
    MovementUpdate(MarletEngine::Time::DeltaTime(), position, rotation);
    FinalizeMovement(position, rotation);
    if (Gone()) return;
    CheckArrival();
}

bool GridAgent::Gone() const { return IsDestroyed() || !GetSceneObject(); }

}  // namespace Norq::Platform::Pathing

NORQ_TYPE(Norq::Platform::Pathing::GridAgent) { b.Base<MarletEngine::ScriptComponent>(); }
NORQ_FIELDS(Norq::Platform::Pathing::GridAgent) {
    using A = Norq::Platform::Pathing::GridAgent;
    f.Field("maxSpeed", &A::maxSpeed).Field("canMove", &A::canMove);
}
