// Attaching, the client's events, the locks, and what the editor asks of
// the session through its seams.

#include "qorsdl/src/editor/session_face/session_face.h"

#include "mapedit/base/session_tables.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/selection_keys.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace qorsdl::editor {

using qor::mapedit::playTestModes;

LiveUnit liveUnitOf(const qor::mapedit::SessionLiveUnit& unit) {
    LiveUnit out;
    out.id = unit.objectId;
    out.type = unit.thingType;
    out.team = unit.team;
    out.name = unit.name;
    out.x = unit.x;
    out.y = unit.y;
    out.player = (unit.flags & 1) != 0;
    out.stockClient = (unit.flags & 2) != 0;
    out.observing = (unit.flags & 4) != 0;
    out.direction = static_cast<std::uint8_t>(unit.pose >> 4);
    out.hasDirection = true;
    out.action = out.player ? unit.animation : static_cast<std::uint8_t>(unit.pose & 0x0F);
    out.animationKey = out.action;
    return out;
}

SessionFace::SessionFace(MapEditor& editor, qor::mapedit::SessionClient& c) : client(c), editor_(editor) {}

bool SessionFace::helloFlag(std::uint8_t flag) const {
    return client.hello() && (client.hello()->flags & flag) != 0;
}

std::string SessionFace::ownName() const {
    return client.memberName(memberId);
}

std::optional<std::uint32_t> SessionFace::submit(const qor::mapedit::Edit& edit, qor::mapedit::Edit& inverse,
                                                 std::string& reason) {
    return client.submit(edit, &inverse, &reason);
}

EditorSession::StepResult SessionFace::submitStep(const qor::mapedit::Edit& edit,
                                                  const qor::mapedit::Edit& counterpart) {
    const qor::mapedit::StepResult r = client.undoOrRedo(edit, counterpart);
    return {r.sent, r.nothingLeft, r.error, r.leftMessage};
}

void SessionFace::takeOver(const qor::mapedit::ElementKey& key) {
    client.takeOver(key);
    lockCopy = client.locks();
}

void SessionFace::setWantedLocks(const qor::mapedit::ElementKeys& wanted) {
    // Refusals come back as lock events.
    client.requestLocks(wanted);
}

std::string SessionFace::memberName(std::uint32_t id) const {
    return client.memberName(id);
}

void SessionFace::setShownDocument(qor::mapedit::MapDocument* doc) {
    client.setShownDocument(doc);
}

void SessionFace::setHold(bool hold) {
    client.setHold(hold);
}

int SessionFace::role() const {
    return client.role();
}

std::uint64_t SessionFace::changes() const {
    return client.docRevision();
}

std::map<std::uint32_t, std::string> SessionFace::problems() const {
    std::map<std::uint32_t, std::string> out;
    for (const auto& [id, problem] : client.problems())
        if (problem.present)
            out[id] = problem.text;
    return out;
}

std::optional<EditorSession::UnitMember> SessionFace::memberOfUnit(std::uint16_t unitId) const {
    for (const auto& e : client.editors())
        if (e.objectId == unitId)
            return UnitMember{e.memberId, e.state};
    return std::nullopt;
}

std::optional<std::uint16_t> SessionFace::followed(const MapEditor&) const {
    if (!following)
        return std::nullopt;
    return followedId;
}

std::string SessionFace::mapName(const MapEditor&) const {
    return client.hello() ? client.hello()->mapName : std::string{};
}

void SessionFace::attached(MapEditor&) {
    MapEditor& e = editor_;
    e.mapName = mapName(e);
    memberId = client.myId();
    e.ownEditorId = memberId;
    lockCopy = client.locks();
    e.lockTable = lockCopy;
    e.sessionChangesSeen = ~std::uint64_t{0};
    seenLiveRevision.reset();
    forgetOverlayKeys();
    status(client.inStep() ? "In the session: " + e.mapName : std::string("Joining the session..."));
}

void SessionFace::detached(MapEditor&) {
    following = false;
    if (overlayKept || overlayShows) {
        if (editor_.mapView && editor_.mapView->revision() == overlayKeys[0])
            editor_.mapView->showPending({});
        overlay = {};
        overlayKept = overlayShows = false;
        ++overlayGeneration_;
    }
}

void SessionFace::publishSession() {
    if (client.role() != 3) {
        status("Only the session's host publishes");
        return;
    }
    if (editor_.scriptPanel)
        editor_.scriptPanel->commitEdit(editor_);
    client.publish(true);
    status("Publishing: the map changes for everyone (stock clients download it)");
}

void SessionFace::publishObjects() {
    if (client.role() == 3)
        client.publish(false);
}

void SessionFace::askToEdit() {
    const std::string note(editRequestNote.data(), strnlen(editRequestNote.data(), editRequestNote.size() - 1));
    client.askToEdit(note);
    status("Asked the host for edit rights");
}

void SessionFace::answerRequest(std::uint32_t id, std::uint8_t answer) {
    client.answerEditRequest(id, answer);
}

void SessionFace::startPlayTest() {
    const auto& modes = playTestModes();
    const auto row = static_cast<std::size_t>(std::clamp(playTestMode, 0, static_cast<int>(modes.size()) - 1));
    client.playTest(true, modes[row].flag, playTestPlayersCanDie);
}

void SessionFace::endPlayTest() {
    client.playTest(false, 256, false);
}

void SessionFace::reloadSessionScript(bool hot) {
    if (!client.inStep() || client.role() < 2 || playTestRunning()) {
        status("Only editors can reload the session's script");
        return;
    }
    client.reloadScript(hot);
    status(std::string("Asked the host to ") + (hot ? "hot-reload" : "restart") +
           " the script for everyone in the game");
}

void SessionFace::forgetOverlayKeys() {
    overlayKeys.fill(~std::uint64_t{0});
}

