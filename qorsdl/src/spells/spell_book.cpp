#include "qorsdl/src/spells/spell_book.h"

#include "qorsdl/src/ingame/hud_space.h"
#include "qorsdl/src/spells/spell_bars.h"

#include "client/world.h"
#include "qor/player/spell_sets.h"
#include "qor/things/thing_db.h"

#include <algorithm>
#include <cmath>

namespace qorsdl {

namespace {

constexpr std::uint32_t kGlyph = 34;
// Spells the book never lists: group heads and their members.
constexpr std::uint32_t kUnlisted = 0x17000u;
// Spells the page's icon will not hand out.
constexpr std::uint32_t kNotFromIcon = 0x15000u;
constexpr std::uint32_t kBothCasters = 0x1000000u, kWizardSpell = 0x2000000u, kConjurerSpell = 0x4000000u;

struct Region {
    float left, right, top, bottom;
    bool contains(float x, float y) const { return x >= left && x < right && y >= top && y < bottom; }
};
constexpr Region kSpellTab{253, 280, 61, 101};
constexpr Region kGuideTab{257, 284, 15, 55};
constexpr Region kBackArrow{24, 44, 138, 158};
constexpr Region kForwardArrow{233, 253, 138, 158};
constexpr Region kIcon{63, 93, 19, 49};

// Byte order with ASCII letters folded; a prefix sorts first.
bool titleLess(const std::string& a, const std::string& b) {
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
        return fold(static_cast<unsigned char>(x)) < fold(static_cast<unsigned char>(y));
    });
}

} // namespace

bool knownSpell(const qor::client::World* world, std::uint32_t id) {
    if (!world)
        return false;
    const auto it = world->spellLevels.find(static_cast<std::uint8_t>(id));
    return it != world->spellLevels.end() && it->second > 0;
}

bool heldAbility(const qor::client::World* world, std::uint32_t a) {
    return world && a < world->abilityLevel.size() && world->abilityLevel[a] != 0;
}

SpellBook::SpellBook(const qor::things::ThingDb& things, const qor::strings::StringTable* strings, SpriteCache* sprites,
                     Font* font)
    : things_(things), strings_(strings), sprites_(sprites), font_(font), images_(things) {
    sparkles.seed = 0x5EED;
}

void SpellBook::play(std::uint32_t sound) const {
    if (playSound)
        playSound(sound);
}

std::array<float, 2> SpellBook::corner(int layoutHeight) const {
    if (positionSet)
        return position;
    const float y =
        anchored ? std::floor(static_cast<float>(layoutHeight) / 3) : static_cast<float>(layoutHeight - 323);
    return {5, y};
}

bool SpellBook::hitTest(int w, int h, float x, float y) const {
    if (!isOpen)
        return false;
    const float s = hudScale(w, h);
    const auto [x0, y0] = corner(static_cast<int>(static_cast<float>(h) / s));
    const float mx = x / s, my = y / s;
    return mx >= x0 && mx < x0 + kWidth && my >= y0 && my < y0 + kHeight;
}

std::array<float, 2> SpellBook::iconCorner(int layoutHeight) const {
    const auto [x0, y0] = corner(layoutHeight);
    return {x0 + kIcon.left, y0 + kIcon.top};
}

bool SpellBook::isAbilityEntry(std::uint32_t entry, const PlayerView& view) const {
    return (view.playerClass == 0 && !view.mixedBar) || (entry & kMixedAbilityBit) != 0;
}

int SpellBook::titleClass(std::uint32_t entry, const PlayerView& view) const {
    if (view.mixedBar)
        return (entry & kMixedAbilityBit) != 0 ? 0 : (view.playerClass != 0 ? view.playerClass : 2);
    return view.playerClass;
}

