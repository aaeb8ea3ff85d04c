#include "qor/map/map_writer.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/cipher.h"
#include "qor/map/ambient_data.h"
#include "qor/map/debug_data.h"
#include "qor/map/floor_map.h"
#include "qor/map/group_data.h"
#include "qor/map/map_info.h"
#include "qor/map/map_intro.h"
#include "qor/map/object_data.h"
#include "qor/map/object_header.h"
#include "qor/map/object_toc.h"
#include "qor/map/object_xfer.h"
#include "qor/map/polygons.h"
#include "qor/map/script_data.h"
#include "qor/map/script_object.h"
#include "qor/map/wall_lists.h"
#include "qor/map/wall_map.h"
#include "qor/map/waypoints.h"
#include "qor/map/xfer_registry.h"
#include "qor/things/thing_db.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unordered_map>

namespace qor::map {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

void pad8(ByteWriter& w) {
    w.bytes.resize((w.bytes.size() + 7) / 8 * 8, 0);
}

// Re-encodes one section by its reader and its writer.
template <class Read, class Put>
void reput(ByteWriter& w, Span bytes, Read read, Put put) {
    put(w, read(bytes));
}

class MapWalk {
public:
    MapWalk(const MapFile& map, const things::ThingDb& things) : map_(map), things_(things) {
        w_.crc = 0xFFFFFFFFu;
        w_.crcOn = true;
    }

    void run() {
        w_.putU32(map_.magic);
        if (map_.magic == MapFile::currentMagic) {
            pad8(w_);
            w_.bytes.insert(w_.bytes.end(), 8, 0); // the CRC word and its padding
        }
        w_.putU32(map_.minWallX);
        w_.putU32(map_.minWallY);
        for (const auto& section : map_.sections) {
            if (section.name.size() + 1 >= 256)
                throw FormatError("map section name too long: " + section.name);
            w_.putU8(static_cast<std::uint8_t>(section.name.size() + 1));
            Bytes name(section.name.begin(), section.name.end());
            name.push_back(0);
            w_.putBytes(name.data(), name.size());
            pad8(w_);
            const std::size_t sizeAt = w_.bytes.size();
            w_.bytes.insert(w_.bytes.end(), 8, 0);
            const std::size_t dataStart = w_.bytes.size();
            putSection(section);
            storeLe64(w_.bytes.data() + sizeAt, w_.bytes.size() - dataStart);
        }
        w_.putU8(0);
        pad8(w_);
        if (map_.magic == MapFile::currentMagic)
            storeLe32(w_.bytes.data() + 8, w_.crc);
    }

    Bytes takeBytes() { return std::move(w_.bytes); }
    std::uint32_t crc() const { return w_.crc; }

private:
    void putSection(const MapFile::Section& s) {
        const std::string& n = s.name;
        const Span b(s.data);
        if (n == "MapInfo")
            reput(w_, b, readMapInfo, [](ByteWriter& w, const MapInfo& info) { putMapInfo(w, info); });
        else if (n == "MapIntro")
            reput(w_, b, readMapIntro, [](ByteWriter& w, const MapIntro& x) { putMapIntro(w, x); });
        else if (n == "AmbientData")
            reput(w_, b, readAmbientData, [](ByteWriter& w, const AmbientData& x) { putAmbientData(w, x); });
        else if (n == "DebugData")
            reput(w_, b, readDebugData, [](ByteWriter& w, const DebugData& x) { putDebugData(w, x); });
        else if (n == "ScriptObject")
            reput(w_, b, readScriptObject, [](ByteWriter& w, const ScriptObject& x) { putScriptObject(w, x); });
        else if (n == "ScriptData")
            reput(w_, b, readScriptData, [](ByteWriter& w, const ScriptData& x) { putScriptData(w, x); });
        else if (n == "WayPoints")
            reput(w_, b, readWayPoints, [](ByteWriter& w, const WayPoints& x) { putWayPoints(w, x); });
        else if (n == "Polygons")
            reput(w_, b, readPolygons, [](ByteWriter& w, const Polygons& x) { putPolygons(w, x); });
        else if (n == "GroupData")
            reput(w_, b, readGroupData, [](ByteWriter& w, const GroupData& x) { putGroupData(w, x); });
        else if (n == "WallMap")
            reput(w_, b, readWallMap, [](ByteWriter& w, const WallMap& x) { putWallMap(w, x); });
        else if (n == "FloorMap")
            reput(w_, b, readFloorMap, [](ByteWriter& w, const FloorMap& x) { putFloorMap(w, x); });
        else if (n == "SecretWalls")
            reput(w_, b, readSecretWalls, [](ByteWriter& w, const SecretWalls& x) { putSecretWalls(w, x); });
        else if (n == "DestructableWalls")
            reput(w_, b, readDestructableWalls,
                  [](ByteWriter& w, const DestructableWalls& x) { putDestructableWalls(w, x); });
        else if (n == "WindowWalls")
            reput(w_, b, readWindowWalls, [](ByteWriter& w, const WindowWalls& x) { putWindowWalls(w, x); });
        else if (n == "ObjectTOC")
            reput(w_, b, readObjectToc, [](ByteWriter& w, const ObjectToc& x) { putObjectToc(w, x); });
        else if (n == "ObjectData")
            putObjects(b);
        else
            throw FormatError("map CRC: unknown section " + n);
    }