void SessionFace::takeLocks() {
    MapEditor& e = editor_;
    lockCopy = client.locks();
    e.lockTable = lockCopy;
    std::size_t dropped = 0;
    qor::mapedit::Selection kept =
        qor::mapedit::dropLockedByOthers(e.document, e.selection, lockCopy, memberId, &dropped);
    if (dropped > 0) {
        e.selection = std::move(kept);
        status(std::to_string(dropped) + (dropped == 1 ? " item" : " items") + " let go: being edited by others");
    }
    std::erase_if(e.heldElements, [&](const qor::mapedit::ElementKey& key) {
        const auto holder = lockCopy.holder(key);
        return holder && *holder != memberId;
    });
}

// The session client has already taken the op back from the document: the
// newest step goes back without applying anything; an older one stays, for
// its undo passes the undo check, which holds back what it never changed.
void SessionFace::undoRefused(std::uint32_t token) {
    MapEditor& e = editor_;
    const auto it = e.pendingOps.find(token);
    if (it == e.pendingOps.end())
        return;
    if (it->second + 1 == e.absolutePosition())
        e.history.stepBack();
    e.pendingOps.erase(it);
}

void SessionFace::handleSessionEvents() {
    MapEditor& e = editor_;
    if (client.hello()) {
        memberId = client.myId();
        if (e.mapName.empty())
            e.mapName = client.hello()->mapName;
    } else {
        memberId = 0;
    }
    e.ownEditorId = memberId;

    using K = qor::mapedit::SessionEventKind;
    for (qor::mapedit::SessionEvent& event : client.takeEvents()) {
        switch (event.kind) {
            case K::InStep:
                e.history.clear();
                e.selection = {};
                e.stepSelections.clear();
                e.pendingOps.clear();
                if (client.hello())
                    e.mapName = client.hello()->mapName;
                if (e.scriptPanel)
                    e.scriptPanel->loadDocumentScript(e);
                if (!viewOnSessionMap) {
                    viewOnSessionMap = true;
                    e.viewPlaced = false;
                }
                status("In step with the session: " + e.mapName);
                break;
            case K::OtherCommitted:
                if (event.b != 0)
                    status(client.memberName(event.b) + ": " + (event.edit ? event.edit->label : "an edit"));
                break;
            case K::OwnCommitted: {
                const auto it = e.pendingOps.find(event.a);
                if (it == e.pendingOps.end())
                    break;
                const std::uint64_t index = it->second;
                e.pendingOps.erase(it);
                const qor::mapedit::History& h = e.history;
                if (!event.edit || !event.inverse || !e.context.things || index < h.dropped ||
                    index - h.dropped >= h.position)
                    break;
                const auto& step = h.steps[index - h.dropped];
                try {
                    if (qor::mapedit::encodeEdit(*event.edit, *e.context.things) ==
                        qor::mapedit::encodeEdit(step.edit, *e.context.things))
                        break;
                } catch (const std::exception&) {
                    break;
                }
                // A renumbered commit carries no label: the step keeps its own.
                qor::mapedit::Edit committed = std::move(*event.edit);
                if (committed.label.empty())
                    committed.label = step.edit.label;
                qor::mapedit::Edit inverse = std::move(*event.inverse);
                if (inverse.label.empty())
                    inverse.label = step.inverse.label;
                e.history.replaceStep(h.position - (index - h.dropped), std::move(committed), std::move(inverse));
                break;
            }
            case K::Rejected:
                status("Refused by the host: " + event.text);
                undoRefused(event.a);
                break;
            case K::Dropped:
                status("Undone (another's edit came first): " + event.text);
                undoRefused(event.a);
                break;
            case K::RoleChanged:
                hostLine = event.text;
                if (!hostLine.empty())
                    status("Session: " + hostLine);
                break;
            case K::EditRequest:
                if (event.asking && client.role() == 3)
                    status(event.requesterName + " asks to edit");
                break;
            case K::Published:
                status(event.mapChange
                           ? "Published version " + std::to_string(event.version) + ": the map changes for everyone"
                           : std::string("Objects published (auto) for players who join later"));
                forgetOverlayKeys();
                break;
            case K::ScriptDiagnostics:
                status("Script: " + event.diagnosticText);
                break;
            case K::LocksChanged:
            case K::LockAnswer:
                takeLocks();
                break;
            case K::Parked:
                if (!event.text.empty())
                    status("Session: " + event.text);
                break;
            case K::Problem:
                if (event.problemActive) {
                    status("Session problem: " + event.problemText);
                    e.showProblems = true;
                }
                break;
            default:
                break;
        }
    }

    if (client.docRevision() != e.sessionChangesSeen) {
        ++e.history.revision;
        e.selection.prune(e.document);
        e.lastChangeTicks = e.now();
        e.sessionChangesSeen = client.docRevision();
    }
    if (seenLiveRevision != client.liveRevision()) {
        convertLiveUnits();
        seenLiveRevision = client.liveRevision();
    }
    setOwnPresence();
}

void SessionFace::convertLiveUnits() {
    std::vector<LiveUnit> units;
    units.reserve(client.liveUnits().size());
    for (const auto& unit : client.liveUnits())
        units.push_back(liveUnitOf(unit));
    editor_.updateLiveUnits(std::move(units));
}

void SessionFace::setOwnPresence() {
    MapEditor& e = editor_;
    const auto world = e.ui->mouseWorld(e);
    if (!world)
        return;
    const bool floor = e.tool == MapEditor::Tool::Floor;
    client.setPresence(static_cast<std::uint8_t>(e.tool), 1, (*world)[0], (*world)[1],
                       floor ? static_cast<float>(e.brushSize) * 23 : 0.0f);
}

} // namespace qorsdl::editor
