// Random lines through both records files' line readers: nothing may crash,
// and a line that counts writes a line that reads back as the same record
// (its texts as cleaned) and writes that same line again.

#include "modes/records/delve_records.h"
#include "modes/records/record_fields.h"
#include "modes/records/tide_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using qor::server::cleanRecordText;

void check(bool ok) {
    if (!ok)
        std::abort();
}

void tide(std::string_view line) {
    using namespace qor::server;
    const TideRecord r = parseTideRecord(line);
    if (!r.counts())
        return;
    const std::string written = tideRecordLine(r);
    const TideRecord back = parseTideRecord(written);
    check(back.counts());
    check(tideRecordLine(back) == written);
    check(back.outcome == r.outcome && back.seconds == r.seconds && back.minutes == r.minutes &&
          back.stage == r.stage && back.kills() == r.kills());
    check(back.biome == cleanRecordText(r.biome) && back.date == cleanRecordText(r.date) &&
          back.difficulty == cleanRecordText(r.difficulty));
    check(back.party.size() == r.party.size());
    for (std::size_t i = 0; i < r.party.size(); ++i)
        check(back.party[i].name == cleanRecordText(r.party[i].name) &&
              back.party[i].playerClass == r.party[i].playerClass && back.party[i].level == r.party[i].level &&
              back.party[i].kills == r.party[i].kills);
}

void delve(std::string_view line) {
    using namespace qor::server;
    const DelveRecord r = parseDelveRecord(line);
    if (r.depth < 1)
        return;
    const std::string written = delveRecordLine(r);
    const DelveRecord back = parseDelveRecord(written);
    check(back.depth == r.depth && back.act == r.act);
    check(delveRecordLine(back) == written);
    check(back.date == cleanRecordText(r.date) && back.difficulty == cleanRecordText(r.difficulty));
    check(back.party.size() == r.party.size());
    for (std::size_t i = 0; i < r.party.size(); ++i)
        check(back.party[i].name == cleanRecordText(r.party[i].name) &&
              back.party[i].playerClass == r.party[i].playerClass);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    tide(line);
    delve(line);
    return 0;
}