bool SpellBook::rebuild(const PlayerView& view) {
    entries.clear();
    const qor::client::World* world = view.world;
    if (guideTab) {
        for (std::uint32_t g = 1; g <= kGuideEntries; ++g) {
            if (g == 5 || (g >= 37 && !view.quest))
                continue;
            if (view.everythingKnown || (world && world->guideEntries.contains(static_cast<std::uint8_t>(g))))
                entries.push_back(g);
        }
    } else {
        std::uint32_t classMask = 0;
        if (view.mixedBar) {
            for (std::uint32_t a = 1; a <= kLastAbility; ++a)
                if (heldAbility(world, a))
                    entries.push_back(a | kMixedAbilityBit);
            classMask = kWizardSpell | kConjurerSpell;
        } else if (view.playerClass == 0) {
            for (std::uint32_t a = 1; a <= kLastAbility; ++a)
                if (view.everythingKnown || heldAbility(world, a))
                    entries.push_back(a);
        } else {
            classMask = view.playerClass == 1 ? kWizardSpell : kConjurerSpell;
        }
        if (classMask != 0)
            for (std::uint32_t id = 1; id <= kLastSpell; ++id) {
                if (id == kGlyph)
                    continue;
                const auto* record = things_.spell(id);
                if (!record || (record->flags & (classMask | kBothCasters)) == 0 || (record->flags & kUnlisted) != 0)
                    continue;
                if (view.everythingKnown || knownSpell(world, id))
                    entries.push_back(id);
            }
    }
    std::vector<std::pair<std::string, std::uint32_t>> titled;
    titled.reserve(entries.size());
    for (const std::uint32_t e : entries)
        titled.emplace_back(guideTab ? entryTitle(e, true, 0) : entryTitle(e & 0xFFFFu, false, titleClass(e, view)), e);
    std::stable_sort(titled.begin(), titled.end(),
                     [](const auto& a, const auto& b) { return titleLess(a.first, b.first); });
    for (std::size_t i = 0; i < titled.size(); ++i)
        entries[i] = titled[i].second;
    return !entries.empty();
}

void SpellBook::startTurn(int kind, const PlayerView& view) {
    turn = kind;
    turnStart = view.frameClock;
    play(kSoundPageTurn);
}

void SpellBook::showEntry(int i, const PlayerView& view) {
    index = i;
    listMode = false;
    startTurn(1, view);
}

void SpellBook::openList(int listPage, int kind, const PlayerView& view) {
    listMode = true;
    page = listPage;
    startTurn(kind, view);
}

void SpellBook::open(const PlayerView& view) {
    if (!rebuild(view)) {
        if (showMessage)
            showMessage(text("EmptyBook"));
        play(kSoundNoCanDo);
        return;
    }
    isOpen = true;
    play(kSoundOpen);
}

void SpellBook::closeNow(bool resetList) {
    isOpen = false;
    pressEntry = 0;
    pressFromList = false;
    pressFromIcon = false;
    play(kSoundClose);
    if (resetList) {
        listMode = true;
        page = 0;
    }
}

void SpellBook::close(bool resetList) {
    if (isOpen)
        closeNow(resetList);
}

void SpellBook::toggle(const PlayerView& view) {
    if (isOpen)
        close(false);
    else
        open(view);
}

void SpellBook::openAt(int i, const PlayerView& view) {
    showEntry(i, view);
}

