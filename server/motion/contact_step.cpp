// The host's physics, once per world frame: the objects that asked for
// contacts are pushed apart from each other and from the walls, their
// velocities and positions integrated in five sub-steps of 0.2 frame with
// the wall ray stopping them, doors swung, and each touching pair reported
// once.

#include "server/motion/contact_rules.h"
#include "server/motion/motion_rules.h"
#include "server/world/frame_scratch.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>

namespace qor::server {

using namespace object_flag;
using namespace object_class;

namespace {

constexpr int passes = 5;
constexpr float subStepShare = 0.2f;
constexpr std::int32_t dependencyUnderCursor = 67;
constexpr std::uint32_t heldEnchantments = (1u << 5) | (1u << 25) | (1u << enchant::CHARMING);
constexpr std::int32_t holeFloor = 6;

struct ContactAtoms {
    const HandlerAtom* exitCollide = handlerAtom("ExitCollide");
    const HandlerAtom* undeadKillerCollide = handlerAtom("UndeadKillerCollide");
    const HandlerAtom* periodicSpike = handlerAtom("PeriodicSpike");
    const HandlerAtom* spike = handlerAtom("Spike");
};

const ContactAtoms& contactAtoms() {
    static const ContactAtoms a;
    return a;
}

// The object of an id, DESTROYED ones included.
ServerObject* anyObject(World& w, std::uint32_t id) {
    if (id <= 0xFFFF)
        return id < w.objectIndex.size() ? w.objectIndex[id] : nullptr;
    auto it = w.objects.find(id);
    return it == w.objects.end() ? nullptr : &it->second;
}

float advance(float value, float rate) {
    return static_cast<float>(static_cast<double>(value) +
                              static_cast<double>(rate) * static_cast<double>(subStepShare));
}

void integrate(ContactPass& pass, ServerObject& o, std::size_t index) {
    World& w = pass.world;
    if ((o.flags & NO_UPDATE) || w.contactHeld[index]) {
        o.vx = o.vy = o.forceX = o.forceY = 0;
        return;
    }
    float fx = o.forceX, fy = o.forceY;
    if (!(o.enchantments & heldEnchantments)) {
        fx += o.pushX;
        fy += o.pushY;
    }
    o.vx = advance(o.vx, fx - o.vx * o.damping);
    o.vy = advance(o.vy, fy - o.vy * o.damping);
    const float px = advance(o.newX, o.vx), py = advance(o.newY, o.vy);
    w.contactFrom[index] = {o.newX, o.newY};
    std::uint32_t mode = (o.typeAtom && o.typeAtom->flameMark) ? 0x41u : 0x01u;
    if (o.flags & AIRBORNE)
        mode |= 0x04;
    // A target that is not a finite point never becomes a position. The
    // wall ray is rayClear's, through the motion seam, asked here without
    // the call between.
    if (std::isfinite(px) && std::isfinite(py) && w.seams->motion->traceRay(w, mode, o.newX, o.newY, px, py)) {
        o.newX = px;
        o.newY = py;
    }
    if (!(o.flags & AIRBORNE) && (o.maxHealth != 0 || o.playerData) &&
        w.floorTypeAt(o.newX, o.newY, w.contactFloor[index]) == holeFloor)
        pass.addEvent(o.id, holeContactId, 0, 0);
    if (std::fabs(o.newX - o.x) > 0.01f || std::fabs(o.newY - o.y) > 0.01f) {
        o.resendMask = -1;
        w.moveObject(o, nullptr, o.newX, o.newY);
    }
}

// A door turns by its gathered spin, at most 4 angle steps a sub-step, and
// stops 12 swing steps from shut on either side.
void swingDoor(ServerObject& d) {
    const float spin = d.doorSpin;
    const float scaled = std::trunc(spin * 2 + 0.5f);
    std::int32_t step = 0;
    if (std::fabs(scaled) < 2147483648.0f)
        step = std::min(std::abs(static_cast<std::int32_t>(scaled)), 4);
    std::int32_t angle = d.doorAngle & 0xFF;
    if (spin < -0.01f) {
        if (d.doorCurrentSwing != ((d.doorDirection - 12) & 31)) {
            angle -= step;
            if (angle < 0)
                angle += 256;
        }
    } else if (spin > 0.01f) {
        if (d.doorCurrentSwing != ((d.doorDirection + 12) & 31)) {
            angle += step;
            if (angle > 255)
                angle -= 256;
        }
    }
    d.doorAngle = static_cast<std::uint16_t>(angle);
    d.doorCurrentSwing = static_cast<std::uint8_t>(angle >> 3);
    d.doorSpinPending = 0;
    d.doorSpin = 0;
}

} // namespace

void joinContactStep(World& world, ServerObject& o) {
    world.contactCandidates.push_back(&o);
    world.contactFrom.push_back({o.newX, o.newY});
    world.contactHeld.push_back(o.monsterData && aiHasAction(o, dependencyUnderCursor) ? 1 : 0);
    world.contactFloor.push_back({});
}

bool takesContacts(const ServerObject& o) {
    if ((o.flags & DESTROYED) || o.holderId != 0)
        return false;
    if (!o.updating && !(o.collides && !(o.flags & NO_COLLIDE)))
        return false;
    if (o.contactAlways)
        return true;
    if (o.classes & MISSILE)
        return false;
    if (!(o.classes & IMMOBILE) && !(o.flags & ALLOW_OVERLAP))
        return true;
    if (o.classes & (DOOR | FIRE | ELEVATOR | ELEVATOR_SHAFT))
        return true;
    const ContactAtoms& a = contactAtoms();
    return o.collideAtom == a.exitCollide || o.collideAtom == a.undeadKillerCollide || o.typeAtom == a.periodicSpike ||
           o.typeAtom == a.spike;
}

bool World::queueContact(ServerObject& object) {
    if (object.inContactQueue || object.deleted || !takesContacts(object))
        return false;
    if (object.classes & (OBSTACLE | FIRE))
        obstaclesCurrent = false;
    object.inContactQueue = 1;
    object.contactSeq = ++contactSeq;
    contactQueue.push_back({object.id, object.contactSeq});
    return true;
}

void World::contactStep(std::minstd_rand& random, std::uint32_t atFrame, std::vector<ContactEvent>* events) {
    contactCandidates.clear();
    contactFrom.clear();
    contactHeld.clear();
    contactFloor.clear();
    std::swap(contactQueue, contactQueueTaken);
    contactQueue.clear();
    // Each object joins the step and the queue at most once a frame; the
    // taken queue is the next frame's, so both queues hold room too.
    holdForObjects(contactCandidates, objects.size());
    holdForObjects(contactFrom, objects.size());
    holdForObjects(contactHeld, objects.size());
    holdForObjects(contactFloor, objects.size());
    holdForObjects(contactQueue, objects.size());
    holdForObjects(contactQueueTaken, objects.size());
    for (const ContactRequest& request : contactQueueTaken) {
        ServerObject* o = anyObject(*this, request.id);
        if (!o || !o->inContactQueue || o->contactSeq != request.seq)
            continue;
        if ((o->flags & DESTROYED) || o->deleted || o->holderId != 0) {
            o->inContactQueue = 0;
            continue;
        }
        joinContactStep(*this, *o);
    }

    contactLog.clear();
    contactLog.keeping = events != nullptr;
    if (events)
        for (const ContactEvent& e : *events)
            addContactPair(e.mover, e.other);

    ContactPass pass{*this, contactCandidates, random, atFrame, events != nullptr};
    std::vector<ServerObject*>& c = contactCandidates;
    for (int round = 0; round < passes; ++round) {
        // Objects woken during this stage join it at once.
        for (std::size_t i = 0; i < c.size(); ++i) {
            ServerObject& a = *c[i];
            pass.objectContacts(a);
            pass.wallContacts(a, i);
        }
        // A door's spin is gathered by the contacts above and read only by
        // the swing below, so the integration notes the span of candidates
        // with one pending and the swing passes only that span.
        const std::size_t n = c.size();
        std::size_t firstDoor = n, endDoor = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (c[i]->doorSpinPending) {
                firstDoor = std::min(firstDoor, i);
                endDoor = i + 1;
            }
            integrate(pass, *c[i], i);
        }
        for (std::size_t i = firstDoor; i < endDoor; ++i)
            if (c[i]->doorSpinPending) {
                const std::uint8_t swing = c[i]->doorCurrentSwing;
                swingDoor(*c[i]);
                // A door's swing decides whether its wall cell blocks rays.
                if (c[i]->doorCurrentSwing != swing)
                    noteDoorChange();
            }
    }

