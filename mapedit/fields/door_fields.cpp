// Doors: the lock, the direction a shut door hangs in, and its swing now.

#include "mapedit/fields/kind_fields.h"

namespace qor::mapedit {

namespace xf = map::xfer;

void doorFields(FieldList& out, std::uint16_t version) {
    constexpr const char* group = "Door";
    out.push_back(enumf("door.lock", group, "Lock",
                        "The key it needs (Silver, Gold, Ruby, Sapphire); a mechanism lock opens only by script "
                        "(UnlockDoor).",
                        &xf::Door::lock,
                        {{0, "None", ""},
                         {1, "Silver key", ""},
                         {2, "Gold key", ""},
                         {3, "Ruby key", ""},
                         {4, "Sapphire key", ""},
                         {5, "Mechanism (script only)", ""}}));
    if (version > 40) {
        FieldDesc hangs("door.direction", group, "Hangs", FieldKind::Enum,
                        "Which way the door hangs when shut (0..31, 8 a quarter turn: every stock door uses 0, 8, 16 "
                        "or 24). Sets the shut direction and the current swing together.",
                        0, 31);
        hangs.options = {
            {0, "0", ""}, {8, "8 (a quarter turn)", ""}, {16, "16 (a half turn)", ""}, {24, "24 (three quarters)", ""}};
        out.push_back(on<xf::Door>(
            std::move(hangs),
            [](const xf::Door& r) {
                FieldValue v;
                v.i = r.direction;
                return v;
            },
            // One value in both: a door edited this way is shut.
            [](xf::Door& r, const FieldValue& v) {
                r.direction = static_cast<std::uint32_t>(v.i & 31);
                r.current = r.direction;
            }));
    }
    FieldDesc current =
        num("door.current", group, "Current swing",
            "The door's swing now (0..31); equal to the shut direction for a shut door.", &xf::Door::current, 0, 31);
    current.runtime = true;
    out.push_back(std::move(current));
}

void kindFields(FieldList& out, std::uint16_t version, const xf::Door&) {
    doorFields(out, version);
}

} // namespace qor::mapedit
