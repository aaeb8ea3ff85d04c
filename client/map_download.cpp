#include "client/headless_client.h"
#include "client/message_bytes.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/byte_reader.h"
#include "qor/core/files.h"
#include "qor/crypto/cipher.h"
#include "qor/map/map_file.h"
#include "qor/map/object_data.h"
#include "qor/map/object_header.h"
#include "qor/map/object_toc.h"
#include "qor/map/wall_lists.h"
#include "qor/net/text_messages.h"
#include "qor/things/thing_db.h"

#include <exception>
#include <stdexcept>
#include <unordered_map>

namespace qor::client {

void HeadlessClient::useMap(const std::uint8_t* m, std::size_t n) {
    qor::ByteReader r(m, n, "MSG_USE_MAP");
    if (r.u8() != 0x2B)
        r.fail("wrong opcode");
    const std::string fieldName = fixedText(r.take(32).data(), 32);
    const std::uint32_t crc = r.u32();
    r.u32();
    r.expectEnd();
    mapName = fieldName;
    const std::size_t dot = mapName.rfind('.');
    const std::string base = dot == std::string::npos ? mapName : mapName.substr(0, dot);
    if (localMapSource) {
        if (auto found = localMapSource()) {
            try {
                qor::map::MapFile map = qor::map::MapFile::load(*found);
                if (map.crc == crc) {
                    mapPath = *found;
                    loadMap(map);
                    return;
                }
            } catch (const std::exception&) {
            }
        }
    }
    if (!qor::isPlainFileName(base)) {
        state = ClientState::Failed;
        note(ClientEvent::Disconnected, "the server's map name isn't a file name: " + mapName);
        return;
    }
    std::string reason;
    // Every place looked in, for a map found in none of them.
    std::string lookedIn;
    for (const std::filesystem::path* folder : {&mapsFolder, &downloadFolder})
        // A map in a folder of its own, or (as a friend sends one, and as
        // the host's map list takes it) the plain file in the folder.
        for (const std::filesystem::path& place : {*folder / base / (base + ".map"), *folder / (base + ".map")}) {
            if (folder->empty())
                break;
            const std::filesystem::path candidate = qor::resolveIgnoringCase(place);
            std::error_code ec;
            if (!std::filesystem::exists(candidate, ec)) {
                lookedIn += (lookedIn.empty() ? "" : ", ") + place.string();
                if (reason.empty() || reason.rfind("not found", 0) == 0)
                    reason = "not found in " + lookedIn;
                continue;
            }
            try {
                qor::map::MapFile map = qor::map::MapFile::load(candidate);
                if (map.crc == crc) {
                    mapPath = candidate;
                    loadMap(map);
                    return;
                }
                reason = "has a different CRC (" + candidate.string() + ")";
            } catch (const std::exception& e) {
                reason = "can't be read: " + candidate.string() + ": " + e.what();
            }
        }
    if (!downloadFolder.empty()) {
        download = MapDownload{};
        download.name = base;
        download.crc = crc;
        sendReliable({0xB6});
        state = ClientState::Downloading;
        note(ClientEvent::Log, "map " + mapName + " " + reason + "; requesting it from the server");
    } else {
        state = ClientState::Failed;
        mapFailText = "map " + mapName + " " + reason + " (downloading is off)";
        note(ClientEvent::Disconnected, mapFailText);
    }
}

void HeadlessClient::failDownload(const std::string& text) {
    state = ClientState::Failed;
    mapFailText = text;
    download.data.clear();
    download.data.shrink_to_fit();
    download.stash.clear();
    download.stashedBytes = 0;
    download.active = false;
    note(ClientEvent::Disconnected, text);
}

void HeadlessClient::mapSendStart(const std::uint8_t* m, std::size_t n) {
    const MessageBytes b{m, n};
    download.size = b.u32(4);
    if (download.size > qor::net::kMaxMapDownloadSize) {
        failDownload("map download failed: " + std::to_string(download.size) + " bytes is too big for a map");
        return;
    }
    download.data.clear();
    download.data.reserve(download.size);
    download.nextChunk = 1;
    download.stash.clear();
    download.stashedBytes = 0;
    download.active = true;
    note(ClientEvent::Log, "downloading " + b.text8(8, 80) + ", " + std::to_string(download.size) + " bytes");
}

void HeadlessClient::hostGone(std::uint32_t since) {
    std::string where;
    if (state == ClientState::AwaitingMap)
        where = "while waiting for it to name its map";
    else if (!download.active)
        where = "while asking it for map " + mapName;
    else
        where = "during the download of map " + mapName + ", at " + std::to_string(download.data.size()) + " of " +
                std::to_string(download.size) + " bytes (" +
                std::to_string(download.size == 0 ? 0 : download.data.size() * 100 / download.size) + "%)";
    hostGoneText = "the host is gone: nothing came from it for " + std::to_string(since / 1000) + " s " + where;
    connection.close();
    failDownload(hostGoneText);
}

void HeadlessClient::mapSendPacket(const std::uint8_t* m, std::size_t n) {
    if (!download.active || n <= 6)
        return;
    const std::uint16_t c = MessageBytes{m, n}.u16(2);
    const std::uint8_t* data = m + 6;
    const std::size_t size = n - 6;
    if (c == download.nextChunk) {
        if (download.data.size() + size > download.size) {
            failDownload("map download failed: the server sent more than the map's " + std::to_string(download.size) +
                         " bytes");
            return;
        }
        download.data.insert(download.data.end(), data, data + size);
        ++download.nextChunk;
    } else if (static_cast<std::int16_t>(static_cast<std::uint16_t>(c - download.nextChunk)) > 0) {
        auto it = download.stash.find(c);
        const std::uint64_t others = download.stashedBytes - (it == download.stash.end() ? 0 : it->second.size());
        if ((download.stash.size() < kMaxStashedPackets || it != download.stash.end()) &&
            download.data.size() + size + others <= download.size) {
            download.stash[c].assign(data, data + size);
            download.stashedBytes = others + size;
        }
    }
    while (true) {
        auto it = download.stash.find(download.nextChunk);
        if (it == download.stash.end())
            break;
        download.data.insert(download.data.end(), it->second.begin(), it->second.end());
        download.stashedBytes -= it->second.size();
        download.stash.erase(it);
        ++download.nextChunk;
    }
    if (download.size != 0 && download.data.size() >= download.size)
        finishDownload();
}

void HeadlessClient::mapSendAbort(const std::uint8_t* m, std::size_t n) {
    // The reason in words: 0 the host went on to another map, 1 it had no
    // copy of its map to send.
    const std::uint8_t reason = MessageBytes{m, n}.u8(1);
    const char* why = reason == 0   ? ": the host changed its map"
                      : reason == 1 ? ": the host has no copy of its map it can send"
                                    : "";
    failDownload("the server aborted the map download (reason " + std::to_string(reason) + why + ")");
}

void HeadlessClient::finishDownload() {
    sendReliable({0xBF});
    download.active = false;
    try {
        if (download.data.size() < 4)
            throw std::runtime_error("map download too short");
        const std::uint32_t mapSize = qor::loadLe32(download.data.data());
        if (mapSize > qor::net::kMaxMapDownloadSize)
            throw std::runtime_error("map download too big");
        std::vector<std::uint8_t> file =
            qor::qxzDecompress(download.data.data() + 4, download.data.size() - 4, mapSize);
        if (file.size() % 8 != 0)
            throw std::runtime_error("downloaded map is not whole cipher blocks");
        std::vector<std::uint8_t> plain = file;
        qor::gameFileCipher(qor::kMapKey).decipher(plain.data(), plain.size());
        const qor::map::MapFile map(plain.data(), plain.size());
        if (map.crc != download.crc)
            throw std::runtime_error("downloaded map has a different CRC");
        // The name was checked to be one plain file name when it was asked for.
        const std::filesystem::path folder = downloadFolder / download.name;
        std::filesystem::create_directories(folder);
        const std::filesystem::path mapFile = folder / (download.name + ".map");
        qor::writeFile(folder / (download.name + ".qxz"), download.data.data(), download.data.size());
        qor::writeFile(mapFile, file.data(), file.size());
        note(ClientEvent::Log, "map saved to " + mapFile.string());
        download.data.clear();
        download.data.shrink_to_fit();
        mapPath = mapFile;
        loadMap(map);
    } catch (const std::exception& e) {
        failDownload(std::string("map download failed: ") + e.what());
    }
}

void HeadlessClient::buildNavigation(const qor::map::MapFile& map) {
    // A map the navigation cannot read is still played: the autopilot then
    // walks straight at its targets.
    try {
        navMap = qor::bot::NavMap(map);
    } catch (const std::exception& e) {
        navMap = qor::bot::NavMap();
        note(ClientEvent::Log, std::string("map walls unreadable for paths: ") + e.what());
        return;
    }
    if (!things)
        return;
    try {
        navMap.build(map, *things);
        navMap.applyFloor(map);
    } catch (const std::exception& e) {
        note(ClientEvent::Log, std::string("map objects unreadable for paths: ") + e.what());
    }
}

void HeadlessClient::loadMap(const qor::map::MapFile& map) {
    buildNavigation(map);
    mapObjects.clear();
    if (things) {
        try {
            mapObjects = readMapObjects(map, *things);
        } catch (const std::exception& e) {
            mapObjects.clear();
            note(ClientEvent::Log, std::string("map objects unreadable: ") + e.what());
        }
        navMap.links = travelLinks(mapObjects, *things);
    } else {
        navMap.links.clear();
    }
    ++mapsLoaded;
    destructibleWallCells.clear();
    secretWalls.clear();
    try {
        if (const auto* s = map.section("DestructableWalls")) {
            const auto walls = qor::map::readDestructableWalls(s->data);
            for (const auto& cell : walls.walls)
                destructibleWallCells.emplace_back(static_cast<std::uint8_t>(cell.x),
                                                   static_cast<std::uint8_t>(cell.y));
        }
    } catch (const std::exception&) {
    }
    try {
        if (const auto* s = map.section("SecretWalls")) {
            const auto walls = qor::map::readSecretWalls(s->data);
            for (const auto& w : walls.walls)
                secretWalls.push_back(
                    {static_cast<std::uint8_t>(w.x), static_cast<std::uint8_t>(w.y), (w.flags & 0x08) != 0});
        }
    } catch (const std::exception&) {
    }
    navWallChanges = world.wallChanges - 1;
    updateNavBlocks();
    if (onMapLoaded)
        onMapLoaded();
    sendReliable({0xC0});
    state = ClientState::InGame;
    note(ClientEvent::InGame, mapName);
}

std::vector<MapObject> HeadlessClient::readMapObjects(const qor::map::MapFile& map, const qor::things::ThingDb& db) {
    std::vector<MapObject> out;
    const auto* tocSection = map.section("ObjectTOC");
    const auto* dataSection = map.section("ObjectData");
    if (!tocSection || !dataSection)
        return out;
    std::unordered_map<std::uint16_t, std::uint16_t> typeOf;
    for (const auto& entry : qor::map::readObjectToc(tocSection->data).entries)
        if (const auto* type = db.find(entry.name))
            typeOf[entry.id] = static_cast<std::uint16_t>(type - db.types.data() + 1);
    const qor::map::ObjectData data = qor::map::readObjectData(dataSection->data);
    std::uint32_t skip = 0;
    for (const auto& record : data.records) {
        if (skip > 0) {
            --skip;
            continue;
        }
        try {
            qor::ByteReader r(record.data.data(), record.data.size(), "ObjectData");
            r.u16();
            const qor::map::ObjectHeader header = qor::map::readObjectHeader(r);
            std::uint32_t flags = 0x01000000;
            std::uint8_t headerByte = 0;
            if (header.details) {
                skip = header.details->inventoryCount;
                flags = header.details->flags;
                headerByte = header.details->team;
            }
            const auto type = typeOf.find(record.typeId);
            if (type == typeOf.end())
                continue;
            auto rest = r.take(r.remaining());
            out.push_back({type->second, header.x, header.y, header.extent, flags, headerByte,
                           std::vector<std::uint8_t>(rest.begin(), rest.end())});
        } catch (const std::exception&) {
            skip = 0;
        }
    }
    return out;
}

} // namespace qor::client
