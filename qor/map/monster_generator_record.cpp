#include "qor/map/monster_generator_record.h"

namespace qor::map::xfer {

MonsterGenerator readMonsterGenerator(ByteReader& r, std::uint16_t, std::uint64_t) {
    MonsterGenerator g;
    readUndecoded(r, g);
    return g;
}

void putMonsterGenerator(ByteWriter& w, const MonsterGenerator& rec, std::uint16_t, std::uint64_t,
                         const TemplateHook&) {
    putUndecoded(w, rec);
}

} // namespace qor::map::xfer
