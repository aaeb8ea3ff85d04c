#pragma once

// The editor's property panel: the fields the selected objects share,
// grouped, mixed values marked, edited by widgets that commit once the user
// has finished, each change one edit of the whole selection; the commands
// Reset Type Data, Change Type and Reorder Extents; and the automation steps
// that set, dump and pick fields without a mouse. Main thread only.

#include "mapedit/commands/element_links.h"
#include "mapedit/fields/shared_fields.h"
#include "mapedit/grid/selection.h"
#include "mapedit/selection/selection_queries.h"
#include "qor/map/xfer_lights_glyphs_rewards.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

struct ImVec2;
struct ImDrawList;
using ImGuiID = unsigned int;

namespace qor::mapedit {
class NewObjects;
}

namespace qorsdl {

class PropertyPanel final : public editor::EditorTool {
public:
    // What every value editor reports through: the field, the complete new
    // value, and the bits to change (all ones but for one flag's bits).
    using Apply = std::function<void(const qor::mapedit::FieldDesc&, const qor::mapedit::FieldValue&, std::uint64_t)>;

    explicit PropertyPanel(MapEditor& owner);
    ~PropertyPanel() override;
    PropertyPanel(const PropertyPanel&) = delete;
    PropertyPanel& operator=(const PropertyPanel&) = delete;

    // The tool slots.
    void registerCommands(MapEditor&) override;
    bool runStep(MapEditor&, const std::string& step) override;
    // Draws when the selection holds objects and nothing else.
    bool properties(MapEditor&, const qor::mapedit::Selection& selection) override;
    bool linkedFromWaypoint(MapEditor&, std::uint32_t waypoint, const char* id) override;

    // The panel's part of the Properties window, inside an open window.
    void draw(const qor::mapedit::Selection& selection);
    void selectionHeader(const std::vector<std::uint32_t>& ids);
    bool section(const std::string& label, const std::string& id, int flags);
    std::string objectLabel(const qor::mapedit::DocObject& object) const;
    // Changes one object's record as one edit; false when nothing applied.
    bool editObject(std::uint32_t id, const std::string& label,
                    const std::function<void(qor::mapedit::DocObject&)>& change);
    Apply selectionApply(std::vector<std::uint32_t> ids);
    // The edit a field's change makes on some objects of a document: the
    // type, extent and header-details fields their own, others the field's.
    qor::mapedit::Edit fieldEditOf(const qor::mapedit::MapDocument& doc, const std::vector<std::uint32_t>& ids,
                                   const qor::mapedit::FieldDesc& d, const qor::mapedit::FieldValue& v,
                                   std::uint64_t mask);

    // The field table and the name picker.
    void fieldTable(const std::vector<qor::mapedit::SharedField>& fields, const Apply& apply,
                    const qor::mapedit::DocObject& record, std::optional<std::array<float, 2>> position, bool multi,
                    const std::string& idText);
    // `mixed`: the selected objects differ; "-" shows and no name is current.
    bool namePicker(const char* label, std::string& value, const std::vector<std::string>& names, bool allowNone,
                    bool withThumbnails, bool mixed = false);
    std::string displayNameKey(const std::string& typeName);
    std::vector<std::string> typeNamesOfClass(std::uint32_t mask);

    // The value editors and their building blocks.
    void valueField(const qor::mapedit::SharedField& field, const Apply& apply, const std::string& typeName,
                    std::optional<std::array<float, 2>> anchor);
    std::optional<double> numberBox(const char* label, const qor::mapedit::SharedField& field, bool whole, double value,
                                    double min, double max);
    std::optional<bool> triStateCheckbox(const char* label, bool value, bool mixed);
    std::optional<std::string> textBox(const char* label, const qor::mapedit::SharedField& field,
                                       const std::string& text, bool multiLine);
    std::optional<std::array<std::uint8_t, 3>> colourBox(const char* label, std::array<std::uint8_t, 3> colour,
                                                         int flags);
    void directionPad(const qor::mapedit::SharedField& field, const Apply& apply);
    void angleDial(const qor::mapedit::SharedField& field, const Apply& apply);
    std::optional<std::int32_t> compactIntBox(const char* label, std::int32_t value, float width);
    void focusRequested(const std::string& key);
    // Tells that a box left empty or without a number kept its old value.
    void sayKeptOldValue(const qor::mapedit::SharedField& field);
    const std::vector<std::string>& carriableTypeNames();

    void flagBitsField(const qor::mapedit::SharedField& field, const Apply& apply);
    void stringKeyField(const qor::mapedit::SharedField& field, const Apply& apply);
    std::optional<std::string> thingDropTarget(const char* label);