    for (ServerObject* o : c) {
        o->inContactQueue = 0;
        if (!(o->classes & DOOR))
            unlinkObject(*o);
    }
    contactQueue.clear();
    contactQueueTaken.clear();
    contactCandidates.clear();
    contactFrom.clear();
    contactHeld.clear();
    contactFloor.clear();

    if (events) {
        const std::size_t before = events->size();
        for (const LoggedContact& l : contactLog.contacts)
            events->push_back({l.a, l.b, l.x, l.y});
        std::rotate(events->begin(), events->begin() + static_cast<std::ptrdiff_t>(before), events->end());
    }
    contactLog.keeping = false;
}

void World::settleOrRequest(ServerObject& o) {
    auto small = [](float v) { return v > -0.01f && v < 0.01f; };
    const bool resting = small(o.pushX) && small(o.pushY) && small(o.vx) && small(o.vy) && small(o.z) && small(o.vz) &&
                         small(o.newX - o.x) && small(o.newY - o.y);
    if (!resting) {
        queueContact(o);
        o.flags &= ~STILL;
        return;
    }
    o.vx = o.vy = o.pushX = o.pushY = 0;
    if (o.z != 0) {
        o.resendMask = -1;
        o.z = 0;
        o.zDirty = o.reportMask(0);
    }
    o.vz = 0;
    o.newX = o.x;
    o.newY = o.y;
    o.flags |= STILL;
}

bool World::pushAwayFrom(ServerObject& o, float fromX, float fromY, float strength) {
    if ((o.flags & (DEAD | NO_COLLIDE | DESTROYED | ALLOW_OVERLAP)) || (o.classes & IMMOBILE))
        return false;
    const float dx = o.x - fromX, dy = o.y - fromY;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy)) + 0.1f;
    const float k = strength * 10 / o.mass;
    o.pushX += dx * k / len;
    o.pushY += dy * k / len;
    if (o.classes & MISSILE)
        return false;
    return queueContact(o);
}

// The seams the objects pass and the rules call.

void MotionRules::contactStep(Fight& ctx, std::vector<ContactEvent>& events) {
    ctx.world.contactStep(ctx.rng, ctx.frame, &events);
}

bool MotionRules::takesContacts(const ServerObject& object) {
    return qor::server::takesContacts(object);
}

void MotionRules::queueContact(World& world, ServerObject& object) {
    world.queueContact(object);
}

void MotionRules::settleOrRequest(World& world, ServerObject& object) {
    world.settleOrRequest(object);
}

void MotionRules::pushAway(World& world, ServerObject& object, float fromX, float fromY, float strength) {
    world.pushAwayFrom(object, fromX, fromY, strength);
}

bool MotionRules::boxCrossesSegment(const ServerObject& box, float cx, float cy, float px, float py) {
    return qor::server::boxCrossesSegment(box, cx, cy, px, py);
}

} // namespace qor::server
