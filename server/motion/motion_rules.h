#pragma once

// The shipped rules behind MotionSeams.

#include "server/world/seams/motion_seams.h"

namespace qor::server {

class MotionRules : public MotionSeams {
public:
    void subStep(Simulation& sim, std::uint32_t phase, std::uint32_t stepsPerFrame) override;
    void doorFrame(Fight& ctx, ServerObject& door) override;
    void settleOrRequest(World& world, ServerObject& object) override;
    void contactStep(Fight& ctx, std::vector<ContactEvent>& events) override;
    bool takesContacts(const ServerObject& object) override;
    void queueContact(World& world, ServerObject& object) override;
    void updateSecretWalls(World& world) override;
    bool traceRay(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1) override;
    bool canSee(World& world, const ServerObject& viewer, const ServerObject& target) override;
    bool boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py) override;
    bool traceRayHit(World& world, std::uint32_t mask, float x0, float y0, float x1, float y1, WallHit& hit) override;
    bool rayWallPoint(World& world, std::uint32_t mask, float x0, float y0, float& x1, float& y1) override;
    void pushAway(World& world, ServerObject& object, float fromX, float fromY, float strength) override;
    void clearPointNear(World& world, std::minstd_rand& rng, float& x, float& y, float radius) override;
    bool tileBit(World& world, float x, float y) override;
};

} // namespace qor::server
