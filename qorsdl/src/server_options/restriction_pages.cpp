// The restriction pages of the advanced rules page: the spells, and the
// weapon or armour kinds, each row with a check box that allows it. The
// boxes edit the words of `editedRules`, and a box's click reaches the host
// at once. An online game cannot allow what the online rules forbid, and a
// Flagball game cannot allow the Wall spell.
#include "qorsdl/src/server_options/server_options.h"

#include "qor/things/thing_db.h"

namespace qorsdl {

namespace {

constexpr std::uint32_t kSpellList = 1110, kClassList = 1112, kSpellUp = 1113, kSpellDown = 1114, kSpellsOn = 1115,
                        kSpellsOff = 1116, kFirstSpellBox = 1120;
constexpr std::uint32_t kObjectList = 1510, kObjectUp = 1513, kObjectDown = 1514, kObjectsOn = 1515, kObjectsOff = 1516,
                        kFirstObjectBox = 1520;
constexpr std::uint32_t kBoxes = 14;
constexpr std::uint32_t kLastSpell = 136, kWallSpell = 132;

// Spell record flags: kinds never listed, and the class a listed spell is shown with.
constexpr std::uint32_t kUnlisted = 0x1000 | 0x4000 | 0x10000;
constexpr std::uint32_t kCommonSpell = 0x1000000, kWizardSpell = 0x2000000, kConjurerSpell = 0x4000000;

void setSpellBit(std::array<std::uint32_t, 5>& words, int id, bool on) {
    qor::server::setRuleBit(words.data(), static_cast<std::uint32_t>(id), on);
}

// The class label key of a spell's flags; null for a spell that is not listed.
const char* classLabel(std::uint32_t flags) {
    if (flags & kUnlisted)
        return nullptr;
    const bool wizard = (flags & kWizardSpell) != 0, conjurer = (flags & kConjurerSpell) != 0;
    if ((flags & kCommonSpell) || (wizard && conjurer))
        return "spelllst.c:Common";
    if (wizard)
        return "spelllst.c:SpellWizard";
    if (conjurer)
        return "spelllst.c:SpellConjurer";
    return nullptr;
}

// Lists drawn with the large font show 15 rows of 17 pixels, with the small
// one 15 rows of 11; the boxes sit one pitch below the top, a row apart.
void layOutRows(gui::Window& list, gui::Window* root, std::uint32_t firstBox) {
    const int pitch = list.largeFont ? 17 : 11;
    list.height = list.largeFont ? 257 : 167;
    for (std::uint32_t k = 0; k < kBoxes; ++k)
        if (gui::Window* box = root->find(firstBox + k))
            box->y = list.y + 2 + static_cast<int>(k + 1) * pitch;
}

bool isRow(const gui::Window& list, std::int64_t row) {
    return row >= 0 && row < static_cast<std::int64_t>(list.rows.size());
}

std::vector<qor::server::RuleTableRow> listedKinds(bool armour) {
    return armour ? qor::server::armorRulesByBit() : qor::server::weaponRulesByBit();
}

} // namespace

void ServerOptions::fillSpellList() {
    gui::Window* names = advancedPage ? advancedPage->find(kSpellList) : nullptr;
    gui::Window* classes = advancedPage ? advancedPage->find(kClassList) : nullptr;
    if (!names || !classes)
        return;
    layOutRows(*names, advancedPage, kFirstSpellBox);
    layOutRows(*classes, advancedPage, kFirstSpellBox);
    names->rows.clear();
    classes->rows.clear();
    names->topRow = 0;
    classes->topRow = 0;
    if (callbacks.things)
        for (std::uint32_t id = 1; id <= kLastSpell; ++id) {
            const qor::things::SpellRecord* spell = callbacks.things->spell(id);
            if (!spell)
                continue;
            const char* label = classLabel(spell->flags);
            if (!label)
                continue;
            classes->rows.push_back({text(label), classes->textColor, false, 0});
            names->rows.push_back(
                {spell->title.empty() ? std::string() : text(spell->title), names->textColor, false, 0});
        }
    refreshSpellChecks();
}

int ServerOptions::spellOfItem(const std::string& rowText) const {
    if (!callbacks.things || rowText.empty())
        return 0;
    for (std::uint32_t id = 1; id <= kLastSpell; ++id) {
        const qor::things::SpellRecord* spell = callbacks.things->spell(id);
        if (spell && !spell->title.empty() && text(spell->title) == rowText)
            return static_cast<int>(id);
    }
    return 0;
}

void ServerOptions::refreshSpellChecks() {
    gui::Window* names = advancedPage ? advancedPage->find(kSpellList) : nullptr;
    if (!names)
        return;
    for (std::uint32_t k = 0; k < kBoxes; ++k) {
        gui::Window* box = advancedPage->find(kFirstSpellBox + k);
        if (!box)
            continue;
        const std::int64_t row = std::int64_t{names->topRow} + k;
        const bool shown = isRow(*names, row) && !names->rows[static_cast<std::size_t>(row)].text.empty();
        box->show(shown);
        const int spell = shown ? spellOfItem(names->rows[static_cast<std::size_t>(row)].text) : 0;
        if (spell != 0 && editedRules.spellAllowed(static_cast<std::uint32_t>(spell)))
            box->state |= gui::kPressed;
        else
            box->state &= ~gui::kPressed;
    }
}

bool ServerOptions::onSpellPage(gui::Window& control, int message) {
    if (message != gui::kClick)
        return true;
    const std::optional<RuleSet> online = callbacks.onlineRules ? callbacks.onlineRules() : std::nullopt;
    const bool flagball = ((flagsAtOpen | settings.modeFlags) & kFlagball) != 0;
    gui::Window* names = advancedPage ? advancedPage->find(kSpellList) : nullptr;
    gui::Window* classes = advancedPage ? advancedPage->find(kClassList) : nullptr;
    if (!names || !classes)
        return true;
    const std::uint32_t id = control.id;
    if (id == kSpellUp || id == kSpellDown) {
        playSound(kSoundClick);
        scrollListTo(*names, names->topRow + (id == kSpellUp ? -1 : 1));
        classes->topRow = names->topRow;
        refreshSpellChecks();
    } else if (id == kSpellsOn || id == kSpellsOff) {
        playSound(kSoundClick);
        for (const gui::ListRow& row : names->rows) {
            const int spell = spellOfItem(row.text);
            if (spell == 0 || (id == kSpellsOn && flagball && spell == static_cast<int>(kWallSpell)))
                continue;
            setSpellBit(editedRules.spells, spell, id == kSpellsOn);
        }
        if (online)
            for (std::size_t w = 0; w < editedRules.spells.size(); ++w)
                editedRules.spells[w] &= online->spells[w];
        refreshSpellChecks();
    } else if (id >= kFirstSpellBox && id < kFirstSpellBox + kBoxes) {
        playSound(kSoundClick);
        const std::int64_t row = std::int64_t{id - kFirstSpellBox} + names->topRow;
        if (!isRow(*names, row))
            return true;
        const int spell = spellOfItem(names->rows[static_cast<std::size_t>(row)].text);
        if (spell == 0)
            return true;
        if (online && !online->spellAllowed(static_cast<std::uint32_t>(spell))) {
            control.state ^= gui::kPressed;
            deferred.push_back([this] { notAllowedOnline(); });
        } else if (spell == static_cast<int>(kWallSpell) && flagball) {
            control.state ^= gui::kPressed;
            deferred.push_back([this] { wallNotAllowed(); });
        } else {
            setSpellBit(editedRules.spells, spell, (control.state & gui::kPressed) != 0);
            SettingsEdit edit;
            edit.markChanged = true;
            applyEdit(edit);
        }
    }
    return true;
}

void ServerOptions::fillObjectList(bool armour) {
    armourShown = armour;
    gui::Window* list = advancedPage ? advancedPage->find(kObjectList) : nullptr;
    if (!list)
        return;
    layOutRows(*list, advancedPage, kFirstObjectBox);
    list->rows.clear();
    list->topRow = 0;
    for (const qor::server::RuleTableRow& kind : listedKinds(armour))
        list->rows.push_back({text(kind.descriptionKey), list->textColor, false, 0});
    list->text = text(armour ? "servopts.wnd:Armor" : "objlst.c:Weapons");
    refreshObjectChecks();
}

void ServerOptions::refreshObjectChecks() {
    gui::Window* list = advancedPage ? advancedPage->find(kObjectList) : nullptr;
    if (!list)
        return;
    const std::uint32_t word = armourShown ? editedRules.armor : editedRules.weapons;
    const std::vector<qor::server::RuleTableRow> kinds = listedKinds(armourShown);
    for (std::uint32_t k = 0; k < kBoxes; ++k) {
        gui::Window* box = advancedPage->find(kFirstObjectBox + k);
        if (!box)
            continue;
        const std::int64_t row = std::int64_t{list->topRow} + k;
        const bool shown = isRow(*list, row);
        box->show(shown);
        const std::size_t at = static_cast<std::size_t>(row);
        if (shown && at < kinds.size() && (word & kinds[at].bit))
            box->state |= gui::kPressed;
        else
            box->state &= ~gui::kPressed;
    }
}

bool ServerOptions::onObjectPage(gui::Window& control, int message) {
    gui::Window* list = advancedPage ? advancedPage->find(kObjectList) : nullptr;
    if (message != gui::kClick || !list)
        return true;
    std::uint32_t& word = armourShown ? editedRules.armor : editedRules.weapons;
    const std::uint32_t id = control.id;
    if (id == kObjectUp || id == kObjectDown) {
        playSound(kSoundClick);
        scrollListTo(*list, list->topRow + (id == kObjectUp ? -1 : 1));
        refreshObjectChecks();
    } else if (id == kObjectsOn || id == kObjectsOff) {
        playSound(kSoundClick);
        word = id == kObjectsOn ? 0xFFFFFFFF : 0;
        refreshObjectChecks();
    } else if (id >= kFirstObjectBox && id < kFirstObjectBox + kBoxes) {
        playSound(kSoundClick);
        const std::int64_t row = std::int64_t{id - kFirstObjectBox} + list->topRow;
        if (!isRow(*list, row))
            return true;
        const std::string& rowText = list->rows[static_cast<std::size_t>(row)].text;
        std::uint32_t bit = 0;
        const auto& table = armourShown ? qor::server::armorRuleTable() : qor::server::weaponRuleTable();
        for (const qor::server::RuleTableRow& kind : table)
            if (text(kind.descriptionKey) == rowText) {
                bit = kind.bit;
                break;
            }
        word = (control.state & gui::kPressed) ? (word | bit) : (word & ~bit);
        SettingsEdit edit;
        edit.markChanged = true;
        applyEdit(edit);
    }
    return true;
}

void ServerOptions::notAllowedOnline() {
    openNotice(text("spelllst.c:Notice"), text("spelllst.c:NotInternet"), kNoticePlain, {});
}

void ServerOptions::wallNotAllowed() {
    openNotice(text("spelllst.c:Notice"), text("plyrspel.c:Illegal"), kNoticePlain, {});
}

} // namespace qorsdl
