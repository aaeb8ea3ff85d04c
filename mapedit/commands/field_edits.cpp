#include "mapedit/commands/field_edits.h"

#include "mapedit/commands/object_records.h"
#include "mapedit/document/thing_types.h"
#include "mapedit/fields/field_options.h"
#include "mapedit/fields/object_fields.h"

#include "qor/core/format_error.h"
#include "qor/map/object_xfer.h"
#include "qor/map/xfer_items.h"
#include "qor/map/xfer_registry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace qor::mapedit {

namespace {

// Turns a glyph to face its target; a direction that is not a number (a
// point at infinity, NaN) keeps the facing it had.
void faceTarget(DocObject& object) {
    auto* glyph = std::get_if<map::xfer::Glyph>(&object.xfer);
    if (glyph == nullptr)
        return;
    const float angle = std::atan2(glyph->targetY - object.header.y, glyph->targetX - object.header.x);
    const double turn = 2.0 * std::numbers::pi;
    const double steps = (static_cast<double>(angle) + turn) * 256.0 / turn + 0.5;
    if (!std::isfinite(steps))
        return;
    glyph->direction = static_cast<std::uint8_t>(static_cast<std::int64_t>(steps) & 0xFF);
}

} // namespace

Edit setFieldOnObjects(const MapDocument& doc, const std::vector<std::uint32_t>& ids, std::string_view key,
                       const FieldValue& value, const FieldContext& context, std::uint64_t mask) {
    std::vector<ObjectEntry> changes;
    std::string label;
    for (std::uint32_t id : ids) {
        auto it = doc.objects.find(id);
        if (it == doc.objects.end())
            continue;
        const std::vector<FieldDesc> fields = objectFields(it->second, context);
        auto field = std::find_if(fields.begin(), fields.end(), [&](const FieldDesc& f) { return f.key == key; });
        if (field == fields.end() || field->readOnly || field->applyAs != 0 || !field->set)
            continue;
        DocObject copy = it->second;
        FieldValue v = value;
        if (field->kind == FieldKind::Flags && field->get) {
            const auto current = static_cast<std::uint64_t>(field->get(copy).i);
            v.i = static_cast<std::int64_t>((static_cast<std::uint64_t>(v.i) & mask) | (current & ~mask));
        }
        field->set(copy, v);
        if (key == "glyph.target")
            faceTarget(copy);
        if (label.empty())
            label = "Set " + field->label +
                    (ids.size() == 1 ? " of " + copy.typeName : " on " + std::to_string(ids.size()) + " objects");
        changes.push_back(ObjectEntry{id, std::move(copy)});
    }
    return replaceObjects(doc, changes, std::move(label));
}

DocObject bringUpToDate(const DocObject& object, const things::ThingDb& things) {
    if (object.xfer.index() == map::rawBytesAlternative)
        throw FormatError("map editor: a record older than version 0x3C can't be brought up to date");
    DocObject copy = object;
    const map::XferTypeInfo type = requireType(things, object.typeName);
    const std::uint16_t stored = object.recordVersion;
    const std::uint16_t target = std::max(newestRecordVersion(type.kind), stored);

    if (auto* sentry = std::get_if<map::xfer::Sentry>(&copy.xfer)) {
        if (stored <= 60)
            sentry->current = sentry->angle;
    } else if (auto* gen = std::get_if<map::xfer::MonsterGenerator>(&copy.xfer)) {
        if (stored <= 62 && target > 62)
            gen->mode = 2;
    }
    // Parts a type's record gains at the newer version start empty, so that
    // the writer takes the copy.
    if (auto* monster = std::get_if<map::xfer::Monster>(&copy.xfer)) {
        if (target > 62 && (type.subclassBits & map::xfer::woundedNpcSubclassBit) != 0 && !monster->voice2)
            monster->voice2 = std::string();
    } else if (auto* weapon = std::get_if<map::xfer::Weapon>(&copy.xfer)) {
        if (map::xfer::weaponHasCharges(type.bits(), target) && !weapon->charges)
            weapon->charges = map::xfer::WeaponCharges{};
    }
    copy.recordVersion = target;

    if (copy.header.version <= 63) {
        copy.header.version = 64;
        if (copy.header.details) {
            if (!copy.header.details->onPickup)
                copy.header.details->onPickup = map::ScriptHandler{};
            if (!copy.header.details->decay)
                copy.header.details->decay = 0;
        }
    }

    try {
        map::ObjectXfer trial;
        trial.version = copy.recordVersion;
        trial.header = copy.header;
        (void)map::writeXfer(copy.xfer, copy.recordVersion, type.bits(), trial.headerSize());
    } catch (const FormatError& e) {
        throw FormatError(std::string("map editor: the record can't be brought up to date: ") + e.what());
    }
    return copy;
}

} // namespace qor::mapedit
