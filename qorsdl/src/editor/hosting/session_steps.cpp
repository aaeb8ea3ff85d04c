// The "session-" automation steps: waiting for the session to reach a state,
// placing near the member's own character, the camera, following and jumping
// in, the panel and the dialog, and the session panel's actions. The End the
// Session? prompt's answers are the runner's own steps.

#include "qorsdl/src/editor/hosting/editor_hosting.h"

#include "qorsdl/src/editor/session_face/session_face.h"

#include <cmath>
#include <string_view>

namespace qorsdl::editor {
namespace {

// The word matches the whole text, or for a word ending in ':' its start;
// the rest is the argument.
bool matches(const std::string& step, std::string_view word, std::string& argument) {
    if (word.ends_with(':')) {
        if (!step.starts_with(word))
            return false;
        argument = step.substr(word.size());
        return true;
    }
    return step == word;
}

const LiveUnit* firstLivePlayer(const std::vector<LiveUnit>& units, const std::string& name) {
    for (const LiveUnit& unit : units)
        if (unit.player && unit.name == name && std::isfinite(unit.x) && std::isfinite(unit.y))
            return &unit;
    return nullptr;
}

} // namespace

bool SessionHosting::sessionStep(MapEditor& e, const std::string& step) {
    if (!step.starts_with("session-"))
        return false;
    SessionFace* face = dynamic_cast<SessionFace*>(e.session);
    qor::mapedit::SessionClient* client = face ? &face->client : nullptr;
    // A waiting step comes back after the runner's five-frame pause.
    const auto wait = [&] {
        e.automationSteps.insert(e.automationSteps.begin(), step);
        e.waitFrames = 5;
        return true;
    };
    std::string arg;
    if (matches(step, "session-wait-synced", arg)) {
        if (!client || !client->inStep())
            wait();
        return true;
    }
    if (matches(step, "session-wait-editor", arg)) {
        const bool roundRuns = client && client->hello() && (client->hello()->flags & 4) != 0;
        if (!client || !client->inStep() || client->role() < 2 || roundRuns)
            wait();
        return true;
    }
    if (matches(step, "session-wait-request", arg)) {
        if (!client || client->editRequests().empty())
            wait();
        return true;
    }
    if (matches(step, "session-place-near-me:", arg)) {
        const qor::mapedit::SessionLiveUnit* own = nullptr;
        if (client) {
            const std::string name = client->memberName(face->memberId);
            for (const auto& unit : client->liveUnits())
                if ((unit.flags & 1) != 0 && unit.name == name) {
                    own = &unit;
                    break;
                }
        }
        if (!own)
            return wait();
        const int x = own->x, y = own->y;
        if (e.objectTools) {
            e.objectTools->runStep(e, "object:" + arg);
            e.objectTools->runStep(e, "place:" + std::to_string(x + 60) + "," + std::to_string(y - 20));
        }
        e.viewCentre = {static_cast<float>(x), static_cast<float>(y)};
        e.viewPlaced = true;
        return true;
    }
    if (matches(step, "session-camera-to:", arg)) {
        const qor::mapedit::SessionLiveUnit* last = nullptr;
        if (client)
            for (const auto& unit : client->liveUnits())
                if ((unit.flags & 1) != 0 && unit.name == arg)
                    last = &unit;
        if (!last)
            return wait();
        e.viewCentre = {static_cast<float>(last->x), static_cast<float>(last->y)};
        e.viewPlaced = true;
        return true;
    }
    if (matches(step, "session-play", arg)) {
        if (e.sessionLink.playHere)
            e.sessionLink.playHere();
        return true;
    }
    if (matches(step, "session-follow:", arg)) {
        const LiveUnit* unit = firstLivePlayer(e.liveUnits, arg);
        if (!unit || !face)
            return wait();
        face->follow(*unit, "Following " + arg);
        return true;
    }
    if (matches(step, "session-jump:", arg)) {
        const LiveUnit* unit = firstLivePlayer(e.liveUnits, arg);
        if (!unit || !e.session)
            return wait();
        const LiveUnit chosen = *unit;
        e.session->jumpIn(e, chosen);
        return true;
    }
    if (matches(step, "session-private-test", arg)) {
        e.registry.run("play.start");
        return true;
    }
    if (matches(step, "session-show", arg)) {
        if (face)
            face->sessionPanelOpen = true;
        if (e.imgui && e.imgui->initialised())
            e.imgui->dock().focusWindow("Session");
        return true;
    }
    if (matches(step, "session-setup", arg)) {
        e.openHostSessionDialog([&e](SessionSetup s) { e.setStatus("Would host " + s.sessionMapName); }, {});
        return true;
    }
    // The Session panel's actions need a session.
    if (!e.session) {
        e.setStatus("Not in a session: " + step);
        return true;
    }
    if (matches(step, "session-request:", arg)) {
        if (face) {
            face->editRequestNote.fill('\0');
            arg.copy(face->editRequestNote.data(), face->editRequestNote.size() - 1);
        }
        e.session->askToEdit();
        return true;
    }
    if (matches(step, "session-approve-all", arg)) {
        if (face) {
            const std::vector<qor::mapedit::EditRequest> waiting = client->editRequests();
            for (const auto& request : waiting)
                face->answerRequest(request.memberId, 1);
        }
        return true;
    }
    if (matches(step, "session-end", arg)) {
        // The Session panel's End Session...: the prompt goes up.
        e.requestEndSession();
        return true;
    }
    if (matches(step, "session-publish", arg)) {
        e.session->publish(e);
        return true;
    }
    if (matches(step, "session-playtest:start", arg)) {
        if (face)
            face->startPlayTest();
        return true;
    }
    if (matches(step, "session-playtest:end", arg)) {
        if (face)
            face->endPlayTest();
        return true;
    }
    e.setStatus("No session step " + step);
    return true;
}

} // namespace qorsdl::editor
