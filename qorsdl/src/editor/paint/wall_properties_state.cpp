#include "qorsdl/src/editor/paint/wall_properties_state.h"

#include "mapedit/commands/wall_commands.h"
#include "qorsdl/src/editor/paint/wall_settings.h"

#include <map>

namespace qorsdl::editor {

qor::mapedit::Edit wallChangeEdit(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb& things,
                                  const std::set<qor::mapedit::Cell>& cells, const std::string& label,
                                  const std::function<void(qor::mapedit::WallState&)>& change, bool secretOnly) {
    std::map<qor::mapedit::Cell, qor::mapedit::WallState> states;
    for (const qor::mapedit::Cell cell : cells) {
        std::optional<qor::mapedit::WallState> state = doc.wallAt(cell);
        if (!state || (secretOnly && !state->hasSecret))
            continue;
        change(*state);
        states.emplace(cell, *state);
    }
    return qor::mapedit::setWallStates(doc, things, states, label);
}

void makeSecret(qor::mapedit::WallState& state) {
    state.hasSecret = true;
    state.secret = qor::map::SecretWall{};
    state.secret.x = state.wall.x;
    state.secret.y = state.wall.y;
    state.secret.wait = 3;
    state.secret.state = 1;
}

void setSecretState(qor::map::SecretWall& secret, std::uint8_t value) {
    secret.state = value;
    secret.openAmount = value == 3 ? 23 : 0;
    secret.seenBy = value == 3 ? 0xFFFFFFFFu : 0;
}

std::string facingPreview(std::uint8_t facingByte) {
    const int facing = facingByte & 0x7F;
    if (const char* name = facingName(facing))
        return name;
    return std::to_string(facing);
}

std::string wallHeading(const qor::things::ThingDb& things, std::size_t count, int material) {
    if (count > 1)
        return std::to_string(count) + " walls";
    if (material >= 0 && static_cast<std::size_t>(material) < things.walls.size())
        return things.walls[static_cast<std::size_t>(material)].name;
    return "Wall";
}

VariantPreview::Action VariantPreview::step(bool sliderActive, bool deactivated, bool escape, int value) {
    const auto show = [&] {
        previewed = value;
        active = true;
        return Action::Show;
    };
    if (cancelled) {
        if (!sliderActive)
            cancelled = false;
        return Action::None;
    }
    if (escape) {
        if ((sliderActive || deactivated) && active) {
            cancelled = sliderActive;
            active = false;
            return Action::Cancel;
        }
        if ((sliderActive || deactivated) && sliderActive)
            return show();
        active = false;
        return Action::None;
    }
    if (sliderActive) {
        if (active && value == previewed)
            return Action::None;
        return show();
    }
    if (deactivated && active) {
        active = false;
        finalValue = value;
        return Action::Commit;
    }
    active = false;
    return Action::None;
}

void NumberFieldState::begin(std::uint64_t frame, std::int32_t value) {
    const bool recent = frame == lastFrame || frame == lastFrame + 1;
    if (!(recent && editing)) {
        buffer = value;
        editing = false;
    }
    lastFrame = frame;
}

std::optional<std::int32_t> NumberFieldState::end(std::int32_t value, std::int32_t min, std::int32_t max,
                                                  bool deactivatedAfterEdit, bool active) {
    if (buffer != value) {
        if (buffer < min)
            buffer = max < min ? max : min;
        else if (buffer > max)
            buffer = max;
    }
    if (deactivatedAfterEdit) {
        editing = false;
        if (buffer != value)
            return buffer;
        return std::nullopt;
    }
    editing = active;
    return std::nullopt;
}

} // namespace qorsdl::editor