    // Fields that name a place or an element, picked on the map; the link
    // tools; who names an object.
    void waypointField(const qor::mapedit::SharedField& field, const Apply& apply,
                       std::optional<std::array<float, 2>> anchor);
    void pointField(const qor::mapedit::SharedField& field, const Apply& apply,
                    std::optional<std::array<float, 2>> anchor);
    void extentField(const qor::mapedit::SharedField& field, const Apply& apply,
                     std::optional<std::array<float, 2>> anchor);
    // Sets the next box's width; whether the buttons fit beside it.
    bool boxWidth(std::initializer_list<const char*> buttons);
    // Pick, beside what stands before it on the line or under it.
    void pickButton(bool sameLine, std::int32_t kind, const std::string& prompt,
                    std::optional<std::array<float, 2>> anchor, const qor::mapedit::SharedField& field,
                    std::function<void(const MapEditor::PickResult&)> picked);
    void linkTools(std::uint32_t id);
    // Links the source to the picked object, and back when asked and the
    // partner has a link; labelled "Link" when the source alone changes.
    // The automation step links teleporters only. False when nothing
    // applied.
    bool linkTo(std::uint32_t source, std::uint32_t partner, bool teleportersOnly);
    void linkedFromSection(const std::vector<qor::mapedit::Link>& links, const std::string& idText);
    std::string elementName(const qor::mapedit::Link& link) const;
    // Selects the naming element and centres on it; Shift adds to the
    // selection.
    void goToLink(const qor::mapedit::Link& link, bool add);

    // The gizmo: its input slot, the turn edit, and Escape's cancel.
    bool gizmoInput(MapEditor&, std::array<float, 2> world, bool hovered) override;
    bool dragInProgress(const MapEditor&) const override { return gizmoMode != 0; }
    bool cancelDrag(MapEditor&) override;
    qor::mapedit::Edit turnEdit() const;
    // The overlay of links, selected lights and sentries, and the gizmo.
    void drawOverlay(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                     std::array<float, 2> areaSize) override;

    // One object's list editors.
    void lists(std::uint32_t id);
    void lightKeys(std::uint32_t id);
    void keyList(const std::string& title, const std::string& help, const std::array<std::uint8_t, 16>& keys,
                 std::array<std::uint8_t, 16> qor::map::xfer::InvisibleLight::*member, std::uint32_t id);
    void monsterSpells(std::uint32_t id);
    void buffs(std::uint32_t id);
    void shop(std::uint32_t id);
    void glyphSpells(std::uint32_t id);
    void rewardLists(std::uint32_t id);
    void inventory(std::uint32_t id);
    void templateInventory(std::uint32_t generatorId, std::uint64_t variant, std::uint64_t slot);
    void addItemRow(const std::function<void(const std::string&)>& add);
    // Names one generator's template monster; every change to its items
    // passes through `applyToTemplate`.
    struct TemplateRef {
        PropertyPanel& panel;
        std::uint32_t generator = 0;
        std::uint64_t variant = 0;
        std::uint64_t slot = 0;
        bool applyToTemplate(const std::function<qor::mapedit::Edit(const qor::mapedit::MapDocument&)>& change) const;
    };
    void generator(std::uint32_t id);
    void addGeneratorMonster(std::uint32_t id, std::size_t variant, const std::string& type);
    void setTemplateField(std::uint32_t generatorId, std::size_t variant, std::size_t slot,
                          const qor::mapedit::FieldDesc& field, const qor::mapedit::FieldValue& value,
                          std::uint64_t mask);

