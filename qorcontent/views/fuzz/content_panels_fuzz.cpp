// A record tree whose names and details are random bytes, drawn by the
// browser (with a random search), the record panel, the preview and the
// references for a run of selections, in frames without a renderer. No
// crash.
//
// Input: chunks separated by 0xFF bytes. The first is the search text; each
// further one is a record: a table byte, a kind byte, then its name, a 0x01
// byte and its detail. The records of a table byte form one table, its
// first record's name its title.
#include "qorcontent/views/content_views.h"
#include "qorcontent/views/workspace.h"

#include "qorcontent/session/tests/headless_gui.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace videotools;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    const std::vector<std::string> parts = chunks(data, size);
    gui::Settings settings;
    gui::Session session{nullptr, nullptr, settings, 1.0f};
    gui::CatalogView catalog{session};
    gui::ImagesView images{session};
    gui::Workspace workspace{session, catalog, images};
    std::map<std::uint32_t, content::RecordTable> tables;
    std::vector<content::RecordRef> refs;
    for (std::size_t p = 1; p < parts.size() && p < 200; ++p) {
        const std::string& part = parts[p];
        if (part.size() < 2)
            continue;
        const auto table = static_cast<content::TableType>(static_cast<std::uint8_t>(part[0]) % 20);
        const auto kind = static_cast<content::RecordKind>(static_cast<std::uint8_t>(part[1]) % 20);
        const std::string rest = part.substr(2);
        const std::size_t cut = rest.find('\x01');
        const std::string name = rest.substr(0, cut);
        const std::string detail = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
        content::RecordTable& t = tables[static_cast<std::uint32_t>(table)];
        if (t.records.empty()) {
            t.kind = table;
            t.title = name;
            t.loaded = (part[1] & 1) == 0;
        }
        const auto id = static_cast<std::uint32_t>(t.records.size());
        t.records.emplace_back(table, kind, id, name, detail, (part[0] & 0x40) ? static_cast<std::int32_t>(id) : -1);
        refs.push_back({table, kind, id});
        workspace.files.dialogFiles.push_back(name);
    }
    for (auto& [number, table] : tables) {
        std::vector<std::string> keys;
        for (const auto& record : table.records)
            keys.push_back(record.name.substr(0, 1));
        if (table.records.size() > 3)
            table.makeGroups(keys, true);
        workspace.index.tables.push_back(std::move(table));
    }
    workspace.index.reindex();
    auto views = gui::makeContentViews(workspace);
    views->browser.setSearch(parts[0]);

    static HeadlessGui* headless = new HeadlessGui();
    const auto frame = [&] {
        headless->frame([&] {
            ImGui::Begin("Content");
            views->browser.draw();
            ImGui::End();
            ImGui::Begin("Record");
            views->record.draw();
            ImGui::End();
            ImGui::Begin("Preview");
            views->preview.draw(1.0 / 60);
            ImGui::End();
            ImGui::Begin("References");
            views->references.draw();
            ImGui::End();
        });
    };
    frame();
    for (std::size_t i = 0; i < refs.size() && i < 8; ++i) {
        workspace.select(refs[(i * 7) % refs.size()]);
        views->browser.changedOnly = (i & 1) != 0;
        workspace.changedRecords = [&] { return refs; };
        frame();
    }
    views->browser.setSearch("");
    frame();
    return 0;
}
