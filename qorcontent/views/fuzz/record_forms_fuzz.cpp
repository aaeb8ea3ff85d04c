// Random values, keys, names and texts committed through the record forms'
// edits on the fixture game's pack, each form drawn in a frame without a
// renderer after each edit: no crash, and every refusal is a text.
//
// Input: chunks separated by 0xFF bytes, each one edit: an op byte, a
// record byte (which record of its kind), a column byte, then the key, a
// 0x01 byte and the value (for texts: UTF-16 units, two bytes each, texts
// split at 0x0000).
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"
#include "testdata/fixture_game.h"
#include "testdata/temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace videotools;

struct Game {
    qor::testdata::TempFolder folder;
    Game() { qor::testdata::writeFixtureGame(folder.path()); }
};

std::vector<std::string> chunks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            out.emplace_back();
        else
            out.back().push_back(static_cast<char>(data[i]));
    }
    return out;
}

std::vector<std::u16string> texts(const std::string& bytes) {
    std::vector<std::u16string> out(1);
    for (std::size_t i = 0; i + 1 < bytes.size() && out.size() < 300; i += 2) {
        const auto unit =
            static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
        if (unit == 0)
            out.emplace_back();
        else
            out.back().push_back(unit);
    }
    return out;
}

// A refused edit changes nothing.
template <typename List>
void refusalKeeps(const std::string& answer, const List& before, const List& after) {
    if (!answer.empty() && before != after)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    static Game game;
    static HeadlessGui gui;
    static gui::Settings settings;
    static gui::Session session{nullptr, nullptr, settings, 1.0f};
    static gui::CatalogView catalog{session};
    static gui::ImagesView images{session};
    static gui::Workspace workspace{session, catalog, images};
    static bool opened = false;
    if (!opened) {
        workspace.files = content::GameFiles::load({game.folder.path(), {}, {}});
        workspace.index = content::RecordIndex::build(workspace.files);
        workspace.pack.openGame(game.folder.path());
        opened = true;
    }
    workspace.pack.reset();
    workspace.perFrame();
    gui::RecordPanel panel(workspace);

    std::vector<content::RecordRef> tableRecords, types, labels;
    for (const auto& table : workspace.index.tables)
        for (const auto& record : table.records) {
            if (gui::tableRef(workspace, record.ref()))
                tableRecords.push_back(record.ref());
            else if (record.kind == content::RecordKind::Type)
                types.push_back(record.ref());
            else if (record.kind == content::RecordKind::String && labels.size() < 400)
                labels.push_back(record.ref());
        }
    const auto pick = [](const std::vector<content::RecordRef>& list, std::uint8_t n) {
        return list.empty() ? std::optional<content::RecordRef>() : list[n % list.size()];
    };

    const std::vector<std::string> parts = chunks(data, size);
    for (std::size_t p = 0; p < parts.size() && p < 40; ++p) {
        const std::string& part = parts[p];
        if (part.size() < 3)
            continue;
        const auto op = static_cast<std::uint8_t>(part[0]) % 8;
        const auto which = static_cast<std::uint8_t>(part[1]);
        const auto column = static_cast<std::uint8_t>(part[2]) % 3;
        const std::string rest = part.substr(3);
        const std::size_t cut = rest.find('\x01');
        const std::string key = rest.substr(0, cut);
        const std::string value = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
        std::optional<content::RecordRef> shown;
        switch (op) {
            case 0:
            case 1:
                if ((shown = pick(tableRecords, which))) {
                    const auto ref = gui::tableRef(workspace, *shown);
                    const content::Record* record = workspace.index.record(*shown);
                    const std::string entry = ref->kind == qor::content::TableKind::GameData ? record->name : key;
                    const auto before = workspace.pack.tableEdits;
                    const bool stored = workspace.pack.setTableValue(static_cast<std::uint8_t>(ref->kind), ref->section,
                                                                     ref->record, entry, column, value);
                    refusalKeeps(stored ? "" : "refused", before, workspace.pack.tableEdits);
                }
                break;
            case 2:
                if ((shown = pick(types, which))) {
                    const std::string name = workspace.index.record(*shown)->name;
                    const auto before = workspace.pack.thingEdits;
                    const std::string answer = column == 0 ? workspace.pack.removeThingKey(name, key)
                                                           : workspace.pack.setThingValue(name, key, value);
                    refusalKeeps(answer, before, workspace.pack.thingEdits);
                }
                break;
            case 3:
                if ((shown = pick(types, which))) {
                    const std::string like = workspace.index.record(*shown)->name;
                    const auto before = workspace.pack.newTypes;
                    const std::string answer = workspace.pack.addNewType(key, like);
                    refusalKeeps(answer, before, workspace.pack.newTypes);
                    workspace.typeToSelect = key;
                    workspace.perFrame();
                }
                break;
            case 4:
            case 5:
                if ((shown = pick(labels, which))) {
                    const std::string label = workspace.index.record(*shown)->name;
                    const auto before = workspace.pack.stringEdits;
                    const std::string answer = workspace.pack.setTexts(label, texts(value), std::nullopt);
                    refusalKeeps(answer, before, workspace.pack.stringEdits);
                }
                break;
            case 6:
                if ((shown = pick(labels, which)))
                    workspace.pack.takeAwayLabel(workspace.index.record(*shown)->name);
                break;
            default:
                if (!workspace.pack.newTypes.empty())
                    workspace.pack.removeNewType(workspace.pack.newTypes[which % workspace.pack.newTypes.size()].name);
                workspace.perFrame();
                break;
        }
        if (!shown)
            continue;
        panel.pendingKey = key.substr(0, 63);
        workspace.selection = *shown;
        gui.frame([&] {
            ImGui::SetNextWindowSize(ImVec2(900, 700));
            ImGui::Begin("Record");
            panel.draw();
            ImGui::End();
        });
        (void)panel.recordText(*shown);
    }
    return 0;
}
