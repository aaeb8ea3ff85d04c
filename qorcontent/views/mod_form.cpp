// The record panel's form for a mod folder: its content-pack files, its
// game mode, a test launch of the game program hosting a private game with
// it, and its mode.json in the text editor.
#include "qorcontent/session/file_url.h"
#include "qorcontent/textures/textures.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/workspace.h"

#include "modes/mods/manifest.h"
#include "qor/content/pack_discovery.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <exception>
#include <system_error>

namespace videotools::gui {

namespace fs = std::filesystem;

namespace {

bool isThere(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && status.type() != fs::file_type::not_found;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

std::string packParts(const fs::path& modFolder) {
    std::vector<std::string> parts;
    const std::string name = modFolder.filename().string();
    for (const qor::content::Pack& pack : qor::content::discoverPacks(modFolder.parent_path())) {
        if (!qor::equalsIgnoringCase(pack.name, name))
            continue;
        for (const qor::content::TableKind kind : pack.tablePatches)
            parts.push_back(qor::content::patchFileName(kind));
        if (pack.hasThingPatch)
            parts.emplace_back("thing.patch");
        if (pack.hasStringsPatch)
            parts.emplace_back("strings.patch");
        if (pack.hasAudio)
            parts.emplace_back("audio\\");
        if (pack.hasDialog)
            parts.emplace_back("dialog\\");
        if (pack.hasMusic)
            parts.emplace_back("music\\");
    }
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

RecordPanel::RecordPanel(Workspace& owner) : workspace(&owner) {
    if (const char* base = SDL_GetBasePath())
        programFolder = base;
    else
        programFolder = fs::current_path();
}

RecordPanel::~RecordPanel() {
    for (SDL_Process* process : tests_)
        SDL_DestroyProcess(process);
    for (SDL_Texture* texture : {fonts.sheet, fonts.sample, fonts.shadeMap, fonts.blendTable, characters.doll})
        destroyTexture(texture);
}

const char* RecordPanel::gameProgramName() {
#ifdef _WIN32
    return "qorcore.exe";
#else
    return "qorcore";
#endif
}

std::vector<std::string> RecordPanel::testArguments(const fs::path& gameDir, const std::string& map,
                                                    const std::string& modeId) {
    // A private test keeps to this computer: a loopback host, no LAN search
    // and no lobby.
    std::vector<std::string> arguments = {"--game-dir", gameDir.string(), "--host",          map,        "--host-port",
                                          "0",          "--private-test", "--host-loopback", "--no-lan", "--no-zirv"};
    if (!modeId.empty()) {
        arguments.emplace_back("--host-mod");
        arguments.push_back(modeId);
    }
    return arguments;
}

void RecordPanel::startTest(const fs::path& program, const std::string& modeId) {
    Session& session = *workspace->session;
    std::vector<std::string> arguments = testArguments(workspace->files.dirs.gameDir, testMap, modeId);
    arguments.insert(arguments.begin(), program.string());
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    SDL_Process* process = SDL_CreateProcess(argv.data(), false);
    if (!process) {
        session.fail(fmt::format("Couldn't start {}: {}", gameProgramName(), SDL_GetError()));
        return;
    }
    tests_.push_back(process);
    session.setStatus(fmt::format("Started {} hosting {}{} (this computer only).", gameProgramName(), testMap,
                                  modeId.empty() ? std::string() : " as " + modeId));
}

void RecordPanel::reapTests() {
    std::erase_if(tests_, [](SDL_Process* process) {
        if (!SDL_WaitProcess(process, false, nullptr))
            return false;
        SDL_DestroyProcess(process);
        return true;
    });
}

bool RecordPanel::modForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::File || key.table != content::TableType::Mods)
        return false;
    Workspace& w = *workspace;
    Session& session = *w.session;
    const std::optional<fs::path> folder = w.files.pathOf(key);
    if (!folder)
        return false;
    const auto& palette = qorsdl::editor::palette();

    ImGui::TextDisabled("%s", folder->string().c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("Show in folder"))
        SDL_OpenURL(fileUrl(*folder).c_str());

    const std::string parts = packParts(*folder);
    ImGui::Text("Content pack: %s", parts.empty() ? "none" : parts.c_str());
    if (!parts.empty()) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Edit it")) {
            session.settings().packId = folder->filename().string();
            session.settings().packModsDir = folder->parent_path().string();
            session.setStatus("Pick it at the top (Pack) to edit it: " + session.settings().packId);
        }
    }

    const fs::path manifest = qor::resolveIgnoringCaseUnder(*folder, "mode.json");
    std::error_code error;
    const fs::file_status status = fs::status(manifest, error);
    const bool modePresent = !error && status.type() != fs::file_type::not_found;
    std::string modeId;
    if (!modePresent) {
        ImGui::Text("Game mode: %s", "none");
    } else {
        try {
            const std::vector<std::uint8_t> bytes = qor::readFile(manifest, kMaxFileText);
            const auto read = qor::modes::script::readModeManifest(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (read.manifest)
                modeId = read.manifest->id;
        } catch (const std::exception&) {
            modeId.clear();
        }
        if (!modeId.empty())
            ImGui::Text("Game mode: \"%s\"", modeId.c_str());
        else
            ImGui::Text("Game mode: %s", "mode.json (QoR Core won't list it as it is)");
    }

    ImGui::SeparatorText("Try it");
    const fs::path program = qor::resolveIgnoringCaseUnder(programFolder, gameProgramName());
    const bool programThere = isThere(program);
    const fs::path modsBeside = programFolder / "mods";
    const bool inMods = isThere(modsBeside) && sameFolder(modsBeside, folder->parent_path());
    if (!programThere)
        ImGui::TextColored(palette.colours[1],
                           "%s isn't beside this program (%s): put qorcontent beside it to test from here.",
                           gameProgramName(), programFolder.string().c_str());
    else if (!inMods)
        ImGui::TextColored(
            palette.colours[1],
            "%s reads the mods folder beside it (%s); this mod is somewhere else: copy it there to test it.",
            gameProgramName(), modsBeside.string().c_str());

    if (testMap.empty())
        testMap = "Estate";
    ImGui::SetNextItemWidth(200 * session.scale());
    if (ImGui::BeginCombo("Map", testMap.c_str())) {
        for (std::size_t i = 0; i < w.files.maps.size(); ++i) {
            const std::string stem = w.files.maps[i].stem().string();
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(stem.c_str(), stem == testMap))
                testMap = stem;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    const bool launchable = programThere && inMods && !(modePresent && modeId.empty());
    ImGui::BeginDisabled(!launchable);
    const bool launch = ImGui::Button("Test launch") && launchable;
    ImGui::EndDisabled();
    ImGui::SetItemTooltip(
        "%s hosts %s %s, with every installed pack and mod, on this computer only\n(no router port, "
        "not listed online). Close it when you're done.",
        gameProgramName(), testMap.c_str(), modeId.empty() ? "as a deathmatch" : ("as " + modeId).c_str());
    if (launch)
        startTest(program, modeId);

    if (modePresent) {
        ImGui::SeparatorText("mode.json");
        ImGui::PushID("manifest");
        textEditor(manifest);
        ImGui::PopID();
    }
    return true;
}

} // namespace videotools::gui
