// Throughput of the compressed map codec, and the time to load a large map
// (read, decipher, split into sections, decode every section and object).
#include "qor/compress/compressed_map_codec.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/map/ambient_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_file.h"
#include "qor/map/map_info.h"
#include "qor/map/map_writer.h"
#include "qor/map/object_data.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"
#include "testdata/test_key_table.h"

#include "bench/full_map.h"
#include "bench/paired_turns.h"
#include "bench/stock_map.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace qor::map;

struct ObjectKind {
    std::string_view kind;
    std::uint16_t version = 60;
    XferRecord record;
};

std::vector<ObjectKind> objectKinds() {
    std::vector<ObjectKind> kinds(6);
    kinds[0].kind = "DefaultXfer";
    kinds[1].kind = "DoorXfer";
    kinds[1].record.emplace<xfer::Door>(xfer::Door{8, 1, 8});
    kinds[2].kind = "GoldXfer";
    kinds[2].record.emplace<xfer::Gold>().amount = 75;
    kinds[3].kind = "ExitXfer";
    kinds[3].record.emplace<xfer::Exit>().map = "town.map";
    kinds[4].kind = "WeaponXfer";
    kinds[4].version = 64;
    kinds[4].record.emplace<xfer::Weapon>();
    kinds[5].kind = "MonsterXfer";
    kinds[5].version = 64;
    kinds[5].record.emplace<xfer::Monster>();
    return kinds;
}

// A map as large as the stock format allows in the sections that grow with
// the map: a wall on half the wall grid, a floor tile pair on every position,
// a few thousand waypoints, polygons and groups.
MapFile largeMap() {
    std::mt19937 rng(1);
    MapFile map;
    MapInfo info;
    info.title[0] = 'B';
    map.sections.push_back({"MapInfo", writeMapInfo(info)});

    WallMap walls;
    for (unsigned y = 0; y < 255; ++y)
        for (unsigned x = y % 2; x < 255; x += 2)
            walls.walls.push_back(Wall{std::uint8_t(x), std::uint8_t(y), std::uint8_t(rng() % 13),
                                       std::uint8_t(rng() % 8), std::uint8_t(rng() % 4), 100, 0});
    map.sections.push_back({"WallMap", writeWallMap(walls)});

    FloorMap floor;
    for (unsigned y = 0; y < 128; ++y)
        for (unsigned x = 0; x < 128; ++x) {
            FloorTile t{std::uint8_t(rng() % 40), std::uint16_t(rng() % 16), 0, 0, {}};
            if (rng() % 4 == 0)
                t.edges.push_back(TileEdge{std::uint8_t(rng() % 40), 1, std::uint8_t(rng() % 8), 2});
            // Both halves at (127, 127) would be written as the end word.
            bool last = x == 127 && y == 127;
            floor.pairs.push_back(
                TilePair{std::uint8_t(x), std::uint8_t(y), t, last ? std::nullopt : std::optional<FloorTile>(t)});
        }
    map.sections.push_back({"FloorMap", writeFloorMap(floor)});

    SecretWalls secret;
    secret.walls.resize(500);
    map.sections.push_back({"SecretWalls", writeSecretWalls(secret)});
    WindowWalls windows;
    windows.walls.resize(2000);
    map.sections.push_back({"WindowWalls", writeWindowWalls(windows)});

    WayPoints points;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        Waypoint p;
        p.id = i + 1;
        p.x = float(rng() % 5000);
        p.y = float(rng() % 5000);
        p.name = "Waypoint" + std::to_string(i);
        p.flags = 1;
        p.links = {{(i + 1) % 4000 + 1, 0x80}, {(i + 7) % 4000 + 1, 0}};
        points.waypoints.push_back(std::move(p));
    }
    map.sections.push_back({"WayPoints", writeWayPoints(points)});

    Polygons polygons;
    for (std::uint32_t i = 0; i < 4000; ++i)
        polygons.points.push_back({i, float(rng() % 5000), float(rng() % 5000)});
    for (std::uint32_t i = 0; i < 500; ++i) {
        qor::mapedit::Polygon p;
        p.name = "Area " + std::to_string(i);
        p.minimapGroup = 100;
        for (std::uint32_t k = 0; k < 8; ++k)
            p.corners.push_back((i * 8 + k) % 4000);
        p.playerEnter.name = "OnPlayerEnter" + std::to_string(i);
        polygons.polygons.push_back(std::move(p));
    }
    map.sections.push_back({"Polygons", writePolygons(polygons)});

    GroupData groups;
    for (std::uint32_t i = 0; i < 300; ++i) {
        Group g;
        g.name = "Group" + std::to_string(i);
        g.id = i;
        g.kind = i % 2 ? groupOfWalls : groupOfObjects;
        for (std::uint32_t k = 0; k < 40; ++k) {
            g.members.push_back(k);
            g.wallMembers.push_back({std::int32_t(k), std::int32_t(i % 255)});
        }
        groups.groups.push_back(std::move(g));
    }
    map.sections.push_back({"GroupData", writeGroupData(groups)});
    map.sections.push_back({"AmbientData", writeAmbientData({1, 60, 60, 80})});

    // Objects of a few kinds, every fourth with details.
    const std::vector<ObjectKind> kinds = objectKinds();
    ObjectToc toc;
    for (std::uint16_t k = 0; k < kinds.size(); ++k)
        toc.entries.push_back({static_cast<std::uint16_t>(k + 1), std::string(kinds[k].kind)});
    map.sections.push_back({"ObjectTOC", writeObjectToc(toc)});
    ObjectData objects;
    for (std::uint32_t i = 0; i < 8000; ++i) {
        const ObjectKind& kind = kinds[i % kinds.size()];
        ObjectXfer x;
        x.version = kind.version;
        x.header.version = 64;
        x.header.extent = i + 1;
        x.header.x = float(rng() % 5000);
        x.header.y = float(rng() % 5000);
        if (i % 4 == 0) {
            x.header.detailsFlag = 1;
            auto& d = x.header.details.emplace();
            d.scriptName = "Object" + std::to_string(i);
            d.onPickup.emplace();
            d.decay = 0;
        }
        x.data = writeXfer(kind.record, kind.version, {}, 0);
        ObjectRecord record;
        record.typeId = static_cast<std::uint16_t>(i % kinds.size() + 1);
        record.data = x.bytes();
        record.size = static_cast<std::uint32_t>(record.data.size());
        objects.records.push_back(std::move(record));
    }
    map.sections.push_back({"ObjectData", writeObjectData(objects)});
    return map;
}

