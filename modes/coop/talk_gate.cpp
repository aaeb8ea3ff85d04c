// The talk gate: a character talks with one member at a time, and a talk
// whose dialog can play a story scene belongs to the host, whose screen the
// scene runs on.

#include "modes/coop/coop_director.h"

#include "modes/coop/story_scenes.h"

#include "server/script/world_script.h"
#include "server/world/fight.h"
#include "server/world/world.h"

namespace qor::coop {

using qor::server::ServerObject;

namespace {

constexpr std::uint32_t kTalkable = 0x10;
constexpr std::uint32_t kNoFunction = 0xFFFFFFFFu;
constexpr std::uint32_t kTalkTopic = 0xFFFFFFFFu;

} // namespace

bool CoopDirector::mayTalk(qor::server::Fight& ctx, ServerObject& player, ServerObject& npc) {
    namespace cls = qor::server::object_class;
    namespace flag = qor::server::object_flag;
    if (!host_ || !player.hasClass(cls::PLAYER) || !npc.hasClass(cls::MONSTER) ||
        player.hasFlag(flag::DEAD | flag::DESTROYED) || !(npc.stateBits & kTalkable) || !npc.monsterData ||
        npc.monsterData->dialogStart == kNoFunction || npc.monsterData->dialogEnd == kNoFunction)
        return true;
    for (ServerObject* other : partyObjects()) {
        if (other == &player || !other->playerData || other->playerData->talkingTo != npc.id)
            continue;
        noticeSomeoneTalking(player, *other);
        return false;
    }
    if (isHostPlayer(&player))
        return true;
    if (auto* script = dynamic_cast<qor::server::WorldScript*>(ctx.world.mapScript)) {
        const qor::script::Program& program = script->program();
        if (playsStoryScene(program, static_cast<std::int32_t>(npc.monsterData->dialogStart)) ||
            playsStoryScene(program, static_cast<std::int32_t>(npc.monsterData->dialogEnd))) {
            noticeHostOnly(player, kTalkTopic);
            return false;
        }
    }
    return true;
}

} // namespace qor::coop
