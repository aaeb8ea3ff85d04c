#pragma once

// The real map editor on an offscreen window, attached through its face to
// a real session client whose host is scripted: what the client sends is
// captured, what the host would send is framed with the session's own
// encoders and fed in. Texts the face draws are read back through Dear
// ImGui's log.

#include "mapedit/session/tests/client_fixture.h"
#include "qorsdl/src/editor/session_face/session_face.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qorsdl::editor::testing {

using namespace qor::mapedit;
using namespace qor::mapedit::testing;

// An interface that knows only how tall each live character was drawn and
// where the mouse is over the map.
struct HeightsUi : EditorUi {
    std::map<std::uint16_t, float> heights;
    std::optional<std::array<float, 2>> mouse;
    std::optional<float> liveUnitHeight(const MapEditor&, std::uint16_t id) const override {
        const auto it = heights.find(id);
        return it == heights.end() ? std::nullopt : std::optional<float>(it->second);
    }
    std::optional<std::array<float, 2>> mouseWorld(const MapEditor&) const override { return mouse; }
};

class FaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        qor::testdata::installTestKeyTable();
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        window = SDL_CreateWindow("face", 1280, 800, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        renderer = SDL_CreateRenderer(window, "software");
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        editor.reset();
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
        SDL_Quit();
    }

    EditorContext context() {
        EditorContext c;
        c.window = window;
        c.renderer = renderer;
        c.things = &fixtureThings();
        c.userFolder = user.path();
        c.mapsFolder = user.path() / "maps";
        c.screenshotRun = true;
        c.clock = [this] { return ticks; };
        c.ui = [this](MapEditor&) {
            auto made = std::make_unique<HeightsUi>();
            ui = made.get();
            return made;
        };
        c.sessionFace = [this](MapEditor& e, SessionClient& cl) {
            auto made = std::make_unique<SessionFace>(e, cl);
            face = made.get();
            return made;
        };
        return c;
    }
    void open(EditorContext c) { editor = std::make_unique<MapEditor>(std::move(c)); }
    void open() { open(context()); }

    // Attached, then greeted and brought in step by the host with a role.
    void join(std::uint8_t role, std::uint32_t id = 2, std::uint8_t flags = 0, const MapDocument& doc = fiveBarrels()) {
        if (!editor)
            open();
        editor->attachSession(&client, link);
        say(SessionKind::Hello, encodeSessionHello({0, 1, true, flags, id, "mymap"}));
        client.join();
        say(SessionKind::Base, encodeSessionBase({1, encodeSessionDocument(doc, fixtureThings())}));
        say(SessionKind::LockList, encodeLockTable({}));
        say(SessionKind::Sequence, encodeSessionU32(0));
        say(SessionKind::Role, encodeSessionRole({role, {}}));
        editor->frame();
        wire.take();
    }
    void say(SessionKind kind, const Bytes& payload) {
        for (const Bytes& p :
             sessionPackets(static_cast<std::uint8_t>(kind), payload.data(), payload.size(), hostCounter))
            client.readMessages(p);
    }
    void roster(std::vector<SessionRosterEntry> members) { say(SessionKind::Roster, encodeSessionRoster(members)); }
    void editorsState(std::vector<SessionEditorState> states) {
        say(SessionKind::Editors, encodeSessionEditors(states));
    }
    void request(std::uint32_t id, std::string name, std::string note, bool active = true) {
        say(SessionKind::EditRequest, encodeSessionEditRequest({id, std::move(name), std::move(note), active}));
    }
    void commit(std::uint32_t sequence, std::uint32_t author, std::uint32_t token, const Edit& edit) {
        say(SessionKind::Committed,
            encodeSessionCommitted({sequence, author, token, false, encodeEdit(edit, fixtureThings())}));
    }
    void lockList(const LockTable& table) { say(SessionKind::LockList, encodeLockTable(table)); }
    // The kinds of the whole messages sent since the last call.
    std::vector<SessionKind> sent() {
        std::vector<SessionKind> kinds;
        for (const auto& s : wire.take())
            kinds.push_back(static_cast<SessionKind>(s.message.kind));
        return kinds;
    }

    // What the Session panel, the popup or both draw in one frame, as text.
    std::string drawnText(const std::function<void()>& draw, float width = 900) {
        editor->imgui->newFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 780));
        ImGui::Begin("probe");
        ImGui::LogToBuffer();
        draw();
        std::string text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        editor->imgui->render();
        return text;
    }
    std::string panelText() {
        return drawnText([this] { face->drawSessionContents(); });
    }
    std::string popupText() {
        return drawnText([this] { face->drawRequestPopup({1000, 50}); });
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++n;
        return n;
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    qor::testdata::TempFolder user{"qor-face-user"};
    qor::testdata::TempFolder folder{"qor-face-maps"};
    std::uint64_t ticks = 100000;
    Wire wire;
    SessionClient client{fixtureThings(), [this](Bytes b, bool r) { wire.packets.emplace_back(std::move(b), r); },
                         folder / "maps", testKeys()};
    std::uint32_t hostCounter = 0;
    MapEditor::SessionLink link;
    std::unique_ptr<MapEditor> editor;
    HeightsUi* ui = nullptr;
    SessionFace* face = nullptr;
};

} // namespace qorsdl::editor::testing