bool SpellBook::press(int w, int h, const PlayerView& view, float x, float y) {
    if (!isOpen)
        return false;
    const float s = hudScale(w, h);
    const float mx = x / s, my = y / s;
    const auto [x0, y0] = corner(static_cast<int>(static_cast<float>(h) / s));
    const float lx = mx - x0, ly = my - y0;
    if (lx < 0 || lx >= kWidth || ly < 0 || ly >= kHeight)
        return false;
    pressed = true;
    lastMouse = {mx, my};
    if (turn != 0)
        return true;

    const int n = static_cast<int>(entries.size());
    const bool onSpellTab = kSpellTab.contains(lx, ly), onGuideTab = kGuideTab.contains(lx, ly);
    if (onSpellTab || onGuideTab) {
        pressed = false;
        if (onGuideTab == guideTab) {
            if (!listMode || page != 0) {
                openList(0, 2, view);
                pressEntry = 0;
            }
            return true;
        }
        guideTab = onGuideTab;
        if (!rebuild(view)) {
            guideTab = !guideTab;
            rebuild(view);
            play(kSoundNoCanDo);
            return true;
        }
        openList(0, guideTab ? 1 : 2, view);
        pressEntry = 0;
        return true;
    }

    if (!listMode) {
        if (kBackArrow.contains(lx, ly)) {
            pressed = false;
            if (index >= n) {
                listMode = true;
                page = 0;
            } else if (index <= 0) {
                listMode = true;
                page = n / kPerPage;
            } else {
                --index;
            }
            startTurn(2, view);
        } else if (kForwardArrow.contains(lx, ly) && index < n - 1) {
            pressed = false;
            ++index;
            startTurn(1, view);
        } else if (kIcon.contains(lx, ly)) {
            pressed = false;
            if (index < 0 || index >= n)
                return true;
            std::uint32_t entry = entries[static_cast<std::size_t>(index)];
            bool counts = false;
            if (guideTab) {
                entry += 74;
                counts = canSummon(view);
            } else if (isAbilityEntry(entry, view)) {
                counts = true;
            } else {
                counts = (qor::player::spellFlags(&things_, static_cast<std::int32_t>(entry)) & kNotFromIcon) == 0;
            }
            if (counts && entry != 0) {
                pressEntry = entry;
                pressFromIcon = true;
                play(kSoundPickup);
            }
        }
        return true;
    }

    if (kBackArrow.contains(lx, ly) && page > 0) {
        pressed = false;
        openList(page - 1, 2, view);
        return true;
    }
    if (kForwardArrow.contains(lx, ly)) {
        pressed = false;
        if (page < n / kPerPage) {
            openList(page + 1, 1, view);
        } else {
            listMode = false;
            index = 0;
            startTurn(1, view);
        }
        return true;
    }
    const float down = ly - 19;
    if (down < 0 || std::trunc(down) > 119)
        return true;
    const int row = static_cast<int>(std::trunc(down)) / 12 + (lx > 145 ? 10 : 0);
    const long long at = static_cast<long long>(page) * kPerPage + row;
    if (page < 0 || at >= n)
        return true;
    const auto i = static_cast<int>(at);
    if (guideTab && !canSummon(view)) {
        showEntry(i, view);
        return true;
    }
    const std::uint32_t entry = entries[static_cast<std::size_t>(i)];
    pressEntry = guideTab ? entry + 74 : entry;
    pressIndex = i;
    pressFromList = true;
    pressPoint = {mx, my};
    play(kSoundPickup);
    return true;
}

bool SpellBook::release(int w, int h, const PlayerView& view, const BookActions& actions, float x, float y) {
    pressed = false;
    const float s = hudScale(w, h);
    const float mx = x / s, my = y / s;
    if (pressFromList) {
        const std::uint32_t entry = pressEntry;
        pressFromList = false;
        pressEntry = 0;
        if (std::fabs(mx - pressPoint[0]) < 5 && std::fabs(my - pressPoint[1]) < 5)
            showEntry(pressIndex, view);
        else if (actions.drop)
            actions.drop(entry, x, y);
        return true;
    }
    if (pressFromIcon) {
        const std::uint32_t entry = pressEntry;
        pressFromIcon = false;
        pressEntry = 0;
        const auto [x0, y0] = corner(static_cast<int>(static_cast<float>(h) / s));
        if (kIcon.contains(mx - x0, my - y0)) {
            if (actions.invoke)
                actions.invoke(entry);
        } else if (actions.drop) {
            actions.drop(entry, x, y);
        }
        return true;
    }
    return isOpen && hitTest(w, h, x, y);
}

void SpellBook::letGo() {
    pressed = false;
    pressFromList = false;
    pressFromIcon = false;
    pressEntry = 0;
}

