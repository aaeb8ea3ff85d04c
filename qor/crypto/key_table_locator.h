#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qor {

// The stock game's executable in the game folder (any letter case), where
// the stock key table is found.
inline constexpr const char* kGameExecutableName = "GAME.EXE";
// The largest executable searched: the game's program, like others of its
// time and kind, is a few MB at most, and a search that finds nothing costs
// seconds a megabyte at every start, so a larger file is refused unread. The
// files that confirm a table are read up to their own bound.
inline constexpr std::uint64_t kMaxGameExecutableBytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMaxProbeFileBytes = std::uint64_t{64} << 20;

struct KeyTableLoad {
    bool installed = false;            // a table is now installed from this call
    bool fromCache = false;            // it came from the cache file
    std::optional<std::size_t> offset; // where the search found it
    std::string note;                  // what happened, in words for the user
};

// What start-up calls once the game folder is known: takes the table from
// cacheFolder's cache file when that was made from this very executable (and
// the table still deciphers the game's files), else searches the executable
// and keeps what it finds in the cache (written atomically; the folder is
// created). Installs the table (key_table.h) and records the note that the
// missing-table error repeats. Problems are logged and reported in the result,
// never thrown; an empty cacheFolder means no cache. threads: 0 for one per
// processor.
KeyTableLoad loadStockKeyTable(const std::filesystem::path& gameFolder, const std::filesystem::path& cacheFolder,
                               const std::function<void(const std::string&)>& log = {}, unsigned threads = 0);

} // namespace qor