const Bytes& largeMapBytes() {
    static const Bytes bytes = largeMap().bytes();
    return bytes;
}

void BM_QxzEncodeLargeMap(benchmark::State& state) {
    const Bytes& plain = largeMapBytes();
    std::size_t packed = 0;
    for (auto _ : state) {
        Bytes out = qor::qxzCompress(plain);
        packed = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
    state.counters["ratio"] = double(packed) / double(plain.size());
}
BENCHMARK(BM_QxzEncodeLargeMap)->Unit(benchmark::kMillisecond);

void BM_QxzDecodeLargeMap(benchmark::State& state) {
    const Bytes& plain = largeMapBytes();
    const Bytes packed = qor::qxzCompress(plain);
    for (auto _ : state) {
        Bytes out = qor::qxzDecompress(packed, plain.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_QxzDecodeLargeMap)->Unit(benchmark::kMillisecond);

// Our decoder against zlib's uncompress of the same bytes, each into a
// vector of the output's size, in turns.
void qxzAgainstZlib(benchmark::State& state, const Bytes& plain) {
    const Bytes packed = qor::qxzCompress(plain);
    uLongf zlibSize = compressBound(plain.size());
    Bytes zlibPacked(zlibSize);
    if (compress2(zlibPacked.data(), &zlibSize, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
        state.SkipWithError("zlib compress2 failed");
        return;
    }
    zlibPacked.resize(zlibSize);
    bool same = true;
    qor::bench::runInTurns(
        state,
        [&] {
            Bytes out = qor::qxzDecompress(packed, plain.size());
            same = same && out.size() == plain.size();
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            Bytes out(plain.size());
            uLongf size = out.size();
            same = same && uncompress(out.data(), &size, zlibPacked.data(), zlibPacked.size()) == Z_OK &&
                   size == plain.size();
            benchmark::DoNotOptimize(out.data());
        });
    if (!same || qor::qxzDecompress(packed, plain.size()) != plain)
        state.SkipWithError("a decoder gave other bytes");
    state.counters["qxz_ratio"] = double(packed.size()) / double(plain.size());
    state.counters["zlib_ratio"] = double(zlibPacked.size()) / double(plain.size());
}

void BM_QxzVsZlibLargeMap(benchmark::State& state) {
    qxzAgainstZlib(state, largeMapBytes());
}
BENCHMARK(BM_QxzVsZlibLargeMap)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_QxzVsZlibStockMap(benchmark::State& state) {
    qxzAgainstZlib(state, qor::bench::stockMapBytes());
}
BENCHMARK(BM_QxzVsZlibStockMap)->Unit(benchmark::kMillisecond)->Iterations(200);

// A save's compressed map against zlib at level 6, in turns: our side is the
// whole of packMapImages (encipher, then compress) from the plain bytes of
// the stock-size map, zlib's side compresses the enciphered bytes that
// packMapImages compresses. Goals: ours no slower (speed_vs_ref >= 1) and no
// more than 1.1 times zlib's size (size_vs_ref <= 1.1).
void BM_PackMapImagesVsZlibStockSizeMap(benchmark::State& state) {
    const qor::bench::FullMap& m = qor::bench::fullMap();
    const Bytes enciphered = qor::readFile(m.path);
    Bytes plain = enciphered;
    qor::gameFileCipher(qor::kMapKey, m.keys).decipher(plain.data(), plain.size());
    std::size_t oursSize = 0;
    std::size_t zlibSize = 0;
    Bytes zlibPacked(compressBound(enciphered.size()));
    qor::bench::runInTurns(
        state,
        [&] {
            MapImages images = packMapImages(plain, m.keys);
            oursSize = images.qxz.size() - 4; // without the size word
            benchmark::DoNotOptimize(images.qxz.data());
        },
        [&] {
            uLongf size = zlibPacked.size();
            if (compress2(zlibPacked.data(), &size, enciphered.data(), enciphered.size(), 6) == Z_OK)
                zlibSize = size;
            benchmark::DoNotOptimize(zlibPacked.data());
        });
    const MapImages images = packMapImages(plain, m.keys);
    if (images.map != enciphered || zlibSize == 0 ||
        qor::qxzDecompress(images.qxz.data() + 4, images.qxz.size() - 4, enciphered.size()) != enciphered)
        state.SkipWithError("the map did not round-trip");
    state.counters["ours_bytes"] = double(oursSize);
    state.counters["ref_bytes"] = double(zlibSize);
    state.counters["size_vs_ref"] = zlibSize ? double(oursSize) / double(zlibSize) : 0;
    state.counters["map_bytes"] = double(enciphered.size());
}
BENCHMARK(BM_PackMapImagesVsZlibStockSizeMap)->Unit(benchmark::kMillisecond)->Iterations(60);

// Random bytes: nothing to match, every symbol a literal.
void BM_QxzEncodeRandom(benchmark::State& state) {
    Bytes input(1 << 20);
    std::mt19937 rng(2);
    for (auto& b : input)
        b = std::uint8_t(rng());
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::qxzCompress(input).data());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}
BENCHMARK(BM_QxzEncodeRandom)->Unit(benchmark::kMillisecond);

void BM_LoadLargeMap(benchmark::State& state) {
    const Bytes& plain = largeMapBytes();
    Bytes enciphered = qor::testdata::encipherFile(qor::kMapKey, plain);
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qor-bench-large-" + std::to_string(::getpid()) + ".map");
    qor::writeFile(path, enciphered.data(), enciphered.size());
    for (auto _ : state) {
        MapFile map = MapFile::load(path, qor::testdata::testKeyTable());
        benchmark::DoNotOptimize(map.mapInfo());
        benchmark::DoNotOptimize(map.wallMap().walls.data());
        benchmark::DoNotOptimize(floorCells(map.floorMap()).data());
        benchmark::DoNotOptimize(map.secretWalls().walls.data());
        benchmark::DoNotOptimize(map.windowWalls().walls.data());
        benchmark::DoNotOptimize(map.wayPoints().waypoints.data());
        benchmark::DoNotOptimize(map.polygons().polygons.data());
        benchmark::DoNotOptimize(map.groupData().groups.data());
        benchmark::DoNotOptimize(map.ambientData());
        ObjectToc toc = map.objectToc();
        for (const ObjectRecord& record : map.objectData().records) {
            ObjectXfer x(record.data);
            const std::string& kind = toc.entries[record.typeId - 1].name;
            XferRecord decoded = readXfer(kind, x.version, x.data.data(), x.data.size(), {}, x.headerSize());
            benchmark::DoNotOptimize(decoded.index());
        }
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(plain.size()));
}
BENCHMARK(BM_LoadLargeMap)->Unit(benchmark::kMillisecond);

} // namespace
