#include "qor/map/xfer_registry.h"

#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/format_error.h"

#include <string>

namespace qor::map {

namespace {

template <std::size_t Index, auto Read>
XferRecord readAs(ByteReader& r, std::uint16_t version, XferTypeBits bits) {
    return XferRecord(std::in_place_index<Index>, Read(r, version, bits));
}

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

// Filled at compile time: complete before any map is read, never changed.
const std::array<XferReaderEntry, 28> xferReaders = {{
    {"DefaultXfer", 60, readAs<0, xfer::readDefault>},
    {"SpellPagePedestalXfer", 60, readAs<1, xfer::readSpellPagePedestal>},
    {"ReadableXfer", 60, readAs<2, xfer::readReadable>},
    {"ExitXfer", 60, readAs<3, xfer::readExit>},
    {"DoorXfer", 60, readAs<4, xfer::readDoor>},
    {"TriggerXfer", 61, readAs<5, xfer::readTrigger>},
    {"HoleXfer", 60, readAs<6, xfer::readHole>},
    {"TransporterXfer", 60, readAs<7, xfer::readTransporter>},
    {"ElevatorXfer", 61, readAs<8, xfer::readElevator>},
    {"ElevatorShaftXfer", 60, readAs<9, xfer::readElevatorShaft>},
    {"MoverXfer", 60, readAs<10, xfer::readMover>},
    {"GlyphXfer", 60, readAs<11, xfer::readGlyph>},
    {"InvisibleLightXfer", 60, readAs<12, xfer::readInvisibleLight>},
    {"SentryXfer", 61, readAs<13, xfer::readSentry>},
    {"SpellRewardXfer", 60, readAs<14, xfer::readSpellReward>},
    {"AbilityRewardXfer", 61, readAs<15, xfer::readAbilityReward>},
    {"FieldGuideXfer", 60, readAs<16, xfer::readFieldGuide>},
    {"WeaponXfer", 64, readAs<17, xfer::readWeapon>},
    {"ArmorXfer", 62, readAs<18, xfer::readArmor>},
    {"AmmoXfer", 60, readAs<19, xfer::readAmmo>},
    {"TeamXfer", 60, readAs<20, xfer::readTeam>},
    {"GoldXfer", 60, readAs<21, xfer::readGold>},
    {"ObeliskXfer", 61, readAs<22, xfer::readObelisk>},
    {"ToxicCloudXfer", 61, readAs<23, xfer::readToxicCloud>},
    {"RewardMarkerXfer", 63, readAs<24, xfer::readRewardMarker>},
    {"MonsterXfer", 64, readAs<25, xfer::readMonster>},
    {"NPCXfer", 62, readAs<26, xfer::readNpc>},
    {"MonsterGeneratorXfer", 63, nullptr},
}};

const XferReaderEntry& xferReaderFor(std::string_view kind) {
    for (const auto& row : xferReaders)
        if (row.kind.size() == kind.size() && row.kind == kind)
            return row;
    throw FormatError("unknown xfer " + std::string(kind));
}

XferRecord readXferVersioned(ByteReader& r, std::string_view kind, std::uint16_t version,
                             XferTypeBits bits, std::uint64_t base) {
    const XferReaderEntry& row = xferReaderFor(kind);
    if (version > row.version)
        r.fail(std::string(kind) + " version " + std::to_string(version) + " is newer than the game reads");
    if (version < firstDecodedXferVersion)
        r.fail(std::string(kind) + " version " + std::to_string(version) + " is too old to decode");
    if (!row.read)
        return XferRecord(std::in_place_index<27>, xfer::readMonsterGenerator(r, version, base));
    return row.read(r, version, bits);
}

XferRecord readXfer(std::string_view kind, std::uint16_t version, const std::uint8_t* data,
                    std::uint64_t size, XferTypeBits bits, std::uint64_t base) {
    ByteReader r(data, size, kind);
    if (version < firstDecodedXferVersion) {
        xferReaderFor(kind);
        auto all = r.take(size);
        return xfer::RawBytes{{all.begin(), all.end()}};
    }
    XferRecord record = readXferVersioned(r, kind, version, bits, base);
    r.expectEnd();
    return record;
}

void putXfer(ByteWriter& w, const XferRecord& record, std::uint16_t version, XferTypeBits bits,
             std::uint64_t base, const TemplateHook& templateHook) {
    using namespace xfer;
    std::visit(
        Overloaded{
            [](const Default&) {},
            [&](const SpellPagePedestal& x) { putSpellPagePedestal(w, x, version); },
            [&](const Readable& x) { putReadable(w, x, version); },
            [&](const Exit& x) { putExit(w, x, version); },
            [&](const Door& x) { putDoor(w, x, version); },
            [&](const Trigger& x) { putTrigger(w, x, version); },
            [&](const Hole& x) { putHole(w, x, version); },
            [&](const Transporter& x) { putTransporter(w, x, version); },
            [&](const Elevator& x) { putElevator(w, x, version); },
            [&](const ElevatorShaft& x) { putElevatorShaft(w, x, version); },
            [&](const Mover& x) { putMover(w, x, version); },
            [&](const Glyph& x) { putGlyph(w, x, version); },
            [&](const InvisibleLight& x) { putInvisibleLight(w, x, version); },
            [&](const Sentry& x) { putSentry(w, x, version); },
            [&](const SpellReward& x) { putSpellReward(w, x, version); },
            [&](const AbilityReward& x) { putAbilityReward(w, x, version); },
            [&](const FieldGuide& x) { putFieldGuide(w, x, version); },
            [&](const Weapon& x) { putWeapon(w, x, version, bits); },
            [&](const Armor& x) { putArmor(w, x, version); },
            [&](const Ammo& x) { putAmmo(w, x, version); },
            [&](const Team& x) { putTeam(w, x, version); },
            [&](const Gold& x) { putGold(w, x, version); },
            [&](const Obelisk& x) { putObelisk(w, x, version); },
            [&](const ToxicCloud& x) { putToxicCloud(w, x, version); },
            [&](const RewardMarker& x) { putRewardMarker(w, x, version); },
            [&](const Monster& x) { putMonster(w, x, version, bits); },
            [&](const Npc& x) { putNpc(w, x, version); },
            [&](const MonsterGenerator& x) { putMonsterGenerator(w, x, version, base, templateHook); },
            [&](const RawBytes& x) { w.putBytes(x.bytes.data(), x.bytes.size()); },
        },
        record);
}

std::vector<std::uint8_t> writeXfer(const XferRecord& record, std::uint16_t version, XferTypeBits bits,
                                    std::uint64_t base) {
    ByteWriter w;
    putXfer(w, record, version, bits, base, {});
    return std::move(w.bytes);
}

} // namespace qor::map
