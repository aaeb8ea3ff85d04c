#include "server/script/screen_builtins.h"

#include "qor/net/game_messages.h"
#include "qor/net/message_codec.h"
#include "server/items/inventory.h"
#include "server/world/builtin_args.h"
#include "server/world/fight.h"
#include "server/world/host_client.h"
#include "server/world/text_messages.h"
#include "server/world/world.h"
#include "server/world/world_seams.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace qor::server {

namespace {

namespace net = qor::net;
using namespace object_flag;
using namespace object_class;

constexpr std::uint32_t kPauseForChapter = 4;
constexpr std::uint32_t kPauseLiftedByScript = 7;
constexpr int kChapterFadeFrames = 25;
constexpr int kVoiceVolume = 100;
constexpr std::uint16_t kJournalChapterKinds = 14; // kinds 2, 4 and 8

// The lasting spells a cinematic ends, in this order (75 stands for every
// summon).
constexpr std::array<std::uint32_t, 14> kCinematicEndsSpells = {132, 56, 24, 43, 22, 31, 35, 8, 9, 4, 115, 21, 59, 75};
// Owned objects a cinematic removes.
constexpr std::array<std::string_view, 6> kCinematicRemovesOwned = {"ToxicCloud", "SmallToxicCloud", "Meteor",
                                                                    "SmallFist",  "MediumFist",      "LargeFist"};

bool solo(const World& w) {
    return (w.flags & world_flag::Solo) != 0;
}

std::string_view typeName(const ServerObject& o) {
    return atomName(o.typeAtom);
}

// The chapter message to the host's own player, and the map hidden.
void showChapterScreen(World& w, std::uint8_t chapterIndex, bool starting) {
    if (w.hostClient)
        w.hostClient->setMapDrawn(false);
    if (ServerObject* player = w.localPlayer())
        w.queueMessage(net::encodeToBytes(net::ChapterEnd{chapterIndex, static_cast<std::uint8_t>(starting ? 1 : 0)}),
                       1, player->id);
}

void chapterScreen(World& w, int chapterIndex, bool starting) {
    // Only a solo game stops for the screen: a network game plays on for
    // the others, and nothing there could lift such a pause again.
    w.setPaused(true, kPauseForChapter);
    const auto index = static_cast<std::uint8_t>(chapterIndex);
    if (!w.hostClient) {
        showChapterScreen(w, index, starting);
        return;
    }
    auto wait = std::make_shared<ChapterScreenWait>();
    wait->chapterIndex = index;
    wait->starting = starting;
    w.chapterScreenWait = wait;
    std::weak_ptr<ChapterScreenWait> weak = wait;
    w.hostClient->fadeToBlack(kChapterFadeFrames, true, [weak] {
        if (auto pending = weak.lock())
            pending->faded.store(true, std::memory_order_release);
    });
    // A fade that finished at once shows the screen now.
    showFadedChapterScreen(w);
}

void startupScreen(World& w, int chapter) {
    if (ServerObject* player = w.localPlayer()) {
        w.journalRemove(*player, kJournalChapterKinds);
        const std::vector<std::uint32_t> carried = player->inventory;
        const Items items = Items::of(w);
        for (std::uint32_t id : carried) {
            ServerObject* o = w.objectById(id);
            if (o == nullptr || o->deleted != 0 || !(o->classes & KEY))
                continue;
            items.takeOutOfInventory(*player, *o);
            w.deleteObject(*o);
        }
    }
    chapterScreen(w, chapter - 1, true);
}

void wideScreenOn(World& w) {
    if (w.hostClient) {
        const bool moving = w.hostClient->wideScreenState().first;
        w.hostClient->wideScreen(true);
        if (moving)
            return;
    }
    std::vector<ServerObject*> loose;
    for (auto& [id, o] : w.objects)
        if (!o.destroyed() && o.holderId == 0)
            loose.push_back(&o);
    for (ServerObject* o : loose)
        if ((o->classes & MISSILE) && typeName(*o) != "Pixie")
            w.deleteObject(*o);
    std::minstd_rand fallback;
    Fight ctx{w, w.rng ? *w.rng : fallback, w.frame, w.thingDb, w.modifierTable, w.modeHooks};
    for (ServerObject* o : loose) {
        if (o->classes & MISSILE)
            continue;
        if (o->ownerId != 0) {
            const std::string_view name = typeName(*o);
            bool removed = false;
            for (std::string_view r : kCinematicRemovesOwned)
                removed = removed || name == r;
            if (removed) {
                w.deleteObject(*o);
                continue;
            }
        }
        if (typeName(*o) == "TelekinesisHand")
            o->flags |= NO_COLLIDE;
        for (std::uint32_t spell : kCinematicEndsSpells)
            w.seams->lasting->endLastingOf(ctx, *o, spell);
    }
}

void wideScreenOff(World& w) {
    if (w.hostClient)
        w.hostClient->wideScreen(false);
    for (auto& [id, o] : w.objects)
        if (typeName(o) == "TelekinesisHand")
            o.flags &= ~NO_COLLIDE;
}

void timedSpeech(World& w, ServerObject* speaker, const std::string& key, std::uint32_t frames) {
    if (speaker == nullptr)
        return;
    LookedUpText text = lookupText(w, key);
    w.say(*speaker, text.text, static_cast<std::uint16_t>(frames & 0xFFFF));
    if (solo(w) && w.hostClient && !text.speech.empty())
        w.hostClient->playVoice(text.speech, kVoiceVolume);
}

// In a network game the music stack changes for every client at once.
void musicMessage(World& w, unsigned id) {
    if (id == 202)
        w.queueMessage(net::encodeToBytes(net::MusicPushEvent{}), 1, 0);
    else if (id == 203)
        w.queueMessage(net::encodeToBytes(net::MusicPopEvent{}), 1, 0);
    else
        w.queueMessage(net::encodeToBytes(net::MusicEvent{0, 0}), 1, 0);
}

} // namespace

