#include "server/creatures/npc_dialogs.h"

#include "qor/net/message_table.h"
#include "server/world/fight.h"
#include "server/world/mode_hooks.h"
#include "server/world/script_host.h"
#include "server/world/server_object.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qor::server {

namespace {

constexpr std::uint8_t kYesNo = 1;

// Fields of the window message.
constexpr std::size_t kKeyAt = 2, kKeySize = 32;
constexpr std::size_t kNameAt = 34, kNameUnits = 31;
constexpr std::size_t kSoundAt = 98;
constexpr std::size_t kPictureAt = 102, kPictureSize = 32;
constexpr std::size_t kTypeAt = 134;

bool isMonsterWithRecord(const ServerObject& o) {
    return o.hasClass(object_class::MONSTER) && o.monsterData;
}

std::string_view cutAtNul(std::string_view s) {
    return s.substr(0, s.find('\0'));
}

// Puts a text into a field of `size` bytes, cut so that its NUL fits too.
void putField(std::array<std::uint8_t, dialog_message::openSize>& m, std::size_t at, std::size_t size,
              std::string_view text) {
    text = cutAtNul(text).substr(0, size - 1);
    std::memcpy(m.data() + at, text.data(), text.size());
    m[at + text.size()] = 0;
}

} // namespace

bool hasDialog(const ServerObject& creature) {
    return creature.monsterData && creature.monsterData->dialogStart != noDialogFunction &&
           creature.monsterData->dialogEnd != noDialogFunction;
}

void setDialog(ServerObject& creature, std::uint8_t type, std::int32_t start, std::int32_t end) {
    if (!isMonsterWithRecord(creature) || start == -1 || end == -1)
        return;
    MonsterData& m = *creature.monsterData;
    m.dialogType = type;
    m.dialogStart = static_cast<std::uint32_t>(start);
    m.dialogEnd = static_cast<std::uint32_t>(end);
    creature.setStatusBits(talkableBit);
}

void cancelDialog(ServerObject& creature) {
    if (!isMonsterWithRecord(creature))
        return;
    creature.monsterData->dialogStart = noDialogFunction;
    creature.clearStatusBits(talkableBit);
}

void setStoryPicture(ServerObject& creature, std::string_view name) {
    if (isMonsterWithRecord(creature))
        creature.monsterData->dialogPicture = std::string(cutAtNul(name));
}

std::uint8_t dialogAnswer(const ServerObject* creature) {
    return creature != nullptr && isMonsterWithRecord(*creature) ? creature->monsterData->dialogAnswer : 0;
}

std::optional<std::uint32_t> dialogStart(const ServerObject& player, const ServerObject& creature) {
    if (!player.hasClass(object_class::PLAYER) || player.hasFlag(object_flag::DEAD | object_flag::DESTROYED))
        return std::nullopt;
    if (!creature.hasClass(object_class::MONSTER) || (creature.stateBits & talkableBit) == 0 || !hasDialog(creature))
        return std::nullopt;
    return creature.monsterData->dialogStart;
}

bool talkToNpc(World& world, ServerObject& player, ServerObject& creature) {
    const std::optional<std::uint32_t> start = dialogStart(player, creature);
    if (!start)
        return false;
    if (world.mapScript != nullptr)
        world.mapScript->callFunction(*start, player.id, creature.id);
    return true;
}

std::u16string dialogDisplayName(World& world, const ServerObject& creature) {
    std::string_view name;
    if (creature.name != nullptr && !creature.name->name.empty())
        name = creature.name->name;
    else if (creature.typeAtom != nullptr)
        name = creature.typeAtom->name;
    name = cutAtNul(name);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name = name.substr(colon + 1);
    std::string key = "NPC:";
    for (char c : name)
        if (c != '_')
            key += c;
    return lookupText(world, key).text;
}

