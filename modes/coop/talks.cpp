// Talks told to the party: who is talking to whom (the co-op clients get
// the text too), the host's story-scene dialog shown on every member's
// screen, and both closed once the talker stops talking.

#include "modes/coop/coop_director.h"

#include "modes/coop/story_scenes.h"

#include "server/host/game_host.h"
#include "server/script/world_script.h"
#include "server/world/handler_atom.h"
#include "server/world/monster_data.h"
#include "server/world/world.h"

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr std::uint8_t kDialog = 0xD0;
constexpr std::uint8_t kOpenDialog = 0x03;
constexpr std::uint8_t kCloseDialog = 0x04;

std::string asciiName(std::u16string_view name) {
    std::string out;
    for (char16_t u : name)
        out.push_back(u > 0x7F ? '?' : static_cast<char>(u));
    return out;
}

// "HumanGuard" reads "Human Guard": a space before each capital that
// follows a small letter.
std::string spacedTypeName(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i > 0 && name[i] >= 'A' && name[i] <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z')
            out.push_back(' ');
        out.push_back(name[i]);
    }
    return out;
}

bool stillTalking(const ServerObject* unit) {
    return unit && !(unit->flags & qor::server::object_flag::DESTROYED) && unit->playerData &&
           unit->playerData->talkingTo != 0;
}

} // namespace

void CoopDirector::relayTalk(ServerObject& talker, std::string_view text) {
    if (!host_ || !talker.playerData || talker.playerData->talkingTo == 0)
        return;
    qor::server::World& w = world();
    const std::uint32_t partnerId = talker.playerData->talkingTo;
    const ServerObject* partner = w.objectById(partnerId);
    Talk talk;
    talk.active = true;
    talk.talker = talker.networkNumber();
    talk.listener = partner ? partner->networkNumber() : std::uint16_t{0};
    talk.text = std::string(text);
    const std::vector<std::uint8_t> bytes = encodeTalk(talk);
    const bool tellStock = !talkOpen_ || mirrorTalker_ != talker.id || mirrorNpc_ != partnerId;
    mirrorTalker_ = talker.id;
    talkOpen_ = true;
    mirrorNpc_ = partnerId;
    std::string line;
    if (partner && tellStock)
        line = asciiName(talker.playerData->playerName) + " is talking to " +
               spacedTypeName(partner->typeAtom ? std::string_view(partner->typeAtom->name) : std::string_view()) + ".";
    for (PartyMember& m : party_) {
        const ServerObject* unit = host_->playerObject(m.player);
        if (unit == &talker)
            continue;
        if (m.coopClient)
            sendToMember(m, bytes);
        else if (!line.empty())
            tellMember(m, kPartyNotice, line);
    }
}

void CoopDirector::mirrorDialog(ServerObject& hostUnit, std::size_t queued) {
    if (!host_ || party_.size() <= 1 || !hostUnit.playerData || hostUnit.playerData->talkingTo == 0)
        return;
    qor::server::World& w = world();
    const ServerObject* partner = w.objectById(hostUnit.playerData->talkingTo);
    if (!partner || !partner->monsterData)
        return;
    if (!wideScreenOn_) {
        auto* script = dynamic_cast<qor::server::WorldScript*>(w.mapScript);
        if (!script ||
            (!playsStoryScene(script->program(), static_cast<std::int32_t>(partner->monsterData->dialogStart)) &&
             !playsStoryScene(script->program(), static_cast<std::int32_t>(partner->monsterData->dialogEnd))))
            return;
    }
    const std::vector<qor::server::OutgoingMessage>& queue = w.clientMessages;
    const qor::server::OutgoingMessage* open = nullptr;
    for (std::size_t i = std::min(queued, queue.size()); i < queue.size(); ++i)
        if (queue[i].target == hostUnit.id && queue[i].bytes.size() >= 2 && queue[i].bytes[0] == kDialog &&
            queue[i].bytes[1] == kOpenDialog)
            open = &queue[i];
    if (!open)
        return;
    const std::vector<std::uint8_t> bytes = open->bytes; // the sends below grow the queue
    sceneTalker_ = hostUnit.id;
    for (const PartyMember& m : party_) {
        const ServerObject* unit = host_->playerObject(m.player);
        if (m.isHost || !unit)
            continue;
        sceneViewers_.insert(unit->id);
        sendToMember(m, bytes);
    }
}

void CoopDirector::closeMirroredDialog() {
    if (!host_ || sceneTalker_ == 0 || stillTalking(world().objectById(sceneTalker_)))
        return;
    for (const PartyMember& m : party_)
        if (const ServerObject* unit = host_->playerObject(m.player); unit && sceneViewers_.count(unit->id))
            sendToMember(m, {kDialog, kCloseDialog});
    sceneViewers_.clear();
    sceneTalker_ = 0;
}

void CoopDirector::endTalkRelay() {
    if (!host_ || !talkOpen_)
        return;
    const ServerObject* talker = world().objectById(mirrorTalker_);
    if (stillTalking(talker))
        return;
    Talk end;
    end.talker = talker ? talker->networkNumber() : std::uint16_t{0};
    const std::vector<std::uint8_t> bytes = encodeTalk(end);
    mirrorNpc_ = 0;
    talkOpen_ = false;
    for (const PartyMember& m : party_) {
        const ServerObject* unit = host_->playerObject(m.player);
        if (m.coopClient && (!unit || unit->id != mirrorTalker_))
            sendToMember(m, bytes);
    }
    mirrorTalker_ = 0;
}

} // namespace qor::coop
