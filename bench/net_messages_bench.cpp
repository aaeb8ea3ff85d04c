// The message codecs and the update stream: messages encoded and decoded a
// second in a mix like one game frame's, and one host frame's update streams
// for 32 clients at 500, 1000 and 2000 visible objects each (time per
// iteration is the host frame).

#include "qor/net/fx_message.h"
#include "qor/net/game_messages.h"
#include "qor/net/message_table.h"
#include "qor/net/tests/split_messages.h"
#include "qor/net/update_stream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace qor::net;

template <class M>
M decodeAt(const MessageSpan& span) {
    const std::size_t header = requires {
        M::kSubCode;
    }
    ? 2 : 1;
    qor::ByteReader r(span.data + header, span.size - header, messageInfo(M::kCode).name);
    return decode<M>(r);
}

// One client's share of a busy frame: reports, sounds, effects, a chat line.
void encodeFrame(qor::ByteWriter& w, std::uint32_t i) {
    const auto id = static_cast<std::uint16_t>(i & 0x7FFF);
    encode(ReportHealth{id, 50}, w);
    encode(ReportMana{id, 120}, w);
    encode(ReportTotalHealth{id, 100, 150}, w);
    encode(AudioEvent{0, static_cast<std::uint16_t>(i & 0x3FF)}, w);
    encode(AudioPlayerEvent{0, 17}, w);
    encode(DrawFrame{id, 3}, w);
    encode(ReportEnchantment{id, 0x40}, w);
    encode(FxExplosion{100, 200}, w);
    encode(FxLightning{1, 2, 3, 4}, w);
    encode(InformKillFeed{id, 0, 7, {{0, 0}, true}}, w);
    encode(ComplexObj{id, 12, 300, 400, 0x20, 0xFF}, w);
    encode(Timestamp{static_cast<std::uint16_t>(i)}, w);
    encode(TextMessage{id, 0x02, 0xFFFF, 0xFFFF, 6, 0, {'h', 'e', 'l', 'l', 'o', 0}}, w);
}

constexpr std::size_t kFrameMessages = 13;

void BM_MessageMix(benchmark::State& state) {
    qor::ByteWriter w;
    std::uint32_t i = 0;
    std::uint64_t sum = 0;
    for (auto _ : state) {
        w.bytes.clear();
        encodeFrame(w, ++i);
        const SplitResult split = splitMessages(w.bytes.data(), w.bytes.size(), Direction::ServerToClient);
        for (const MessageSpan& m : split.messages) {
            switch (m.data[0]) {
                case ReportHealth::kCode:
                    sum += decodeAt<ReportHealth>(m).health;
                    break;
                case ReportMana::kCode:
                    sum += decodeAt<ReportMana>(m).mana;
                    break;
                case ReportTotalHealth::kCode:
                    sum += decodeAt<ReportTotalHealth>(m).fullHealth;
                    break;
                case AudioEvent::kCode:
                    sum += decodeAt<AudioEvent>(m).sound;
                    break;
                case AudioPlayerEvent::kCode:
                    sum += decodeAt<AudioPlayerEvent>(m).sound;
                    break;
                case DrawFrame::kCode:
                    sum += decodeAt<DrawFrame>(m).frame;
                    break;
                case ReportEnchantment::kCode:
                    sum += decodeAt<ReportEnchantment>(m).enchantments;
                    break;
                case InformKillFeed::kCode:
                    sum += decodeAt<InformKillFeed>(m).victim;
                    break;
                case ComplexObj::kCode:
                    sum += decodeAt<ComplexObj>(m).x;
                    break;
                case Timestamp::kCode:
                    sum += decodeAt<Timestamp>(m).frameLow;
                    break;
                case TextMessage::kCode:
                    sum += decodeAt<TextMessage>(m).text.size();
                    break;
                default:
                    if (auto fx = decodeFxMessage(m.data, m.size))
                        sum += fx->index();
            }
        }
        if (split.messages.size() != kFrameMessages)
            state.SkipWithError("split lost messages");
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrameMessages));
}
BENCHMARK(BM_MessageMix);

struct ClientView {
    StreamEntry header;
    std::vector<StreamEntry> entries;
    AliasTable aliases{};
};

// 32 clients, each seeing `visible` objects around its player; about half of
// them already have an alias the client assigned.
// With `byCell`, each client's entries come in rows of 128-unit cells, as a
// host frame that gathers visible objects from its grid would list them.
std::vector<ClientView> makeClients(std::size_t visible, bool byCell) {
    std::mt19937 rng(2026);
    std::vector<ClientView> clients(32);
    for (std::size_t c = 0; c < clients.size(); ++c) {
        ClientView& v = clients[c];
        const auto cx = static_cast<std::uint16_t>(800 + rng() % 4400);
        const auto cy = static_cast<std::uint16_t>(800 + rng() % 4400);
        v.header = {0xC3, static_cast<std::uint16_t>(c + 1), 1, cx, cy, 0x20, 0xFF, 0};
        for (std::size_t i = 0; i < visible; ++i) {
            StreamEntry e;
            e.id = static_cast<std::uint16_t>(100 + i);
            e.type = static_cast<std::uint16_t>(e.id % 300);
            const int k = static_cast<int>(rng() % 4);
            e.kind = k < 2 ? 0x2F : (k == 2 ? 0x30 : 0xC3);
            e.x = static_cast<std::uint16_t>(cx - 700 + static_cast<int>(rng() % 1400));
            e.y = static_cast<std::uint16_t>(cy - 500 + static_cast<int>(rng() % 1000));
            e.state = static_cast<std::uint8_t>(rng() & 0x7F);
            e.extra = rng() % 3 == 0 ? static_cast<std::uint8_t>(rng()) : 0xFF;
            v.entries.push_back(e);
            if (rng() % 2 == 0) {
                if (auto slot = findOrFreeAlias(v.aliases, e.id, e.type, 1000))
                    v.aliases[*slot] = {e.id, e.type, 1060};
            }
        }
        if (byCell)
            std::stable_sort(v.entries.begin(), v.entries.end(), [](const StreamEntry& a, const StreamEntry& b) {
                return std::pair(a.y >> 7, a.x >> 7) < std::pair(b.y >> 7, b.x >> 7);
            });
    }
    return clients;
}

void BM_UpdateStreamHostFrame(benchmark::State& state) {
    const auto visible = static_cast<std::size_t>(state.range(0));
    const std::size_t budget = static_cast<std::size_t>(state.range(1));
    std::vector<ClientView> clients = makeClients(visible, state.range(2) != 0);
    std::vector<std::uint8_t> out;
    std::vector<bool> sent, scratch;
    std::size_t bytes = 0;
    std::size_t written = 0;
    for (auto _ : state) {
        for (ClientView& v : clients) {
            out.clear();
            writeUpdateStream(out, v.header, v.entries, v.aliases, 1000, budget, sent, scratch);
            bytes += out.size();
            for (bool b : sent)
                written += b ? 1 : 0;
        }
    }
    state.counters["bytes_per_client"] =
        static_cast<double>(bytes) / static_cast<double>(state.iterations() * clients.size());
    state.counters["objects_per_client"] =
        static_cast<double>(written) / static_cast<double>(state.iterations() * clients.size());
}
// Whole streams (no budget) and a one-datagram budget of 1400 bytes; entries
// in random order (0) and by grid cell (1).
BENCHMARK(BM_UpdateStreamHostFrame)
    ->ArgsProduct({{500, 1000, 2000}, {1 << 20, 1400}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