void showFadedChapterScreen(World& w) {
    std::shared_ptr<ChapterScreenWait> wait = w.chapterScreenWait;
    if (!wait || !wait->faded.load(std::memory_order_acquire))
        return;
    w.chapterScreenWait.reset();
    showChapterScreen(w, wait->chapterIndex, wait->starting);
}

int screenBuiltin(World& w, unsigned id, qor::script::Vm& vm) {
    BuiltinArgs args{w, vm};
    HostClient* host = w.hostClient;
    switch (id) {
        case 114:
        case 115: {
            const auto amount = static_cast<std::uint32_t>(args.popInt());
            const std::string key = args.popString();
            ServerObject* speaker = args.popObject();
            timedSpeech(w, speaker, key, id == 114 ? amount * 30u : amount);
            break;
        }
        case 135:
            if (host)
                host->unblind();
            break;
        case 136:
            if (host)
                host->blind();
            break;
        case 137:
            if (args.popInt() == 1)
                wideScreenOn(w);
            else
                wideScreenOff(w);
            break;
        case 176:
            startupScreen(w, args.popInt());
            break;
        case 187:
            chapterScreen(w, args.popInt() - 1, false);
            break;
        case 196:
            if (host)
                host->stopAllFades();
            w.setPaused(false, kPauseLiftedByScript);
            break;
        case 202:
        case 203:
        case 204:
            if (solo(w)) {
                if (host) {
                    if (id == 202)
                        host->musicPush();
                    else if (id == 203)
                        host->musicPop();
                    else
                        host->music(0, 0);
                }
            } else {
                musicMessage(w, id);
            }
            break;
        case 207: {
            const std::int32_t ending = args.popInt();
            if (host)
                host->endGame(ending);
            break;
        }
        case 208:
            if (host)
                host->playMapIntro(true);
            break;
        default:
            break;
    }
    return 0;
}

} // namespace qor::server