std::array<std::uint8_t, dialog_message::openSize> buildDialogMessage(World& world, const ServerObject* creature,
                                                                      std::uint32_t sound, std::string_view key) {
    std::array<std::uint8_t, dialog_message::openSize> m{};
    m[0] = dialog_message::Code;
    m[1] = dialog_message::Open;
    // Each text keeps to its own field: a long key or picture name would
    // otherwise run over the name and the dialog type.
    putField(m, kKeyAt, kKeySize, key);
    if (creature != nullptr) {
        const std::u16string name = dialogDisplayName(world, *creature);
        for (std::size_t i = 0; i < kNameUnits && i < name.size() && name[i] != 0; ++i) {
            m[kNameAt + 2 * i] = static_cast<std::uint8_t>(name[i] & 0xFF);
            m[kNameAt + 2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
        }
    }
    const bool record = creature != nullptr && creature->monsterData;
    m[kTypeAt] = record ? creature->monsterData->dialogType : 0;
    for (std::size_t i = 0; i < 4; ++i)
        m[kSoundAt + i] = static_cast<std::uint8_t>(sound >> (8 * i));
    std::string_view picture = "ShopKeeperPic";
    if (record && !creature->monsterData->dialogPicture.empty())
        picture = creature->monsterData->dialogPicture;
    putField(m, kPictureAt, kPictureSize, picture);
    return m;
}

void tellStory(Fight& ctx, ServerObject* player, ServerObject* creature, std::uint32_t sound, std::string_view key) {
    if (creature == nullptr || player == nullptr || !player->hasClass(object_class::PLAYER) || !player->playerData)
        return;
    World& w = ctx.world;
    player->playerData->talkingTo = creature->id;
    const auto message = buildDialogMessage(w, creature, sound, key);
    w.queueMessage(std::vector<std::uint8_t>(message.begin(), message.end()), 1, player->id);
    w.freeze(ctx, *player, false);
}

void answerDialog(Fight& ctx, ServerObject& player, std::uint8_t answer) {
    // Without an open window there is nothing to answer: a player whom a
    // script holds stays held.
    if (!player.playerData || player.playerData->talkingTo == 0)
        return;
    World& w = ctx.world;
    w.unfreeze(ctx, player, false);
    const std::uint32_t partner = player.playerData->talkingTo;
    // The window closes whatever became of the creature.
    w.queueMessage({dialog_message::Code, dialog_message::Close}, 1, player.id);
    player.playerData->talkingTo = 0;
    ServerObject* creature = w.objectById(partner);
    if (creature == nullptr || !hasDialog(*creature))
        return;
    MonsterData& m = *creature->monsterData;
    m.dialogAnswer = m.dialogType == kYesNo ? answer : 0;
    if (w.mapScript != nullptr)
        w.mapScript->callFunction(m.dialogEnd, player.id, creature->id);
}

DialogRequestResult handleDialogRequest(Fight& ctx, ServerObject& player, std::span<const std::uint8_t> bytes) {
    using enum DialogRequest;
    if (bytes.size() < 2 || bytes[0] != dialog_message::Code)
        return {Malformed, "not a dialog message"};
    // The message catalogue knows which sub-codes a client sends and how
    // long each is.
    const qor::net::SubMessageInfo* info = qor::net::subMessageInfo(dialog_message::Code, bytes[1]);
    if (info == nullptr || info->sizeToServer == 0 || info->sizeToServer == qor::net::kVariableSize)
        return {Ignored, "sub-code not taken from clients"};
    if (bytes.size() < info->sizeToServer)
        return {Malformed, "shorter than its sub-code's size"};
    switch (bytes[1]) {
        case dialog_message::Talk: {
            const std::uint16_t code = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
            World& w = ctx.world;
            ServerObject* creature = w.objectByPlainRef(code);
            if (creature == nullptr || creature->destroyed() || creature->deleted || creature->networkNumber() != code)
                return {Refused, "no such creature"};
            if (player.hasFlag(object_flag::NO_UPDATE))
                return {Refused, "the player is held"};
            // A client may only talk to a creature on its screen and in sight.
            const PlayerData* pd = player.playerData.get();
            if (pd == nullptr)
                return {Refused, "not a player"};
            if (std::fabs(creature->x - player.x) > pd->viewHalfWidth ||
                std::fabs(creature->y - player.y) > pd->viewHalfHeight)
                return {Refused, "the creature is out of view"};
            if (!w.seams->motion->canSee(w, player, *creature))
                return {Refused, "the creature is out of sight"};
            if (w.modeHooks != nullptr && !w.modeHooks->mayTalk(ctx, player, *creature))
                return {Refused, "the game mode refused"};
            if (!talkToNpc(w, player, *creature))
                return {Refused, "the creature has no dialog"};
            return {Done, {}};
        }
        case dialog_message::Answer:
            answerDialog(ctx, player, bytes[2]);
            return {Done, {}};
        default:
            return {Ignored, "sub-code not taken from clients"};
    }
}

} // namespace qor::server
