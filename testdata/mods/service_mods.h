#pragma once

#include <filesystem>
#include <vector>

namespace qor::testdata {

// The "services" mod: its start arms qor.every(30, f, 1); each player that
// joins has its unit watched for death and equip and everyone gets rain;
// the console line "svc" answers "svc fired N" (the timer's calls),
// "svc events 1 64" (qor.events' death and equip) and "svc watch B" for
// each watched unit (the bits qor.watchEvents(unit, 0) gave back, which
// ends the watch). The "keeper" mod (it asks for client keys) counts its
// runs in its store: start adds 1 to the stored "runs" and puts it back;
// the console line "keep" answers "keeper: runs N" and, without a records
// table, "keeper: records none". The "genmaps" mod (map prefix GEN) starts
// on the level its gen/ module "rooms" lays (GEN_0A), asks for an arena
// ahead at start (GEN_0B) and keeps what onGenerated hears; the console line
// "gen" answers "genmaps: playing <map>", "genmaps: b <state>" and
// "genmaps: heard b <ok>". Returns the files written.
std::vector<std::filesystem::path> writeServiceMods(const std::filesystem::path& modsFolder);

} // namespace qor::testdata
