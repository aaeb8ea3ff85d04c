#pragma once

// The map editor's face of a live edit session, over the application's
// session client: the Session panel and the host's popup of requests to
// edit, the client's events turned into status texts and fixes of the undo
// history, the locks of the selection, the changes not yet published over
// the map, and the running game's players followed, joined and picked, with
// the other editors' markers. Main thread only; the editor owns the face,
// the application the client.

#include "mapedit/pending_overlay.h"
#include "mapedit/session/session_client.h"
#include "qorsdl/src/editor/core/editor_context.h"
#include "qorsdl/src/editor/core/map_editor.h"

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qorsdl::editor {

// A unit of the host's Live message as the editor's live-unit record: id,
// type, team, name and position; a player's, stock client's and observer's
// flags from bits 0, 1 and 2; the facing from the pose's high four bits; the
// action from its low four bits (a creature) or the animation byte (a
// player), which also keys the animation.
LiveUnit liveUnitOf(const qor::mapedit::SessionLiveUnit& unit);

// A peer's marker is drawn only at a finite point with a finite radius of at
// most this many world units.
constexpr float presenceRadiusCap = 2000;
bool presenceDrawable(const qor::mapedit::SessionPresence& presence);

// What the Doing column says of an editor: its state's name, then the first
// held element and how many more; the tooltip lists at most 20 of them.
std::string doingText(std::uint8_t state, const std::vector<qor::mapedit::ElementKey>& held);
std::string heldTooltip(const std::vector<qor::mapedit::ElementKey>& held);
// Where others join a session this program hosts on `port`, in the
// panel's words; empty for no port.
std::string joinAddressText(std::uint16_t port, bool loopbackOnly);
// The settings flags the panel starts from and sends: the Hello's, without
// the running play-test's flag, which only the host's round sets.
std::uint8_t settingsFlags(std::uint8_t helloFlags);

class SessionFace final : public EditorSession {
public:
    SessionFace(MapEditor& editor, qor::mapedit::SessionClient& client);

    // What the map's input hands the following each frame.
    struct FollowInput {
        std::array<float, 2> mouse{0, 0};
        bool clicked = false;
        bool escape = false;
        // The right button, held, dragged the view.
        bool rightPanning = false;
    };

    // The editor's seams.
    std::optional<std::uint32_t> submit(const qor::mapedit::Edit& edit, qor::mapedit::Edit& inverse,
                                        std::string& reason) override;
    StepResult submitStep(const qor::mapedit::Edit& edit, const qor::mapedit::Edit& counterpart) override;
    void takeOver(const qor::mapedit::ElementKey& key) override;
    void setWantedLocks(const qor::mapedit::ElementKeys& wanted) override;
    std::string memberName(std::uint32_t id) const override;
    void setShownDocument(qor::mapedit::MapDocument* doc) override;
    void setHold(bool hold) override;
    int role() const override;
    const qor::mapedit::LockTable& locks() const override { return lockCopy; }
    std::uint64_t changes() const override;
    void publish(MapEditor&) override { publishSession(); }
    void askToEdit() override;
    void frameStep(MapEditor&) override { handleSessionEvents(); }
    void sessionPanel(MapEditor&) override;
    std::map<std::uint32_t, std::string> problems() const override;
    void editRequestPopup(MapEditor&) override;
    std::optional<std::uint16_t> liveUnitAt(const MapEditor&, std::array<float, 2> areaPos,
                                            std::array<float, 2> mouse) const override;
    void liveUnitMenu(MapEditor&) override { liveMenu(); }
    std::optional<UnitMember> memberOfUnit(std::uint16_t unitId) const override;
    bool followStep(MapEditor&, std::array<float, 2> areaPos, bool hovered) override;
    std::optional<std::uint16_t> followed(const MapEditor&) const override;
    void drawMemberCursors(MapEditor&, ImDrawList* draw, std::array<float, 2> areaPos,
                           std::array<float, 2> areaSize) override {
        drawPresence(draw, areaPos, areaSize);
    }
    std::string mapName(const MapEditor&) const override;
    void reloadSessionScript(bool hot) override;
    void playFrom(float x, float y) override;
    void updatePendingOverlay(MapEditor&) override;
    void jumpIn(MapEditor&, const LiveUnit& unit) override;
    void attached(MapEditor&) override;
    void detached(MapEditor&) override;

    // The session's operations by name.
    void publishSession();
    void handleSessionEvents();
    bool updateFollow(std::array<float, 2> areaPos, bool takesInput, const FollowInput& input);
    void liveMenu();
    void drawPresence(ImDrawList* draw, std::array<float, 2> areaPos, std::array<float, 2> areaSize);
    std::optional<LiveUnit> livePlayerAt(std::array<float, 2> areaPos, std::array<float, 2> point) const;
    void follow(const LiveUnit& unit, const std::string& status);
    void stopFollowing();

    // The panel's and the popup's contents, into the current window; the
    // popup by the map view's top-right corner.
    void drawSessionContents();
    void drawRequestPopup(std::array<float, 2> mapTopRight);
    static constexpr const char* requestPopupName = "##editRequests";

    // The character menu's "Jump in here": whether it is enabled and its tooltip.
    struct JumpInItem {
        bool enabled = false;
        const char* tooltip = "";
    };
    JumpInItem jumpInItem(const LiveUnit& unit) const;

    // The panel's actions.
    void answerRequest(std::uint32_t memberId, std::uint8_t answer);
    void startPlayTest();
    void endPlayTest();
    void publishObjects();

    // What the map view shows of the unpublished changes; none while it
    // shows nothing. The generation changes with every overlay built or
    // dropped.
    PendingOverlayView pendingOverlay() const override {
        return {overlayShows ? &overlay : nullptr, overlayGeneration_};
    }

    qor::mapedit::SessionClient& client;

    // The Session panel's state.
    bool sessionPanelOpen = true;
    std::array<char, 128> editRequestNote{};
    std::string hostLine;
    int playTestMode = 0;
    bool playTestPlayersCanDie = false;

    // The live view's state.
    bool following = false;
    std::uint16_t followedId = 0;

    std::uint32_t memberId = 0;
    qor::mapedit::LockTable lockCopy;

    // Where others join a session this program hosts: the port it took (0
    // when not hosting here), and whether only this computer may join.
    std::uint16_t joinPort = 0;
    bool joinLoopbackOnly = false;

private:
    bool helloFlag(std::uint8_t flag) const;
    bool playTestRunning() const { return helloFlag(4); }
    std::string ownName() const;
    void status(const std::string& text) { editor_.setStatus(text); }
    void forgetOverlayKeys();
    void takeLocks();
    void undoRefused(std::uint32_t token);
    void convertLiveUnits();
    void setOwnPresence();
    std::optional<LiveUnit> livePlayerNamed(const std::string& name) const;
    void memberRows();
    void hostSections();
    void settingsSection();
    // Follow and Jump in for a member's live character, beside what the row
    // shows before them, or each on its own line when `stacked`.
    void followButtons(const qor::mapedit::SessionRosterEntry& member, bool stacked = false);

    MapEditor& editor_;
    qor::mapedit::PendingOverlay overlay;
    bool overlayShows = false;
    bool overlayKept = false;
    std::uint64_t overlayGeneration_ = 0;
    // What the shown overlay was built from: the map view's revision, the
    // history's revision, the published version, the view mode, the layers.
    std::array<std::uint64_t, 5> overlayKeys{};
    std::optional<std::uint64_t> seenDocRevision;
    std::optional<std::uint32_t> seenLiveRevision;
    // The first time in step the view goes to the session's map; later
    // re-syncs leave the view where the member put it.
    bool viewOnSessionMap = false;
};

} // namespace qorsdl::editor
