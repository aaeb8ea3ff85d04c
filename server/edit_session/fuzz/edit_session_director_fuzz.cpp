// Feeds a director over a fake game host what three hostile members could
// send: framed and chunked 0xF6 messages of any kind and length, raw game
// messages, saves, deletions and locks of the session's mod's files, and
// steps with the clock jumping about (across its wrap too). Nothing may
// escape step, the commits every member hears are numbered one after
// another, the working copy stays the base with the log applied, and the
// mod's table keeps within its caps with its count of locked files right.

#include "mapedit/edits/apply_edit.h"
#include "mapedit/edits/edit_codec.h"
#include "mapedit/session/change_tracking.h"
#include "mapedit/session/session_messages.h"
#include "mapedit/session/session_packets.h"
#include "server/edit_session/director.h"
#include "server/edit_session/tests/director_test_access.h"
#include "testdata/fixture_game.h"
#include "testdata/fuzz_input.h"
#include "testdata/temp_folder.h"
#include "testdata/test_key_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace qor::server;
using Bytes = std::vector<std::uint8_t>;
namespace mapedit = qor::mapedit;

const qor::things::ThingDb& things() {
    static const qor::things::ThingDb db = qor::testdata::fixtureThingDb();
    return db;
}

const std::filesystem::path& maps() {
    static qor::testdata::TempFolder folder("qor-director-fuzz");
    static const bool written = [] {
        qor::testdata::writeFixtureGame(folder.path());
        std::filesystem::create_directories(folder / "maps" / "Workshop");
        std::filesystem::copy_file(folder / "maps" / "Estate" / "Estate.map",
                                   folder / "maps" / "Workshop" / "Workshop.map",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }();
    (void)written;
    static const std::filesystem::path path = folder / "maps";
    return path;
}

// The session's mod, written again after a run published into it.
const std::filesystem::path& modFolder(bool rewrite) {
    static qor::testdata::TempFolder folder("qor-director-fuzz-mod");
    static bool written = false;
    if (!written || rewrite) {
        std::filesystem::remove_all(folder / "sample");
        folder.write("sample/mode.json", R"({"api": 1, "id": "sample", "name": "Sample"})");
        folder.write("sample/server/main.luau", "return {}\n");
        written = true;
    }
    static const std::filesystem::path path = folder / "sample";
    return path;
}

class Host final : public SessionHost {
public:
    std::vector<SessionPlayer> table;
    std::map<std::uint8_t, mapedit::ChunkAssembly> in;
    std::map<std::uint8_t, std::uint32_t> lastSequence;
    std::size_t backlogValue = 0;

    std::vector<SessionPlayer> players() const override { return table; }
    std::size_t backlog(std::uint8_t) const override { return backlogValue; }
    bool sendReliable(std::uint8_t id, std::span<const std::uint8_t> bytes) override {
        auto m = mapedit::assembleSessionMessage(in[id], bytes.data(), bytes.size());
        if (m && m->kind == static_cast<std::uint8_t>(mapedit::SessionKind::Committed)) {
            const auto c = mapedit::decodeSessionCommitted(m->payload.data(), m->payload.size());
            if (!c.replayed) {
                // New commits reach each member in order, one after another.
                auto [it, fresh] = lastSequence.try_emplace(id, c.sequence - 1);
                if (c.sequence != it->second + 1)
                    std::abort();
                it->second = c.sequence;
                (void)fresh;
            }
        }
        return true;
    }
    bool sendUnreliable(std::uint8_t, std::span<const std::uint8_t>) override { return true; }
    bool isLocalPlayer(std::uint8_t id) const override { return id == 1; }
    void setPlayersCantDie(bool) override {}
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mapObjects() const override { return {}; }
};

void say(EditSessionDirector& d, std::uint8_t id, std::uint8_t kind, const Bytes& payload, std::uint32_t& counter) {
    for (const Bytes& p : mapedit::sessionPackets(kind, payload.data(), payload.size(), counter))
        d.queueIncoming(id, p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qor::testdata::FuzzInput in{data, size};
    EditSessionDirector::Config config;
    config.mapsFolder = maps();
    config.mapName = "Workshop";
    config.keys = qor::StockKeys(qor::testdata::testKeyTable());
    config.alwaysEditors = {"two"};
    static bool published = false;
    config.modFolder = modFolder(published);
    published = false;
    config.log = [](const std::string& line) { published = published || line.starts_with("Published the mod"); };
    EditSessionDirector d(things(), config);
    Host host;
    for (std::uint8_t id = 1; id <= 3; ++id) {
        SessionPlayer p;
        p.id = id;
        p.name = id == 1 ? "one" : id == 2 ? "two" : "three";
        p.inGame = p.peer = p.ownClient = true;
        host.table.push_back(p);
    }
    std::uint32_t now = in.take<std::uint32_t>();
    std::map<std::uint8_t, std::uint32_t> counters;
    try {
        d.step(host, now);
        for (std::uint8_t id = 1; id <= 3; ++id)
            say(d, id, 2, mapedit::encodeSessionJoin({id == 3 ? 0u : 1u}), counters[id]);
        d.step(host, now += 10);
        const std::uint32_t someObject = d.working().objects.empty() ? 1 : d.working().objects.begin()->first;
        while (in.size > 0) {
            const std::uint8_t action = in.take<std::uint8_t>();
            const std::uint8_t id = static_cast<std::uint8_t>(1 + (action >> 4) % 3);
            switch (action & 7) {
                case 0: { // a raw game message
                    const std::size_t n = in.take<std::uint8_t>();
                    Bytes raw(in.data, in.data + std::min(n, in.size));
                    in.data += raw.size();
                    in.size -= raw.size();
                    d.queueIncoming(id, raw);
                    break;
                }
                case 1:
                case 2: { // a session message of any kind, maybe chunked
                    const std::uint8_t kind = in.take<std::uint8_t>();
                    std::size_t n = in.take<std::uint16_t>() % ((action & 7) == 2 ? 4000 : 300);
                    Bytes payload(in.data, in.data + std::min(n, in.size));
                    in.data += payload.size();
                    in.size -= payload.size();
                    say(d, id, kind, payload, counters[id]);
                    break;
                }
                case 3: { // an Op carrying fuzzed edit bytes
                    const std::size_t n = in.take<std::uint8_t>();
                    Bytes edit(in.data, in.data + std::min(n, in.size));
                    in.data += edit.size();
                    in.size -= edit.size();
                    say(d, id, 9, mapedit::encodeSessionOp({in.take<std::uint32_t>(), edit, in.take<std::uint32_t>()}),
                        counters[id]);
                    break;
                }
                case 4: { // a well-formed move, or a mod file's save, deletion or lock
                    if (action & 8) {
                        static const char* const paths[] = {"mode.json", "server/main.luau", "New.luau", "../x"};
                        const std::uint8_t pick = in.take<std::uint8_t>();
                        const std::string path = paths[pick % 4];
                        if (pick & 4) {
                            say(d, id, 35, mapedit::encodeSessionModLock({path, std::uint8_t((pick >> 3) & 3)}),
                                counters[id]);
                        } else {
                            mapedit::SessionModFile f;
                            f.path = path;
                            f.version = in.take<std::uint8_t>() % 8;
                            f.deleted = (pick & 8) != 0;
                            if (!f.deleted)
                                f.data.assign(in.take<std::uint8_t>(), std::uint8_t(pick));
                            say(d, id, 34, mapedit::encodeSessionModFile(f), counters[id]);
                        }
                        break;
                    }
                    const mapedit::Edit move{
                        "Move", {mapedit::MoveObjectsOp{{{someObject, float(in.take<std::uint8_t>()), 100.0f}}}}};
                    say(d, id, 9,
                        mapedit::encodeSessionOp(
                            {in.take<std::uint32_t>(), mapedit::encodeEdit(move, things()), in.take<std::uint32_t>()}),
                        counters[id]);
                    break;
                }
                case 5: // the backlog rises and falls
                    host.backlogValue = in.take<std::uint8_t>() % 32;
                    break;
                case 6: // a jump of the clock, across the wrap at times
                    now += in.take<std::uint32_t>();
                    d.step(host, now);
                    break;
                default:
                    d.step(host, now += in.take<std::uint16_t>());
                    break;
            }
        }
        host.backlogValue = 0;
        d.step(host, now += 10);
    } catch (...) {
        std::abort(); // nothing may leave the director
    }
    // The working copy is the base with the log applied.
    qor::mapedit::MapDocument replay = d.base();
    for (const auto& entry : d.log())
        qor::mapedit::apply(replay, qor::mapedit::decodeEdit(entry.edit.data(), entry.edit.size(), things()));
    if (!mapedit::sameDocument(replay, d.working(), things()))
        std::abort();
    std::size_t held = 0;
    std::uint64_t bytes = 0;
    for (const auto& [path, f] : d.modFiles()) {
        held += f.holder != 0 ? 1 : 0;
        bytes += f.current ? f.current->size() : 0;
        if (f.holder == 3 || path == "../x")
            std::abort(); // a member the mod isn't streamed to, a path no copy can hold
    }
    if (held != EditSessionDirectorTestAccess::lockedModFiles(d) || d.modFiles().size() > 320 ||
        bytes > (std::uint64_t{24} << 20))
        std::abort();
    return 0;
}
