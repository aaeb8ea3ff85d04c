#include "client/message_bytes.h"
#include "client/world.h"

#include <algorithm>

namespace qor::client {

namespace {

constexpr std::uint16_t kSoundNoCanDo = 925, kSoundQuestFinalDeath = 1007, kSoundQuestPlayerJoin = 1008,
                        kSoundSharedKeyMode = 1022;

// Which bound a host pushed past; each is logged once per world.
enum Limit : unsigned { JournalLimit, TeamLimit, OfferLimit, ShopLimit };

} // namespace

void World::applyTeam(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::uint8_t sub = b.u8(1);
    const std::uint32_t t = b.u32(2);
    const auto team = [&]() -> TeamInfo* {
        if (auto it = teams.find(t); it != teams.end())
            return &it->second;
        if (teams.size() >= kMaxTeams) {
            noteLimit(TeamLimit, "the host sent more than 256 teams; dropped the rest");
            return nullptr;
        }
        TeamInfo& created = teams[t];
        created.id = t;
        return &created;
    };
    const auto removeEverywhere = [&](std::uint16_t p) {
        for (auto& [id, info] : teams)
            info.members.erase(p);
    };
    switch (sub) {
        case 0:
            if (TeamInfo* info = team()) {
                info->score = b.i32(10);
                info->colour = b.u8(16);
                info->name = b.text16(18, b.u8(15));
            }
            break;
        case 1:
        case 3: {
            const std::uint16_t p = b.u16(6);
            removeEverywhere(p);
            if (TeamInfo* info = team())
                info->members.insert(p);
            if (auto it = players.find(p); it != players.end()) {
                if ((sub == 1 && it->second.team != t) || (sub == 3 && it->second.team != 0))
                    it->second.movedToTeam = t;
                it->second.team = t;
            }
            break;
        }
        case 2: {
            const std::uint16_t p = b.u16(2);
            removeEverywhere(p);
            if (auto it = players.find(p); it != players.end())
                it->second.team = 0;
            break;
        }
        case 4:
            if (TeamInfo* info = team())
                info->name = b.text16(6, 20);
            break;
        case 5:
            if (TeamInfo* info = team())
                info->members.clear();
            break;
        case 6:
            teams.erase(t);
            break;
        case 7:
            teams.clear();
            break;
        case 8:
            if (TeamInfo* info = team())
                info->score = b.i32(6);
            break;
        case 9:
            for (auto& [id, info] : teams)
                info.score = 0;
            break;
        case 12:
            if (auto it = players.find(b.u16(2)); it != players.end())
                it->second.memberHealth = b.u8(4);
            break;
        default:
            break;
    }
}

void World::applyQuest(const std::uint8_t* m, std::size_t n, std::uint32_t frame) {
    const MessageBytes b{m, n};
    if (n < 2 || b.u8(1) > 29)
        return;
    const std::uint8_t sub = b.u8(1);
    switch (sub) {
        case 1:
            pushSound(kSoundQuestPlayerJoin);
            break;
        case 2:
            if (n >= 8) {
                pushSound(kSoundQuestFinalDeath);
                questOver = {b.u16(2), b.u16(4), b.u16(6)};
                ++questOverCount;
                questOverFrame = frame;
            }
            break;
        case 4:
            if (n >= 5) {
                const std::uint16_t p = b.u16(3);
                if (auto it = players.find(p); it != players.end())
                    it->second.lives = b.u8(2);
                if (p == localId)
                    lives = b.u8(2);
            }
            break;
        case 15:
            if (n >= 4) {
                TaggedState& t = tagged[b.u16(2) & 0x7FFF];
                t.marker = 0;
                t.markerKnown = true;
            }
            break;
        case 16:
        case 25:
        case 26:
            pushFx(m, n, frame);
            break;
        case 17:
        case 18:
        case 19:
            if (n >= 4) {
                const std::uint8_t c = b.u8(2);
                if (sub == 17) {
                    setSpellLevel(c, 0);
                    pushAward({frame, AwardEvent::SpellRevoked, c, 0, 0});
                } else if (sub == 18) {
                    if (c <= 5)
                        abilityLevel[c] = 0;
                    pushAward({frame, AwardEvent::AbilityDisabled, c, 0, 0});
                } else {
                    guideEntries.erase(c);
                    pushAward({frame, AwardEvent::GuideRevoked, c, 0, 0});
                }
            }
            break;
        case 22:
        case 23:
            if (n >= 5)
                if (auto it = players.find(b.u16(3)); it != players.end())
                    (sub == 22 ? it->second.questByte1 : it->second.questByte2) = b.u8(2);
            break;
        case 24:
            if (n == 2)
                break;
            if (warpGuiShown) {
                if (b.u8(2) == 0)
                    warpGuiShown = false;
            } else if (b.u8(2) == 1) {
                warpGuiShown = true;
                ++warpGuiCount;
                pushSound(kSoundSharedKeyMode);
            }
            break;
        case 29:
            if (n >= 4)
                highestQuestStage = b.u16(2);
            break;
        default:
            break;
    }
}

void World::applyTrade(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    switch (b.u8(1)) {
        case 1:
        case 2:
            trade = TradeState{};
            break;
        case 3:
            trade.acceptState = b.u8(2);
            break;
        case 4: {
            auto& side = b.u8(2) == 1 ? trade.offersA : trade.offersB;
            if (side.size() >= kMaxOffersPerSide) {
                noteLimit(OfferLimit, "the host offered more than 256 items a side; dropped the rest");
                break;
            }
            side.push_back({b.u16(5), b.u16(3), b.u32(7), 0, b.u32(11)});
            break;
        }
        case 5: {
            const std::uint16_t key = b.u16(2);
            const auto same = [&](const TradeOffer& o) { return o.key == key; };
            std::erase_if(trade.offersA, same);
            std::erase_if(trade.offersB, same);
            break;
        }
        case 6:
            trade.goldValues = {b.u32(2), b.u32(6), b.u32(10)};
            break;
        case 7:
        case 12:
            trade = TradeState{};
            trade.mode = 2;
            if (b.u8(1) == 12)
                trade.partnerName = b.text16(2, 25);
            break;
        case 8: {
            if (trade.shopItems.size() >= kMaxShopEntries) {
                noteLimit(ShopLimit, "the host listed more than 1024 shop items; dropped the rest");
                break;
            }
            ShopEntry entry;
            entry.key = b.u16(4);
            entry.second = b.u16(2);
            for (std::size_t i = 0; i < entry.data.size(); ++i)
                entry.data[i] = b.u8(6 + i);
            entry.last = b.u32(14);
            trade.shopItems.push_back(entry);
            break;
        }
        case 9: {
            const std::uint16_t key = b.u16(2);
            std::erase_if(trade.shopItems, [&](const ShopEntry& e) { return e.key == key; });
            break;
        }
        case 13: {
            TradeState fresh;
            fresh.notEnoughGoldCount = trade.notEnoughGoldCount;
            fresh.sellPriceCount = trade.sellPriceCount;
            fresh.repairCostCount = trade.repairCostCount;
            trade = std::move(fresh);
            trade.mode = 1;
            trade.shopId = b.u16(2);
            trade.partnerName = b.text16(4, 25);
            trade.shopText = b.text8(54, 32);
            break;
        }
        case 27:
            ++trade.notEnoughGoldCount;
            trade.notEnoughGold = b.u16(2);
            pushSound(kSoundNoCanDo);
            break;
        case 29:
            trade.sellPriceKnown = true;
            ++trade.sellPriceCount;
            trade.sellPrice = b.u32(4);
            trade.sellItem = b.u16(2);
            break;
        case 31:
            trade.repairCostKnown = true;
            ++trade.repairCostCount;
            trade.repairCost = b.u32(4);
            trade.repairItem = b.u16(2);
            break;
        default:
            break;
    }
}

void World::applyDialog(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    switch (b.u8(1)) {
        case 3:
            dialog.open = true;
            dialog.textKey = b.text8(2, 32);
            dialog.textB = b.text16(34, 32);
            dialog.value = b.u32(98);
            dialog.textC = b.text8(102, 32);
            dialog.kind = b.u8(134);
            ++dialog.openCount;
            break;
        case 4: {
            const std::uint32_t count = dialog.openCount;
            dialog = DialogState{};
            dialog.openCount = count;
            break;
        }
        default:
            break;
    }
}

void World::applyText(const std::uint8_t* m, std::size_t n, std::uint32_t frame) {
    const MessageBytes b{m, n};
    const std::uint16_t speaker = b.u16(1);
    const std::uint8_t flags = b.u8(3);
    if (n <= 10 || speaker == 0 || (flags & 0x10))
        return;
    std::erase_if(bubbles, [&](const auto& e) { return e.second.expires <= frame; });
    auto [it, created] = bubbles.try_emplace(speaker);
    TextBubble& bubble = it->second;
    if (created)
        bubble.order = bubbleCount++;
    const std::uint8_t count = b.u8(8);
    if (flags & 0x0A) {
        bubble.text = b.text8(11, count);
        if (flags & 0x08)
            bubble.text = "[" + bubble.text + "]";
    } else {
        bubble.text = b.text16(11, count);
    }
    bubble.a = b.u16(4);
    bubble.b = b.u16(6);
    bubble.boxed = (flags & 0x09) == 0x01;
    std::uint32_t duration = b.u16(9);
    if (duration == 0)
        duration = count > 71 ? 300 : (count / 8) * 30 + 60;
    bubble.expires = frame + duration;
}

void World::applyJournal(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    const std::string name = b.text8(2, 64);
    const auto same = [&](const JournalEntry& e) { return e.name == name; };
    switch (b.u8(1)) {
        case 1:
            if (journal.size() >= kMaxJournal) {
                noteLimit(JournalLimit, "the host sent more than 1024 journal entries; dropped the rest");
                break;
            }
            journal.push_back({name, b.u16(66)});
            break;
        case 2:
            if (auto it = std::find_if(journal.begin(), journal.end(), same); it != journal.end())
                journal.erase(it);
            break;
        case 3:
            if (auto it = std::find_if(journal.begin(), journal.end(), same); it != journal.end())
                it->kind = b.u16(66);
            break;
        default:
            break;
    }
}

} // namespace qor::client