    // Members, in the order they are made.
    MapEditor& editor;
    qor::mapedit::FieldContext fieldContext;
    std::unique_ptr<qor::things::SoundSetDb> soundSets;
    std::set<std::uint32_t> openItems;
    std::set<std::pair<std::int32_t, std::int32_t>> openTemplates;
    std::set<std::tuple<std::int32_t, std::int32_t, std::uint32_t>> openTemplateItems;
    std::array<char, 64> pickerFilter{};
    std::string pickerRequest;
    std::string pickerRequestFilter;
    std::string focusKey;
    bool showRuntimeBits = false;
    std::string scrollRequest;
    bool linkBothWays = true;
    std::map<ImGuiID, std::string> textEdits;
    std::map<ImGuiID, double> numberEdits;
    ImGuiID activeNumberId = 0;
    // The text field inside each number box, seen while it was typed into.
    std::map<ImGuiID, ImGuiID> numberTextIds;
    std::map<std::uint32_t, std::vector<std::string>> typeNameCache;
    std::optional<std::vector<std::string>> carriableNames;
    std::optional<std::unordered_map<std::string, std::string>> displayNames;
    qor::mapedit::LinkIndex linkedFromIndex;
    // What the index was built at: the history's revision, the document and
    // the session's changes; none before the first build.
    std::optional<std::array<std::uint64_t, 3>> linkedFromRevision;
    // The selection's shared fields, kept while the document and the ids
    // stay as they were: a selection of thousands is not read again every
    // frame. A live preview's changes pass no revision, so none is kept then.
    const std::vector<qor::mapedit::SharedField>& selectionFields(const std::vector<std::uint32_t>& ids);
    std::vector<qor::mapedit::SharedField> keptFields;
    std::vector<std::uint32_t> keptFieldIds;
    std::optional<std::array<std::uint64_t, 3>> keptFieldsRevision;
    void refreshLinkedFrom();
    // A colour being dragged in its picker, kept until the drag ends.
    struct ColourEdit {
        std::array<float, 3> rgb{};
        bool dirty = false;
    };
    std::map<ImGuiID, ColourEdit> colourEdits;
    float dialAngle = 0;
    // When the map-name field last asked the editor to scan an empty list.
    std::optional<std::uint64_t> mapScanTime;
    // The gizmo: 0 no drag, 1 the (1, 1) arm, 2 the (1, -1) arm, 3 the
    // centre square, 4 the turn ring.
    std::int32_t gizmoMode = 0;
    std::array<float, 2> gizmoPress{0, 0};
    std::array<float, 2> gizmoCentre{0, 0};
    std::array<float, 2> gizmoOffset{0, 0};
    float gizmoTurn = 0;
    bool gizmoShown = false;
    bool gizmoRingShown = false;
    // Point boxes being typed into, kept until they are left.
    struct PointEdit {
        std::array<std::string, 2> text;
        bool active = false;
        bool dirty = false;
        // Which of the two boxes were typed into: only those are read, so
        // that a box left alone never rounds its coordinate to what it shows.
        std::array<bool, 2> typed{false, false};
    };
    std::map<ImGuiID, PointEdit> pointEdits;

private:
    bool headerEnded = false;
    // What the links layer looks partners up in, kept while the document
    // stays as it was ({generation, revision} the same): the placed
    // objects by extent, and each waypoint's place in the list.
    // The placed objects whose records point somewhere are kept too, so a
    // frame draws the layer from them, not from a walk of every object.
    struct LinkIndex {
        std::array<std::uint64_t, 2> mark{~std::uint64_t{0}, ~std::uint64_t{0}};
        std::unordered_map<std::uint32_t, std::uint32_t> byExtent;
        std::unordered_map<std::uint32_t, std::size_t> waypoints;
        std::vector<std::uint32_t> pointing;
    };
    LinkIndex linkIndex;
    const LinkIndex& linksOf(const MapEditor& e);
    // What the overlay reads of the selection, kept while neither the
    // document nor the selection changes: the selected lights and sentries,
    // the selection's bounds and whether the gizmo shows its turning ring.
    // A selection of thousands costs its walk once, not every frame.
    struct SelectionSummary {
        std::array<std::uint64_t, 2> mark{~std::uint64_t{0}, ~std::uint64_t{0}};
        qor::mapedit::SelectionStamp stamp;
        std::vector<std::uint32_t> lightsAndSentries;
        std::optional<qor::mapedit::WorldBounds> bounds;
        bool ring = false;
    };
    SelectionSummary selectionSummary;
    const SelectionSummary& summaryOf(const MapEditor& e);
    float scale() const;
    // The object tools' maker of new records; null without one.
    qor::mapedit::NewObjects* maker() const;
    void fieldRows(const std::vector<const qor::mapedit::SharedField*>& fields, const std::string& tableId,
                   const Apply& apply, const qor::mapedit::DocObject& record,
                   std::optional<std::array<float, 2>> position);
    void textField(const qor::mapedit::SharedField& field, const Apply& apply);
    void nameListField(const qor::mapedit::SharedField& field, const Apply& apply, const std::string& typeName);
    void mapNameField(const qor::mapedit::SharedField& field, const Apply& apply);
    void typeNameField(const qor::mapedit::SharedField& field, const Apply& apply);
    void enumField(const qor::mapedit::SharedField& field, const Apply& apply);
    void changeSelectionType();
    void bringUpToDate(const std::vector<std::uint32_t>& ids);
    // Steps.
    void setByStep(const std::string& argument);
    void dumpByStep(const std::string& name);
    void lightKeyStep(const std::string& argument);
    void templateItemStep(const std::string& verb, const std::string& argument);
    void linkedFromGo(const std::string& argument);
    void linkPick();
    std::optional<std::uint32_t> onlyObject() const;
};

} // namespace qorsdl
