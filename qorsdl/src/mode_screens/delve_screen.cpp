#include "qorsdl/src/mode_screens/delve_screen.h"

#include "qorsdl/src/draw/sprite_cache.h"
#include "qorsdl/src/ingame/quick_bar.h"
#include "qorsdl/src/mode_screens/mode_screen_link.h"
#include "qorsdl/src/mode_screens/mode_ui_table.h"

#include "modes/delve/client/delve_client.h"
#include "qor/things/thing_db.h"

#include <memory>
#include <string>

namespace qorsdl {
namespace {

// A sprite of the cache by its image name: the bag's, else one that only
// the HD image pack adds; a name neither has gives null without asking the
// decoder.
Sprite* spriteNamed(SpriteCache* cache, std::string name) {
    if (!cache)
        return nullptr;
    qor::things::ImageRef ref;
    ref.name = name;
    const int id = cache->idOfName(ref);
    return id < 0 ? cache->packSprite(name) : cache->get(id);
}

} // namespace

DelveUi::DelveUi(ModeScreenLink& link) {
    run_.imageByName = [&link](std::string_view name) {
        return spriteNamed(link.sprites(), "Vadov/" + std::string(name));
    };
    campfire_.spellName = [&link](std::uint8_t spell) -> std::string {
        const qor::things::ThingDb* things = link.things();
        const qor::things::SpellRecord* record = things ? things->spell(spell) : nullptr;
        if (!record || record->title.empty())
            return {};
        return link.keyText(record->title);
    };
    campfire_.spellIcon = [&link](std::uint8_t spell) -> Sprite* {
        const qor::things::ThingDb* things = link.things();
        SpriteCache* cache = link.sprites();
        if (!things || !cache)
            return nullptr;
        const std::optional<qor::things::ImageRef> icon = iconImage(*things, spell, false, false);
        const int id = icon ? cache->indexOf(*icon) : -1;
        return id < 0 ? nullptr : cache->get(id);
    };
    refresh(link);
}

DelveUi::~DelveUi() = default;

void DelveUi::refresh(ModeScreenLink& link) {
    Font* font = link.font();
    run_.font = font;
    campfire_.font = font;
    altar_.font = font;
    run_.leaderboardSite = link.leaderboardSite();
}

void DelveUi::pointAtClient() {
    run_.records = client_ ? &client_->records : nullptr;
    run_.bonus = client_ ? &client_->objective : nullptr;
}

void DelveUi::bind(qor::modes::ClientMode* mode) {
    client_ = dynamic_cast<qor::client::DelveClient*>(mode);
    inRun_ = false;
    pointAtClient();
    run_.lookAtBonus(client_ ? client_->objectiveVersion : 0, SDL_GetTicks());
}

std::optional<GameOverText> DelveUi::gameOverText() {
    if (!client_)
        return std::nullopt;
    GameOverText t;
    // Back in the lobby (no run map after one, or after the host's reset)
    // the party has fallen and the lobby says so: the box that asked the
    // player to watch the others closes. A session that never heard of a
    // run is no Delving game: its game over is the quest's own.
    if (!client_->runMap) {
        if (client_->mapVersion == 0)
            return std::nullopt;
        t.hidden = true;
        return t;
    }
    t.title = "Fallen in the Delve";
    t.text =
        "Your delve is over. {continue}: watch the others go on; when the whole party has fallen it goes back to "
        "the lobby. {quit}: leave the game.";
    t.keepDetail = false;
    return t;
}

bool DelveUi::handleEvent(ModeScreenLink& link, const SDL_Event& event, int width, int height, float hudScale) {
    if (!client_)
        return false;
    refresh(link);
    const qor::server::delvemap::RunMap* map = client_->runMap ? &*client_->runMap : nullptr;
    if (run_.handleEvent(event, map, width, height, hudScale))
        return true;
    const ChoiceResult fire = campfire_.handleEvent(event, client_->campfireOffer, width, height, hudScale);
    if (fire.consumed) {
        if (fire.chosen)
            client_->chooseSpell(*fire.chosen);
        return true;
    }
    const ChoiceResult altar = altar_.handleEvent(event, client_->altarOffer, width, height, hudScale);
    if (altar.consumed && altar.chosen)
        client_->chooseBlessing(*altar.chosen);
    return altar.consumed;
}

void DelveUi::update(ModeScreenLink& link) {
    if (!client_)
        return;
    refresh(link);
    pointAtClient();
    run_.lookAtBonus(client_->objectiveVersion, SDL_GetTicks());
    run_.lookAtEngaged(client_->runMap.has_value());
    // A run takes back what the lobby's book lent and the bars lose it; back
    // in the lobby (a wipe, or the delve done) the bars get the lobby's back.
    if (client_->runMap) {
        inRun_ = true;
    } else if (inRun_) {
        inRun_ = false;
        link.reloadSpellBars();
        SDL_Log("delve: back in the lobby: the spell bars read again for the lobby's book");
    }
}

void DelveUi::drawScreen(ModeScreenLink& link, SDL_Renderer* renderer, const HudFrame& frame) {
    if (!client_ || !frame.shown || !renderer)
        return;
    refresh(link);
    const qor::server::delvemap::RunMap* map = client_->runMap ? &*client_->runMap : nullptr;
    run_.draw(renderer, map, frame.width, frame.height, frame.scale, frame.mouseX, frame.mouseY, frame.ticks);
    campfire_.draw(renderer, client_->campfireOffer, frame.width, frame.height, frame.scale, frame.mouseX,
                   frame.mouseY);
    altar_.draw(renderer, client_->altarOffer, frame.width, frame.height, frame.scale, frame.mouseX, frame.mouseY);
}

bool DelveUi::fake(ModeScreenLink& link, std::string_view switchWord) {
    if (!client_ || !playDelveSample(*client_, switchWord))
        return false;
    if (switchWord == "--fake-records" || switchWord == "--fake-delve") {
        // Seen first, so that the next update does not take the sample's
        // map for a run just started and close the panel again.
        refresh(link);
        pointAtClient();
        run_.lookAtBonus(client_->objectiveVersion, SDL_GetTicks());
        run_.lookAtEngaged(client_->runMap.has_value());
        run_.open = true;
    }
    return true;
}

void registerModeUi_delve(std::vector<ModeUiEntry>& table) {
    ModeUiEntry entry;
    entry.name = "delve";
    entry.makeUi = [](ModeScreenLink& link) -> std::unique_ptr<ModeUi> { return std::make_unique<DelveUi>(link); };
    entry.switches = {"--fake-delve", "--fake-campfire", "--fake-records", "--fake-blessing"};
    table.push_back(std::move(entry));
}

} // namespace qorsdl
