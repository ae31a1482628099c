#pragma once
// The grid path-finding agent: a scene component that searches a path over its grid
// to its destination and moves its object along it at its maximum speed.
//
// Each frame while the may-move flag is on, Update runs the movement step (where the
// agent would be after the frame, nothing applied) and then the apply step
// (FinalizeMovement, overridable), then checks for arrival: OnTargetReached is called
// once per arrival, after the apply step of the frame (or fast-forward pass) that
// brought the agent to the path's end: searching again where the agent stands does not
// call it again, while a new destination or a search from elsewhere (the agent moved
// away) lets the next arrival call it. A destination with no path leaves the agent without one:
// remaining distance +infinity, no movement, no arrival.
//
// Movement is on the grid's x-y plane; the agent keeps its z.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/script_component.h"
#include "platform/pathing/grid.h"

namespace Norq::Platform::Pathing {

class GridAgent : public MarletEngine::ScriptComponent {
    NORQ_OBJECT(GridAgent)
public:
    ~GridAgent() override;

    // Set in the scene (or by code); no grid means no path.
    std::shared_ptr<Grid> grid;

    float MaxSpeed() const { return maxSpeed; }
    void SetMaxSpeed(float v) { maxSpeed = v; }
    bool CanMove() const { return canMove; }
    void SetCanMove(bool v) { canMove = v; }

    MarletEngine::Vector3 Destination() const { return destination_; }
    // A new destination is searched for in the next frame update.
    void SetDestination(MarletEngine::Vector3 v);

    // Along the current path from the agent's position; +infinity without a path.
    float RemainingDistance() const;
    bool HasPath() const { return hasPath_; }
    bool ReachedEndOfPath() const;
    // World points still ahead (the last is the destination).
    const std::vector<MarletEngine::Vector3>& Waypoints() const { return waypoints_; }

    // Searches at once from the agent's position to the destination (done within the
    // call, so it is finished by the agent's next frame).
    virtual void SearchPath();

    // Where the agent would be after `deltaTime` along its path at maximum speed, and
    // its rotation (unchanged). Nothing is applied.
    void MovementUpdate(float deltaTime, MarletEngine::Vector3& nextPosition, MarletEngine::Quaternion& nextRotation);
    // Applies a computed position and rotation.
    virtual void FinalizeMovement(MarletEngine::Vector3 nextPosition, MarletEngine::Quaternion nextRotation);

    // Editor fields, also read and written through the properties above.
    float maxSpeed = 1.0f;
    bool canMove = true;

protected:
    GridAgent();

    void Awake() override {}
    void Update() override;
    // Arrival at the end of the current path; nothing here.
    virtual void OnTargetReached() {}
    // Calls OnTargetReached when the path's end is reached and it was not yet called
    // for this destination. Touches nothing of the agent after the call.
    void CheckArrival();
    // Destroyed, or no longer on an object.
    bool Gone() const;

private:
    MarletEngine::Vector3 destination_;
    bool destinationSet_ = false;
    bool searchPending_ = false;
    bool hasPath_ = false;
    bool arrivalReported_ = false;
    std::vector<int32_t> cells_;
    std::vector<MarletEngine::Vector3> waypoints_;
    std::vector<float> lengthAfter_;  // path length from waypoint i to the end
    size_t next_ = 0;                 // the waypoint being walked to
    // What the last movement step computed, taken on when exactly that point is applied.
    MarletEngine::Vector3 stepPosition_;
    size_t stepNext_ = 0;
    bool stepValid_ = false;
};

}  // namespace Norq::Platform::Pathing