void SpellBook::drag(int w, int h, float x, float y) {
    if (!isOpen || !pressed || pressEntry != 0 || pressFromList || pressFromIcon)
        return;
    const float s = hudScale(w, h);
    const float mx = x / s, my = y / s;
    auto [x0, y0] = corner(static_cast<int>(static_cast<float>(h) / s));
    x0 = std::clamp(x0 + mx - lastMouse[0], 0.0f, std::max(0.0f, static_cast<float>(w) / s - kWidth));
    y0 = std::clamp(y0 + my - lastMouse[1], 0.0f, std::max(0.0f, static_cast<float>(h) / s - kHeight));
    position = {x0, y0};
    positionSet = true;
    lastMouse = {mx, my};
}

std::optional<std::uint32_t> SpellBook::onBookEvent(const qor::client::AwardEvent& event, const PlayerView& view,
                                                    const BookContext& context) {
    using Kind = qor::client::AwardEvent;
    if (event.kind >= Kind::SpellRevoked) {
        if (isOpen)
            closeNow(true);
        guideTab = false;
        rebuild(view);
        return std::nullopt;
    }
    if (event.kind == Kind::SpellAwarded && event.id == kGlyph) {
        rebuild(view);
        return std::nullopt;
    }
    if (event.kind == Kind::AbilityAwarded && view.playerClass != 0 && !view.mixedBar)
        return std::nullopt;
    guideTab = event.kind == Kind::GuideAwarded;
    rebuild(view);
    const std::uint32_t entry =
        event.id | (event.kind == Kind::AbilityAwarded && view.mixedBar ? kMixedAbilityBit : 0u);
    const auto at = std::find(entries.begin(), entries.end(), entry);
    if (!event.flagA || at == entries.end())
        return std::nullopt;
    const int i = static_cast<int>(at - entries.begin());
    const auto now = static_cast<std::int64_t>(view.frameClock);

    if (isOpen && !context.flightOn)
        closeNow(false);
    showEntry(i, view);
    const auto openStep = [this] {
        isOpen = true;
        pressEntry = 0;
        pressFromList = false;
        pressFromIcon = false;
        play(kSoundOpen);
    };
    if (!context.windowHoldsInput && !context.bookMoment)
        openStep();
    const bool quietAbility = event.kind == Kind::AbilityAwarded && !event.flagB;
    const bool tooSoon = context.solo && now - lastAnnounce <= 1;
    if (quietAbility || tooSoon)
        return std::nullopt;
    lastAnnounce = now;
    if (!context.windowHoldsInput && !context.cinematic && !(context.solo && context.statusHolds))
        openStep();
    anchored = true;
    positionSet = false;
    showEntry(i, view);
    sparkle(event.kind == Kind::SpellAwarded ? 0 : event.kind == Kind::AbilityAwarded ? 3 : 2);
    if (event.flagB && event.kind != Kind::GuideAwarded)
        return entry;
    return std::nullopt;
}

void SpellBook::sparkle(std::uint32_t kind) {
    const auto [cx, cy] = corner(screenHeight);
    const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
    GlowOverlay& o = sparkles;
    const auto spawn = [&](int x, int y, bool left) {
        const int vx = left ? o.random(-20, 0) : o.random(0, 20);
        const int vy = o.random(-40, -20);
        const int size = o.random(2, 5);
        o.spawn(kind, x, y, vx, vy, 1, size, 0, 0, 1);
    };
    for (int i = 0; i < 100; ++i)
        spawn(x0, y0 + o.random(0, 166), true);
    for (int i = 0; i < 100; ++i)
        spawn(x0 + 271, y0 + o.random(0, 166), false);
    for (const int y : {y0, y0 + 166}) {
        for (int i = 0; i < 100; ++i)
            spawn(x0 + o.random(0, 135), y, true);
        for (int i = 0; i < 100; ++i)
            spawn(x0 + 135 + o.random(0, 135), y, false);
    }
}

} // namespace qorsdl
