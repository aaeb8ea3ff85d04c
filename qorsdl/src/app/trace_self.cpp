#include "qorsdl/src/app/trace_self.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/smoothing/interpolator.h"

#include "client/world.h"

#include <fmt/format.h>

namespace qorsdl {

std::optional<std::string> traceSelfLine(std::uint64_t ticks, std::array<float, 2> camera,
                                         const qor::client::World& world, const Interpolator* smoothing) {
    if (world.localId == 0)
        return std::nullopt;
    const qor::client::Drawable* self = world.find(world.localId);
    if (!self)
        return std::nullopt;
    float drawnX = static_cast<float>(self->x), drawnY = static_cast<float>(self->y);
    if (smoothing) {
        const Interpolator::Position at = smoothing->position(self->id, *self);
        drawnX = at.x;
        drawnY = at.y;
    }
    const int frame = self->frameKnown ? static_cast<int>(self->frame) : -1;
    const std::uint32_t seen = self->lastUpdateFrame != 0 ? self->lastUpdateFrame : static_cast<std::uint32_t>(-1);
    return fmt::format(
        "trace-self {} cam {:.2f} {:.2f} pos {} {} drawn {:.2f} {:.2f} anim {} state {} frame {} seen {}", ticks,
        camera[0], camera[1], self->x, self->y, drawnX, drawnY, static_cast<unsigned>(self->animByte),
        static_cast<unsigned>(self->animState), frame, seen);
}

void traceSelfStep(const LiveGame& game) {
    if (!game.process.options.traceSelf || !game.session ||
        game.session->client.state != qor::client::ClientState::InGame)
        return;
    if (const auto line =
            traceSelfLine(SDL_GetTicks(), game.process.camera, game.session->client.world, game.smoothing.get()))
        logLine(*line);
}

} // namespace qorsdl
