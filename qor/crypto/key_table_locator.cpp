#include "qor/crypto/key_table_locator.h"

#include <system_error>

#include "qor/core/crc32.h"
#include "qor/core/files.h"
#include "qor/core/format_error.h"
#include "qor/crypto/key_table.h"
#include "qor/crypto/key_table_cache.h"
#include "qor/crypto/key_table_search.h"

namespace fs = std::filesystem;

namespace qor {

namespace {

KeyTableLoad finish(KeyTableLoad result, const std::function<void(const std::string&)>& log) {
    setKeyTableSearchNote(result.note);
    if (log)
        log(std::string(result.installed ? "stock key table " : "stock key table not found: ") + result.note);
    return result;
}

} // namespace

KeyTableLoad loadStockKeyTable(const fs::path& gameFolder, const fs::path& cacheFolder,
                               const std::function<void(const std::string&)>& log, unsigned threads) {
    KeyTableLoad result;
    const fs::path executablePath = resolveIgnoringCase(gameFolder / kGameExecutableName);
    const fs::path thingPath = resolveIgnoringCase(gameFolder / "thing.bin");
    const fs::path gameDataPath = resolveIgnoringCase(gameFolder / "gamedata.bin");

    std::vector<std::uint8_t> executable;
    std::optional<KeyTableProbe> probe;
    try {
        executable = readFile(executablePath, kMaxGameExecutableBytes);
    } catch (const std::system_error& e) {
        result.note = std::string("the game's executable could not be read: ") + e.what();
        return finish(std::move(result), log);
    }
    try {
        probe = makeKeyTableProbe(readFile(thingPath, kMaxProbeFileBytes), readFile(gameDataPath, kMaxProbeFileBytes));
    } catch (const std::system_error& e) {
        result.note = std::string("the files that confirm it could not be read: ") + e.what();
        return finish(std::move(result), log);
    }
    if (!probe) {
        result.note = thingPath.string() + " or " + gameDataPath.string() + " is shorter than one cipher block";
        return finish(std::move(result), log);
    }
    const std::uint32_t crc = crc32(executable.data(), executable.size());

    const fs::path cachePath = cacheFolder.empty() ? fs::path() : cacheFolder / kKeyTableCacheFileName;
    if (!cachePath.empty()) {
        std::error_code ec;
        if (fs::exists(cachePath, ec)) {
            try {
                const std::vector<std::uint8_t> bytes = readFile(cachePath, kMaxProbeFileBytes);
                const KeyTableCacheEntry entry = decodeKeyTableCache(bytes, cachePath.string());
                if (entry.executableSize != executable.size() || entry.executableCrc != crc) {
                    if (log)
                        log("the key table cache " + cachePath.string() +
                            " belongs to another executable; searching again");
                } else if (!keyTableFits(entry.table, *probe)) {
                    if (log)
                        log("the key table in the cache " + cachePath.string() +
                            " does not decipher the game's files; searching again");
                } else {
                    installKeyTable(entry.table);
                    result.installed = true;
                    result.fromCache = true;
                    result.note =
                        "taken from the cache " + cachePath.string() + " (made from " + executablePath.string() + ")";
                    return finish(std::move(result), log);
                }
            } catch (const std::system_error& e) {
                if (log)
                    log(std::string("ignoring the key table cache: ") + e.what());
            } catch (const FormatError& e) {
                if (log)
                    log(std::string("ignoring the key table cache: ") + e.what());
            }
        }
    }

    const KeyTableSearchResult found = findKeyTable(executable, *probe, threads);
    if (!found.offset) {
        result.note = "searched " + executablePath.string() + " (" + std::to_string(executable.size()) +
                      " bytes) and found no key table that deciphers " + thingPath.string() + " and " +
                      gameDataPath.string();
        return finish(std::move(result), log);
    }
    KeyTableCacheEntry entry;
    entry.executableSize = executable.size();
    entry.executableCrc = crc;
    std::copy_n(executable.begin() + std::ptrdiff_t(*found.offset), kKeyTableSize, entry.table.begin());
    installKeyTable(entry.table);
    result.installed = true;
    result.offset = found.offset;
    result.note = "found in " + executablePath.string() + " at offset " + std::to_string(*found.offset);

    if (!cachePath.empty()) {
        try {
            std::error_code ec;
            fs::create_directories(cacheFolder, ec);
            const std::vector<std::uint8_t> bytes = encodeKeyTableCache(entry);
            writeFile(cachePath, bytes.data(), bytes.size());
        } catch (const std::system_error& e) {
            if (log)
                log(std::string("cannot keep the key table in the cache: ") + e.what());
        }
    }
    return finish(std::move(result), log);
}

} // namespace qor
