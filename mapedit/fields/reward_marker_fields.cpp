// A quest reward marker: which rewards it may make, where its books come
// from, how likely it makes anything, and its two flags. Its name lists are
// edited by the panel's own list editor.

#include "mapedit/fields/field_options.h"
#include "mapedit/fields/kind_fields.h"

namespace qor::mapedit {

namespace xf = map::xfer;

void rewardMarkerFields(FieldList& out, std::uint16_t version) {
    constexpr const char* group = "Quest reward";
    out.push_back(flags("reward.kinds", group, "Can give",
                        "The kinds of reward it may make (weighted 16/2/2/24/16/23/16/1 in that order).",
                        &xf::RewardMarker::kinds,
                        {{1, "Spell book", ""},
                         {2, "Ability book", ""},
                         {4, "Field guide", ""},
                         {8, "Weapon", ""},
                         {16, "Armour", ""},
                         {32, "Gold or gem", ""},
                         {64, "Potion", ""},
                         {128, "Gold or gem (2)", "Also the quest ankh's candidates."}}));
    out.push_back(flags("reward.lists", group, "Use the map's lists",
                        "Books come from the lists below (else from the stage's tables).", &xf::RewardMarker::lists,
                        {{1, "Spells", ""}, {2, "Abilities", ""}, {4, "Field guides", ""}}));
    if (version > 61) {
        static const char* const chances[] = {"Always", "75%", "50%", "25%", "5%"};
        out.push_back(enumf("reward.chance", group, "Chance",
                            "How likely it makes anything at all (the game's roll out of 100).",
                            &xf::RewardMarker::chance, optionsFromNames(chances, 5)));
    }
    if (version > 62)
        out.push_back(flags("reward.flags", group, "Flags", "", &xf::RewardMarker::flags,
                            {{1, "Always placed", "Never left out when the level picks its rewards."},
                             {128, "Chosen (runtime)", "Set while the level picks."}}));
}

void kindFields(FieldList& out, std::uint16_t version, const xf::RewardMarker&) {
    rewardMarkerFields(out, version);
}

} // namespace qor::mapedit
