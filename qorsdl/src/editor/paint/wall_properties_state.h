#pragma once

// What the wall properties panel decides without drawing: the change of
// every selected wall as one edit, the variant slider's live preview, the
// number fields that report only finished edits, and the texts it shows.

#include "mapedit/document/map_document.h"
#include "mapedit/edits/edit.h"

#include "qor/things/thing_db.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace qorsdl::editor {

// One edit of `label` giving every selected cell that holds a wall its
// state changed by `change`; with `secretOnly` walls without the secret
// mark are left alone.
qor::mapedit::Edit wallChangeEdit(const qor::mapedit::MapDocument& doc, const qor::things::ThingDb& things,
                                  const std::set<qor::mapedit::Cell>& cells, const std::string& label,
                                  const std::function<void(qor::mapedit::WallState&)>& change, bool secretOnly = false);

// Secret walls as the panel makes them: a fresh record (own cell, wait 3,
// shut), and a starting state with its opening and seen-by bits.
void makeSecret(qor::mapedit::WallState& state);
void setSecretState(qor::map::SecretWall& secret, std::uint8_t value);

// The facing combo's preview: the facing's name up to 12, else the number.
std::string facingPreview(std::uint8_t facingByte);
// The heading: "N walls", else the material's name ("Wall" past the list).
std::string wallHeading(const qor::things::ThingDb& things, std::size_t count, int material);

// The variant slider's preview over the frames of one drag.
struct VariantPreview {
    enum class Action : std::uint8_t { None, Show, Cancel, Commit };
    int previewed = 0;
    bool active = false;
    int finalValue = 0;
    bool cancelled = false;

    // The slider active, deactivated this frame, Escape pressed this frame,
    // and its value: what the panel is to do.
    Action step(bool sliderActive, bool deactivated, bool escape, int value);
};

// A number field's buffer, kept while the field is drawn frame after frame.
struct NumberFieldState {
    std::int32_t buffer = 0;
    bool editing = false;
    std::uint64_t lastFrame = 0;

    // Before the input is drawn in frame `frame`.
    void begin(std::uint64_t frame, std::int32_t value);
    // After the input: the buffer clamped; the finished value when the input
    // was left after an edit that changed it.
    std::optional<std::int32_t> end(std::int32_t value, std::int32_t min, std::int32_t max, bool deactivatedAfterEdit,
                                    bool active);
};

} // namespace qorsdl::editor