    // The types of the map's ObjectTOC, taken through the accessor so that
    // the sections' order does not matter. Every entry must be known.
    void loadTypes() {
        for (const ObjectTocEntry& e : map_.objectToc().entries) {
            const things::ThingType* type = things_.find(e.name);
            if (!type)
                throw FormatError("map CRC: object type " + e.name + " is not in thing.bin");
            types_[e.id] = things::xferName(*type);
        }
    }

    void putObjects(Span bytes) {
        loadTypes();
        putObjectData(w_, readObjectData(bytes),
                      [this](ByteWriter& w, const ObjectRecord& rec) { writeRecordData(w, rec, 0); });
    }

    // One object record's bytes, decoded and written again by its kind;
    // `depth` counts the monster generators it is embedded in.
    void writeRecordData(ByteWriter& w, const ObjectRecord& rec, std::size_t depth) {
        auto type = types_.find(rec.typeId);
        if (type == types_.end())
            throw FormatError("map CRC: object record with unknown type id " + std::to_string(rec.typeId));
        const XferTypeInfo& info = type->second;
        const ObjectXfer object(rec.data);
        const std::uint64_t base = object.headerSize();
        const XferRecord kind =
            readXfer(info.kind, object.version, object.data.data(), object.data.size(), info.bits(), base);
        w.putU16(object.version);
        writeObjectHeader(w, object.header);
        TemplateHook embedded = [this, depth](ByteWriter& out, const ObjectRecord& inner) {
            if (depth + 1 > maxGeneratorNesting)
                throw FormatError("map CRC: monster generator templates nest too deeply");
            // The size word before the embedded object gets the length that
            // re-encoding it gives, which is what the game will read.
            const std::size_t start = out.bytes.size();
            writeRecordData(out, inner, depth + 1);
            storeLe32(out.bytes.data() + start - 8, static_cast<std::uint32_t>(out.bytes.size() - start));
        };
        putXfer(w, kind, object.version, info.bits(), base, embedded);
    }

    const MapFile& map_;
    const things::ThingDb& things_;
    std::unordered_map<std::uint16_t, XferTypeInfo> types_;
    ByteWriter w_;
};

fs::path withSuffix(const fs::path& path, const char* suffix) {
    fs::path p = path;
    p += suffix;
    return p;
}

void removeQuietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// A replacement of `path` with the bytes written and flushed, ready to
// commit. Its temporary file is the file's own path with ".tmp" appended (a
// linked file's, beside the file the link names), and any failure to write
// it is "<label>: can't write <that path>".
std::unique_ptr<ReplacementFile> prepare(const fs::path& path, std::span<const std::uint8_t> bytes,
                                         std::string_view label) {
    const fs::path temporary = withSuffix(followLinks(path), ".tmp");
    try {
        auto file = std::make_unique<ReplacementFile>(path, temporary);
        file->write(bytes.data(), bytes.size());
        file->finish();
        return file;
    } catch (const std::system_error&) {
        throw FormatError(std::string(label) + ": can't write " + temporary.string());
    }
}

// A folder (or a link to one) where a map file belongs is named as the cause,
// rather than what a rename or copy over it would say.
void refuseFolder(const fs::path& path, std::string_view name, std::string_view label) {
    std::error_code ec;
    if (fs::is_directory(followLinks(path), ec))
        throw fs::filesystem_error(
            std::string(label) + ": can't save map " + std::string(name) + ": " + path.string() + " is a folder", path,
            std::make_error_code(std::errc::is_a_directory));
}

} // namespace

std::vector<std::uint8_t> encodeMap(const MapFile& map, const things::ThingDb& things) {
    MapWalk walk(map, things);
    walk.run();
    return walk.takeBytes();
}

std::uint32_t mapCrc(const MapFile& map, const things::ThingDb& things) {
    MapWalk walk(map, things);
    walk.run();
    return walk.crc();
}

MapImages packMapImages(std::vector<std::uint8_t> bytes, const StockKeys& keys) {
    MapImages images;
    gameFileCipher(kMapKey, keys).encipher(bytes.data(), bytes.size());
    images.map = std::move(bytes);
    images.qxz = qxzImageOf(images.map);
    return images;
}

