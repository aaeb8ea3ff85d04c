// The secret walls' frame: a wall opens or closes one step a frame, waits
// its delay when open or shut as its flags ask, sounds when it starts to
// move, and pushes whatever stands in it while it moves.

#include "server/motion/motion_rules.h"
#include "server/motion/wall_grid.h"
#include "server/world/world.h"

#include "qor/things/thing_db.h"

#include <string_view>

namespace qor::server {

namespace {

constexpr std::uint8_t movesMask = secret_flag::MovesAlone | secret_flag::TimerOpens;

} // namespace

std::string_view secretWallSound(const World& w, const WallCell& c, bool opening) {
    if (w.thingDb && c.material < w.thingDb->walls.size()) {
        const auto& kind = w.thingDb->walls[c.material];
        const std::string& named = opening ? kind.openSound : kind.closeSound;
        if (!named.empty())
            return named;
    }
    return opening ? "SecretWallOpen" : "SecretWallClose";
}

void World::noteChangedWall(std::int32_t cx, std::int32_t cy, WallCell& cell) {
    if (cell.changeNoted)
        return;
    cell.changeNoted = 1;
    changedWalls.emplace_back(cx, cy);
}

void World::updateSecretWalls() {
    for (std::uint64_t packed : secretWallCells) {
        const auto cx = static_cast<std::int32_t>(packed & 0xFFFFFFFF);
        const auto cy = static_cast<std::int32_t>(packed >> 32);
        WallCell* c = wallCell(cx, cy);
        if (!c)
            continue;
        const float soundX = static_cast<float>(cx) * wallCellSize + 11;
        const float soundY = static_cast<float>(cy) * wallCellSize + 11;
        const std::uint8_t state = c->state;
        // Every change of a wall's state passes through its moving ones,
        // whoever set it moving (its timer, a touch, a script).
        if (state == secret_state::Opening || state == secret_state::Closing)
            noteChangedWall(cx, cy, *c);
        switch (state) {
            case secret_state::Shut:
                if ((c->secretFlags & movesMask) == movesMask && --c->timer == 0) {
                    c->state = secret_state::Opening;
                    seams->sound->playSoundAt(*this, secretWallSound(*this, *c, true), soundX, soundY);
                }
                break;
            case secret_state::Opening:
                if (c->openness < secret_state::openStep) {
                    ++c->openness;
                    noteWallChange(cx, cy);
                }
                if (c->openness >= secret_state::openStep) {
                    c->state = secret_state::Open;
                    c->timer = c->wait * 30;
                }
                break;
            case secret_state::Open:
                if ((c->secretFlags & movesMask) == secret_flag::MovesAlone && --c->timer == 0) {
                    c->state = secret_state::Closing;
                    seams->sound->playSoundAt(*this, secretWallSound(*this, *c, false), soundX, soundY);
                }
                break;
            case secret_state::Closing:
                if (c->openness > 0) {
                    --c->openness;
                    noteWallChange(cx, cy);
                }
                if (c->openness == 0) {
                    c->state = secret_state::Shut;
                    c->timer = c->wait * 30;
                }
                break;
            default:
                continue;
        }
        if (state != secret_state::Opening && state != secret_state::Closing)
            continue;
        // A moving wall pushes what stands in it: the objects near it are
        // queued for the contact step (not while another grid query runs).
        const float mx = static_cast<float>(cx) * wallCellSize + 11.5f;
        const float my = static_cast<float>(cy) * wallCellSize + 11.5f;
        const GridBox near{mx - 42.5f, my - 42.5f, mx + 42.5f, my + 42.5f};
        objectGrid.query(near, ObjectGrid::CellList::Box, [&](ServerObject& o) {
            if (!o.destroyed())
                seams->motion->queueContact(*this, o);
            return true;
        });
    }
}

void MotionRules::updateSecretWalls(World& world) {
    world.updateSecretWalls();
}

} // namespace qor::server
