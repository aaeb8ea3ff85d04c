#include "qorsdl/src/app/test_drivers.h"

#include "qorsdl/src/app/app.h"
#include "qorsdl/src/app/mode_screens_setup.h"
#include "qorsdl/src/app/spell_bars.h"
#include "qorsdl/src/cinematics/cinematics.h"

#include "client/world.h"

#include <fmt/format.h>

#include <limits>
#include <string_view>

namespace qorsdl {
namespace {

constexpr std::uint8_t kGauntlet = 0xF0, kTrade = 0xC9, kDialog = 0xD0, kSpellAward = 0x6F;

struct Message {
    std::vector<std::uint8_t> bytes;
    Message(std::uint8_t opcode, std::uint8_t sub) : bytes{opcode, sub} {}
    Message& u8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Message& u16(std::uint32_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        return *this;
    }
    Message& u32(std::uint32_t v) {
        u16(v & 0xFFFF);
        return u16(v >> 16);
    }
    // Text in a fixed field, zero-padded (cut to the field).
    Message& text(std::string_view s, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i)
            bytes.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
        return *this;
    }
    Message& wide(std::string_view s, std::size_t units) {
        for (std::size_t i = 0; i < units; ++i)
            u16(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
        return *this;
    }
};

struct ShopRow {
    std::uint16_t object;
    std::string_view type;
    std::uint32_t price;
};
constexpr ShopRow kShopRows[] = {
    {0x7F00, "Longsword", 120}, {0x7F01, "RedPotion", 25},  {0x7F02, "RedPotion", 25},
    {0x7F03, "RedPotion", 25},  {0x7F04, "BluePotion", 30}, {0x7F05, "WarHammer", 9000},
};

bool questNotChat(std::uint32_t flags) {
    return (flags & 0x1080u) == 0x1000u;
}

} // namespace

std::vector<std::vector<std::uint8_t>> fakeScreenMessages(Process& process, std::uint32_t kind, std::uint16_t subject) {
    std::vector<std::vector<std::uint8_t>> out;
    switch (kind) {
        case 7:
            out.push_back(Message(kGauntlet, 24).u8(1).bytes);
            out.push_back(Message(kGauntlet, 22).u8(1).u16(subject).bytes);
            out.push_back(Message(kGauntlet, 23).u8(1).u16(subject).bytes);
            break;
        case 8:
            out.push_back(Message(kGauntlet, 2).u16(4).u16(2).u16(37).u32(1).u16(0).bytes);
            break;
        case 1:
        case 3:
            out.push_back(Message(kTrade, 13)
                              .u16(process.typeIdByName("ShopkeeperWarriorsRealm"))
                              .wide("Test Shop", 25)
                              .text("War03b:Shopkeeper", 32)
                              .bytes);
            for (const ShopRow& row : kShopRows)
                out.push_back(Message(kTrade, 8)
                                  .u16(process.typeIdByName(row.type))
                                  .u16(row.object)
                                  .u32(row.price)
                                  .u16(100)
                                  .u16(0)
                                  .u8(0xFF)
                                  .u8(0xFF)
                                  .u8(0xFF)
                                  .u8(0xFF)
                                  .bytes);
            break;
        case 4:
            out.push_back(Message(kTrade, 29).u16(subject).u8(15).u8(0).u8(0).u8(0).bytes);
            break;
        case 2: {
            const std::string& key = process.options.fakeDialogText;
            out.push_back(Message(kDialog, 3)
                              .text(key.empty() ? std::string_view("Con01a:CaptainGreet") : std::string_view(key), 32)
                              .text("Airship Captain", 32)
                              .u32(0)
                              .text("AirshipCaptainPic", 32)
                              .u8(1)
                              .bytes);
            break;
        }
        default:
            break;
    }
    return out;
}

void fakeScreen(LiveGame& game, std::uint32_t kind) {
    if (!game.session)
        return;
    auto& client = game.session->client;
    auto& world = client.world;
    if (kind == 100) {
        if (!modeUisFake(game, game.process.options.modeSwitch)) {
            logLine(fmt::format("fake screen: no mode screen played {}", game.process.options.modeSwitch));
            return;
        }
        logLine(fmt::format("fake screen: {} played", game.process.options.modeSwitch));
        // The mode's screen is what the test looks at: a message of the day
        // held back (behind the quit menu, say) must not open over it later.
        if (game.motdWindow) {
            game.session->motdNew = false;
            if (game.motdWindow->isOpen())
                game.motdWindow->close();
        }
        return;
    }
    if (kind == 4 && world.trade.mode != 1) {
        logLine("fake screen: no shop open to sell to");
        return;
    }
    const std::uint16_t subject = kind == 4 ? world.trade.shopId : client.localPlayerId;
    for (const auto& m : fakeScreenMessages(game.process, kind, subject))
        world.apply(m.data(), m.size(), world.currentFrame);
    if (kind == 1 || kind == 3)
        logLine(fmt::format("fake screen: {} applied (the shop of {} lists {} items)", kind, world.trade.shopText,
                            world.trade.shopItems.size()));
    else
        logLine(fmt::format("fake screen: {} applied", kind));
    if (kind == 7 && game.rankScreen && game.rankScreen->view() != 1)
        game.rankScreen->cycle(true, false);
}

void fakeScreenStep(LiveGame& game, std::uint64_t t) {
    const std::uint32_t kind = game.process.options.fakeScreen;
    if (kind == 0 || !game.session)
        return;
    if (kind == 7 || kind == 8) {
        const std::uint32_t flags = game.session->client.world.gameFlags;
        if (!questNotChat(flags) || (game.cinematics && game.cinematics->active())) {
            if (t > 2000 && game.missingLogged.insert("fake screen wait").second)
                logLine(fmt::format("fake screen: {} waits for a quest game without a briefing (game flags {:#x})",
                                    kind, flags));
            return;
        }
    }
    if (t <= (kind == 4 ? 3000u : 2000u))
        return;
    game.process.options.fakeScreen = kind == 3 ? 4 : 0;
    fakeScreen(game, kind);
}

void awardTestStep(LiveGame& game, std::uint64_t t) {
    if (!game.process.options.awardTest || !game.spellBook || !game.session || t <= 2000)
        return;
    const std::uint32_t spell = *std::exchange(game.process.options.awardTest, std::nullopt);
    auto& world = game.session->client.world;
    std::uint32_t level = 1;
    if (spell <= 0xFF)
        if (const auto known = world.spellLevels.find(static_cast<std::uint8_t>(spell));
            known != world.spellLevels.end() && known->second != 0)
            level = known->second;
    const std::uint8_t message[] = {kSpellAward, static_cast<std::uint8_t>(spell & 0xFF),
                                    static_cast<std::uint8_t>(level), 0x81};
    world.apply(message, sizeof message, world.currentFrame);
    logLine(fmt::format("award test: spell {} at level {} (the book's moment from client frame {})", spell, level,
                        game.process.gameTicks()));
}

void castTestStep(LiveGame& game, std::uint64_t t) {
    if (!game.process.options.castTest || !game.session || t <= 2500)
        return;
    const std::uint32_t spell = *std::exchange(game.process.options.castTest, std::nullopt);
    game.session->client.trySpell(&spell, 1, 0);
    spellActions(game).predictCast(spell);
    logLine(fmt::format("cast test: spell {}", spell));
}

void dequipTestStep(LiveGame& game, std::uint64_t t) {
    if (!game.process.options.dropEquipped || !game.session || t <= 1500)
        return;
    auto& client = game.session->client;
    if (!client.world.inventoryLoaded)
        return;
    game.process.options.dropEquipped = false;
    for (const auto& [id, item] : client.world.inventory)
        if (item.equipped) {
            client.tryDequip(id);
            logLine(fmt::format("dequip test: {}", id));
        }
}

void pickupTestStep(LiveGame& game) {
    if (!game.session)
        return;
    auto& client = game.session->client;
    const auto& objects = client.world.drawables;
    const auto me = objects.find(client.localPlayerId);
    if (me == objects.end())
        return;
    GameTests& g = game.process.gameTests;
    const std::uint64_t now = SDL_GetTicks();
    if (g.pickupClickAt != 0) {
        if (now - g.pickupClickAt > 2000) {
            std::string carried;
            for (const auto& [id, item] : client.world.inventory)
                if (item.type >= 1 && item.type <= game.process.things.types.size())
                    carried += " " + game.process.things.types[item.type - 1].name;
            logLine(fmt::format("pickup test: carrying{}", carried));
            game.process.options.pickupTest = false;
        }
        return;
    }
    const auto typeName = [&game](std::uint16_t type) {
        return type >= 1 && type <= game.process.things.types.size() ? game.process.things.types[type - 1].name
                                                                     : std::string();
    };
    if (!g.pickupTarget || !objects.contains(*g.pickupTarget)) {
        g.pickupTarget.reset();
        double best = std::numeric_limits<double>::max();
        for (const auto& [id, object] : objects) {
            if (id == client.localPlayerId || object.type < 1 || object.type > game.process.things.types.size() ||
                (game.process.things.types[object.type - 1].flagBits() & 0x80000000u) == 0)
                continue;
            const double dx = object.x - me->second.x, dy = object.y - me->second.y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                g.pickupTarget = id;
            }
        }
        if (!g.pickupTarget)
            return;
        const auto& target = objects.at(*g.pickupTarget);
        logLine(fmt::format("pickup test: going for {} at {},{}", typeName(target.type), target.x, target.y));
        client.goTo(target.x, target.y);
    }
    const auto& target = objects.at(*g.pickupTarget);
    const float left = game.process.camera[0] - static_cast<float>(game.process.screenWidth) / (2 * game.process.zoom);
    const float top = game.process.camera[1] - static_cast<float>(game.process.screenHeight) / (2 * game.process.zoom);
    game.process.testPoint =
        std::array<float, 2>{(static_cast<float>(target.x) - left) * game.process.zoom,
                             (static_cast<float>(target.y - 4 - target.z) - top) * game.process.zoom};
    if ((game.cursorKind == 2 || game.cursorKind == 16) && game.pointerObject == g.pickupTarget) {
        logLine("pickup test: the pickup hand is on it; clicking");
        client.goTo(me->second.x, me->second.y);
        client.tryGet(*g.pickupTarget);
        g.pickupClickAt = now == 0 ? 1 : now;
    }
}

} // namespace qorsdl
