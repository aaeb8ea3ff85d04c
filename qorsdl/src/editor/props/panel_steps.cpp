// The property steps of a scripted editor run. A step whose name is the
// panel's counts as handled even when its conditions fail and nothing
// happens; numbers saturate rather than overflow.

#include "qorsdl/src/editor/props/property_panel.h"

#include "qorsdl/src/editor/props/step_values.h"

#include "mapedit/commands/generator_templates.h"
#include "mapedit/commands/inventory_edits.h"
#include "mapedit/commands/new_objects.h"
#include "mapedit/commands/object_extents.h"
#include "mapedit/commands/object_records.h"
#include "mapedit/fields/object_fields.h"
#include "qor/map/xfer_monster_generator.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <SDL3/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <string_view>

namespace qorsdl {

using qor::mapedit::DocObject;

namespace {

bool prefixed(const std::string& step, std::string_view name, std::string& rest) {
    if (!step.starts_with(name))
        return false;
    rest = step.substr(name.size());
    return true;
}

// "%d,%d": the numbers read before the first missing one count, the rest 0.
std::pair<std::int32_t, std::int32_t> twoInts(std::string_view text) {
    std::string_view after;
    const auto a = props::readInt32(text, &after);
    if (!a)
        return {0, 0};
    if (after.empty() || after.front() != ',')
        return {*a, 0};
    return {*a, props::readInt32(after.substr(1)).value_or(0)};
}

std::uint8_t byteOf(std::int32_t v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

} // namespace

std::optional<std::uint32_t> PropertyPanel::onlyObject() const {
    if (editor.selection.objects.size() != 1)
        return std::nullopt;
    const std::uint32_t id = *editor.selection.objects.begin();
    if (!editor.document.objects.contains(id))
        return std::nullopt;
    return id;
}

bool PropertyPanel::runStep(MapEditor&, const std::string& step) {
    std::string rest;
    if (prefixed(step, "select-extent:", rest)) {
        const std::uint64_t n = props::readUnsigned(rest, 10);
        qor::mapedit::Selection chosen;
        for (const auto& [id, o] : editor.document.objects)
            if (o.carrier == 0 && o.header.extent == n)
                chosen.objects.insert(id);
        editor.select(std::move(chosen));
    } else if (prefixed(step, "prop-dump:", rest)) {
        dumpByStep(rest);
    } else if (prefixed(step, "prop:", rest)) {
        setByStep(rest);
    } else if (prefixed(step, "light-key:", rest)) {
        lightKeyStep(rest);
    } else if (prefixed(step, "change-type:", rest)) {
        if (!editor.selection.objects.empty()) {
            try {
                editor.apply(qor::mapedit::changeType(editor.document, qor::mapedit::requireMaker(maker()),
                                                      editor.selection.objects, rest));
            } catch (const std::exception& e) {
                editor.setStatus(std::string("Change type: ") + e.what());
            }
        }
    } else if (prefixed(step, "add-item:", rest)) {
        if (const auto id = onlyObject()) {
            try {
                editor.apply(
                    qor::mapedit::addToInventory(editor.document, qor::mapedit::requireMaker(maker()), *id, rest));
            } catch (const std::exception& e) {
                editor.setStatus(e.what());
            }
        }
    } else if (prefixed(step, "item-open:", rest)) {
        if (const auto id = onlyObject()) {
            const std::vector<std::uint32_t> items = editor.document.carriedBy(*id);
            const std::int64_t n = props::readInteger(rest, 10);
            if (n >= 0 && static_cast<std::uint64_t>(n) < items.size())
                openItems.insert(items[static_cast<std::size_t>(n)]);
        }
    } else if (prefixed(step, "template-add:", rest)) {
        const std::size_t comma = rest.find(',');
        const auto id = onlyObject();
        if (comma != std::string::npos && id) {
            const std::int64_t variant = props::readInteger(rest.substr(0, comma), 10);
            const std::string type = rest.substr(comma + 1);
            try {
                const qor::mapedit::GeneratorTemplate made =
                    qor::mapedit::templateOfType(qor::mapedit::requireMaker(maker()), type);
                editObject(*id, "Add generator monster " + type, [&](DocObject& o) {
                    auto* gen = std::get_if<qor::map::xfer::MonsterGenerator>(&o.xfer);
                    if (!gen || variant < 0 || variant >= static_cast<std::int64_t>(qor::map::xfer::maxGeneratorSlots))
                        return;
                    const auto v = static_cast<std::size_t>(variant);
                    if (gen->groups.size() <= v)
                        gen->groups.resize(v + 1);
                    if (gen->groups[v].size() >= qor::map::xfer::maxGeneratorTemplates)
                        throw std::invalid_argument("map editor: a generator holds at most four monsters a slot");
                    gen->groups[v].push_back(made);
                });
            } catch (const std::exception& e) {
                editor.setStatus(e.what());
            }
        }
    } else if (prefixed(step, "template-open:", rest)) {
        openTemplates.insert(twoInts(rest));
    } else if (step.starts_with("template-item-") && step.find(':') != std::string::npos) {
        const std::size_t colon = step.find(':');
        templateItemStep(step.substr(14, colon - 14), step.substr(colon + 1));
    } else if (prefixed(step, "props-scroll:", rest)) {
        scrollRequest = rest;
    } else if (prefixed(step, "props-focus:", rest)) {
        focusKey = rest;
    } else if (prefixed(step, "props-combo:", rest)) {
        const std::size_t comma = rest.find(',');
        pickerRequest = rest.substr(0, comma);
        pickerRequestFilter = comma == std::string::npos ? std::string{} : rest.substr(comma + 1);
    } else if (step == "reorder-extents") {
        try {
            editor.apply(qor::mapedit::reorderExtents(editor.document, 1));
        } catch (const std::exception& e) {
            editor.setStatus(e.what());
        }
    } else if (prefixed(step, "linked-from-go:", rest)) {
        linkedFromGo(rest);
    } else if (step.starts_with("link-pick:")) {
        linkPick();
    } else {
        return false;
    }
    return true;
}

void PropertyPanel::setByStep(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos)
        return;
    const std::string name = argument.substr(0, equals);
    const std::vector<std::uint32_t> ids(editor.selection.objects.begin(), editor.selection.objects.end());
    if (ids.empty())
        return;
    const std::vector<qor::mapedit::SharedField> fields =
        qor::mapedit::sharedFields(editor.document, ids, fieldContext);
    const auto field = std::find_if(fields.begin(), fields.end(),
                                    [&](const qor::mapedit::SharedField& f) { return f.field.key == name; });
    if (field == fields.end()) {
        editor.setStatus("No field " + name);
        return;
    }
    const auto value = props::readStepValue(*field, std::string_view(argument).substr(equals + 1));
    if (!value) {
        editor.setStatus(field->field.label + ": not a finite number");
        return;
    }
    selectionApply(ids)(field->field, value->value, value->mask);
}

void PropertyPanel::dumpByStep(const std::string& name) {
    for (std::uint32_t id : editor.selection.objects) {
        const auto it = editor.document.objects.find(id);
        if (it == editor.document.objects.end())
            continue;
        for (const qor::mapedit::FieldDesc& f : qor::mapedit::objectFields(it->second, fieldContext))
            if (f.key == name && f.get)
                SDL_Log("prop-dump: %s", props::dumpLine(objectLabel(it->second), name, f.get(it->second)).c_str());
    }
}

void PropertyPanel::lightKeyStep(const std::string& argument) {
    const auto id = onlyObject();
    if (!id || !std::holds_alternative<qor::map::xfer::InvisibleLight>(editor.document.objects.at(*id).xfer))
        return;
    // "%15[^,],%d=%d %d %d"
    const std::size_t comma = argument.find(',');
    if (comma == std::string::npos || comma == 0 || comma > 15)
        return;
    const std::string list = argument.substr(0, comma);
    std::string_view rest = std::string_view(argument).substr(comma + 1);
    std::string_view after;
    const auto index = props::readInt32(rest, &after);
    if (!index || after.empty() || after.front() != '=')
        return;
    rest = after.substr(1);
    std::array<std::int32_t, 3> n{0, 0, 0};
    const auto a = props::readInt32(rest, &after);
    if (!a || *index < 0 || *index > 15)
        return;
    n[0] = *a;
    for (std::size_t i = 1; i < 3; ++i) {
        const auto more = props::readInt32(after, &after);
        if (!more)
            break;
        n[i] = *more;
    }
    const auto k = static_cast<std::size_t>(*index);
    editObject(*id, "Set light key", [&](DocObject& o) {
        auto& light = std::get<qor::map::xfer::InvisibleLight>(o.xfer);
        if (list == "colour") {
            qor::map::xfer::Colour c{byteOf(n[0]), byteOf(n[1]), byteOf(n[2])};
            // A black key would end the colour keys there.
            if (c.red == 0 && c.green == 0 && c.blue == 0)
                c = {1, 1, 1};
            light.colorKeys[k] = c;
        } else if (list == "intensity") {
            light.intensityKeys[k] = byteOf(n[0]);
        } else if (list == "cone") {
            light.coneKeys[k] = byteOf(n[0]);
        }
    });
}

void PropertyPanel::templateItemStep(const std::string& verb, const std::string& argument) {
    const auto [a, b] = twoInts(argument);
    const auto id = onlyObject();
    if (!id || a < 0 || b < 0 || !fieldContext.things)
        return;
    std::string rest;
    if (const std::size_t first = argument.find(','); first != std::string::npos)
        if (const std::size_t second = argument.find(',', first + 1); second != std::string::npos)
            rest = argument.substr(second + 1);
    const qor::mapedit::TemplateKey key{*id, static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b)};
    try {
        const auto scratch = qor::mapedit::templateDocument(editor.document, key, *fieldContext.things);
        if (!scratch) {
            editor.setStatus("No readable generator template there");
            return;
        }
        const std::vector<std::uint32_t> items = scratch->carriedBy(1);
        const std::int64_t n = props::readInteger(rest, 10);
        const bool hasItem = n >= 0 && static_cast<std::uint64_t>(n) < items.size();
        const std::uint32_t item = hasItem ? items[static_cast<std::size_t>(n)] : 0;
        if (verb == "add") {
            const qor::mapedit::Edit inner =
                qor::mapedit::addToInventory(*scratch, qor::mapedit::requireMaker(maker()), 1, rest);
            editor.apply(qor::mapedit::editTemplate(editor.document, key, inner, *fieldContext.things));
        } else if (verb == "open" && hasItem) {
            openTemplates.insert({a, b});
            openTemplateItems.insert({a, b, item});
        } else if (verb == "equip" && hasItem) {
            const qor::mapedit::Edit inner = qor::mapedit::setEquipped(*scratch, item, true, maker());
            editor.apply(qor::mapedit::editTemplate(editor.document, key, inner, *fieldContext.things));
        }
    } catch (const std::exception& e) {
        editor.setStatus(e.what());
    }
}

