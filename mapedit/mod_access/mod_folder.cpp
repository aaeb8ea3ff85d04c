#include "mapedit/mod_access/mod_folder.h"

#include "mapedit/mod_access/mod_file_name.h"
#include "mapedit/mod_access/mod_paths.h"

#include "qor/core/files.h"

#include <exception>
#include <optional>
#include <system_error>

namespace qor::mapedit {

namespace fs = std::filesystem;

namespace {

// The file when it holds at most `limit` bytes; a larger one (grown since
// its size was read, too) gives `limit` + 1 zero bytes, so that it shows as
// too large; none when it can't be read (a FIFO is refused without waiting).
std::optional<std::vector<std::uint8_t>> readAtMost(const fs::path& path, std::uintmax_t limit) {
    try {
        return qor::readFile(path, limit);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::file_too_large)
            return std::vector<std::uint8_t>(static_cast<std::size_t>(limit) + 1);
        return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The names taken so far, folded once: the clash test of modNamesClash
// without a copy per pair.
bool clashesWithAny(const std::vector<std::string>& lowered, const std::string& name) {
    const std::string mine = lowerAscii(name);
    const auto holds = [](const std::string& folder, const std::string& inner) {
        return inner.size() > folder.size() && inner.starts_with(folder) && inner[folder.size()] == '/';
    };
    for (const std::string& taken : lowered)
        if (taken == mine || holds(taken, mine) || holds(mine, taken))
            return true;
    return false;
}

const std::string overMod =
    "the mod is over " + std::to_string(modFilesCap) + " files or " + std::to_string(modBytesCap >> 20) + " MB";

} // namespace

ModFolder readModFolder(const fs::path& folder) {
    ModFolder out;
    try {
        std::error_code ec;
        if (!fs::is_directory(fs::status(folder, ec))) {
            out.error = "no folder " + slashPath(folder);
            return out;
        }
        std::uintmax_t total = 0;
        std::vector<std::string> lowered;
        fs::recursive_directory_iterator it(folder, ec);
        if (ec) {
            out.error = ec.message();
            return out;
        }
        for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec)
                break;
            const fs::directory_entry& entry = *it;
            const fs::file_status own = entry.symlink_status(ec);
            if (ec)
                break;
            if (fs::is_symlink(own)) {
                it.disable_recursion_pending();
                continue;
            }
            if (fs::is_directory(own)) {
                if (it.depth() > modFolderDepthCap)
                    it.disable_recursion_pending();
                continue;
            }
            if (!fs::is_regular_file(own))
                continue;
            const fs::path relative = entry.path().lexically_relative(folder);
            const std::string name = relative.empty() ? std::string() : slashPath(relative);
            if (!isModFileName(name))
                continue;
            const std::uintmax_t size = entry.file_size(ec);
            if (ec || size > modFileBytesCap) {
                out.error = name + " is over " + std::to_string(modFileBytesCap >> 20) + " MB";
                return out;
            }
            if (out.files.size() >= modFilesCap || total + size > modBytesCap) {
                out.error = overMod;
                return out;
            }
            if (clashesWithAny(lowered, name))
                continue;
            auto bytes = readAtMost(entry.path(), modFileBytesCap);
            if (!bytes) {
                out.error = "can't read " + name;
                return out;
            }
            if (bytes->size() > modFileBytesCap) {
                out.error = name + " is over " + std::to_string(modFileBytesCap >> 20) + " MB";
                return out;
            }
            if (total + bytes->size() > modBytesCap) {
                out.error = overMod;
                return out;
            }
            total += bytes->size();
            lowered.push_back(lowerAscii(name));
            out.files.emplace(name, std::move(*bytes));
        }
        if (ec)
            out.error = ec.message();
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

} // namespace qor::mapedit