std::vector<std::uint8_t> qxzImageOf(const std::vector<std::uint8_t>& mapImage) {
    ByteWriter qxz;
    qxz.putU32(checkCount32(mapImage.size(), "map image"));
    const Bytes packed = qxzCompress(mapImage);
    qxz.putBytes(packed.data(), packed.size());
    return std::move(qxz.bytes);
}

namespace {

// The folders create_directories would make for `dir`, deepest first.
std::vector<fs::path> missingFolders(const fs::path& dir) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path())
            break;
    }
    return missing;
}

// One file of a saved map: its replacement, and the old file kept aside
// under "<target>.old" until the whole set is in place.
struct SavedFile {
    std::unique_ptr<ReplacementFile> file;
    fs::path previous;
    bool hadOld = false;
    bool committed = false;
};

} // namespace

fs::path saveMapFiles(const fs::path& folder, std::string_view name, const MapImages& images, std::string_view label,
                      std::optional<std::string_view> sidecar) {
    // The name becomes a folder and file names: one plain component only.
    if (!isPlainFileName(name))
        throw std::invalid_argument(std::string(label) + ": not a plain map name: " + std::string(name));
    // Nor one whose files would be too long for the file system: the longest
    // is an old file kept aside, "<name>.map.old", within the usual 255 bytes.
    constexpr std::size_t longestFileName = 255;
    if (name.size() + std::string_view(".map.old").size() > longestFileName)
        throw std::invalid_argument(std::string(label) + ": map name too long: " + std::string(name));
    const fs::path dir = folder / std::string(name);
    const fs::path mapPath = dir / (std::string(name) + ".map");
    struct Wanted {
        fs::path path;
        std::span<const std::uint8_t> bytes;
    };
    std::vector<Wanted> wanted = {{mapPath, images.map}, {dir / (std::string(name) + ".qxz"), images.qxz}};
    if (sidecar)
        wanted.push_back({dir / (std::string(name) + ".qxe"),
                          {reinterpret_cast<const std::uint8_t*>(sidecar->data()), sidecar->size()}});

    // Until the first file takes its place, a failure removes the folders
    // made for the map and, with the replacements dropped, every temporary file.
    const std::vector<fs::path> made = missingFolders(dir);
    std::vector<SavedFile> files;
    auto dropFolders = [&] {
        files.clear();
        for (const fs::path& p : made)
            removeQuietly(p);
    };
    try {
        fs::create_directories(dir);
        for (const Wanted& w : wanted)
            refuseFolder(w.path, name, label);
        // Every new file is complete before any replaces an old one; links
        // are followed, so a linked map is saved where its link points.
        for (const Wanted& w : wanted)
            files.push_back({prepare(w.path, w.bytes, label), {}, false, false});
    } catch (...) {
        dropFolders();
        throw;
    }

    // The old files are kept aside until the last new one is in place, so
    // that a failure puts them back rather than leave a new map beside an
    // old twin or sidecar.
    auto dropKept = [&] {
        for (const SavedFile& f : files)
            removeQuietly(f.previous);
    };
    // The paths are copies: they may name members of `files`, which the
    // clean-up below destroys before the error is made.
    auto giveUp = [&](fs::path from, fs::path to, std::error_code error) {
        for (auto f = files.rbegin(); f != files.rend(); ++f) {
            if (!f->committed)
                continue;
            std::error_code restore;
            if (f->hadOld)
                fs::rename(f->previous, f->file->target(), restore);
            else
                fs::remove(f->file->target(), restore);
        }
        dropKept();
        dropFolders(); // only folders this call made, which hold nothing now
        throw fs::filesystem_error(std::string(label) + ": can't save map " + std::string(name), from, to, error);
    };
    for (SavedFile& f : files) {
        const fs::path target = f.file->target();
        f.previous = withSuffix(target, ".old");
        removeQuietly(f.previous);
        std::error_code ec;
        f.hadOld = fs::exists(target, ec);
        if (f.hadOld) {
            fs::create_hard_link(target, f.previous, ec);
            if (ec)
                fs::copy_file(target, f.previous, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) {
            f.hadOld = false;
            giveUp(target, f.previous, ec);
        }
    }
    for (SavedFile& f : files) {
        try {
            f.file->commit();
            f.committed = true;
        } catch (const std::system_error& e) {
            giveUp(f.file->temporary(), f.file->target(), e.code());
        }
    }
    dropKept();
    return mapPath;
}

void writeMapFile(const fs::path& path, const MapFile& map, const things::ThingDb& things, const StockKeys& keys) {
    Bytes bytes = encodeMap(map, things);
    gameFileCipher(kMapKey, keys).encipher(bytes.data(), bytes.size());
    writeFile(path, bytes.data(), bytes.size());
}

} // namespace qor::map