void PropertyPanel::linkedFromGo(const std::string& argument) {
    const bool add = argument.starts_with("+");
    const auto id = onlyObject();
    if (!id)
        return;
    refreshLinkedFrom();
    const auto& links = linkedFromIndex.toObject(editor.document, *id);
    const std::int64_t n = props::readInteger(std::string_view(argument).substr(add ? 1 : 0), 10);
    if (n < 0 || static_cast<std::uint64_t>(n) >= links.size())
        return;
    const qor::mapedit::Link link = links[static_cast<std::size_t>(n)];
    goToLink(link, add);
}

void PropertyPanel::linkPick() {
    const auto id = onlyObject();
    if (!id)
        return;
    const DocObject& source = editor.document.objects.at(*id);
    MapEditor::PickRequest request;
    request.prompt = "Click the partner";
    request.anchor = {source.header.x, source.header.y};
    request.showLine = true;
    request.tag = "link";
    const std::uint32_t sourceId = *id;
    // The step links teleporters only; the link tools' button also links
    // elevators and their shafts.
    request.callback = [this, sourceId](const MapEditor::PickResult& picked) {
        if (picked.hasObject)
            linkTo(sourceId, picked.objectId, true);
    };
    editor.pick(1, std::move(request));
}

} // namespace qorsdl
