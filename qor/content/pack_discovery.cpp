#include "qor/content/pack_discovery.h"

#include "qor/content/pack_files.h"
#include "qor/core/ascii_case.h"
#include "qor/core/files.h"

#include <algorithm>
#include <cctype>

namespace qor::content {
namespace fs = std::filesystem;
namespace {

std::string_view trimSpace(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::string readTitle(const fs::path& contentFolder, const fs::path& root, const std::string& name,
                      std::vector<std::string>* problems) {
    const fs::path path = contentFolder / "pack.txt";
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status))
        return {};
    if (leadsOutOf(path, root)) {
        if (problems)
            problems->push_back(name + "/pack.txt: " + std::string(kLinkOutOfPack));
        return {};
    }
    try {
        const std::uintmax_t size = fs::file_size(path, ec);
        if (ec || size > kMaxPackTextBytes)
            return {};
        const std::vector<std::uint8_t> bytes = readFile(path, kMaxPackTextBytes);
        return packTitle(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::string patchFileName(TableKind kind) {
    const std::string_view table = tableFileName(kind);
    return std::string(table.substr(0, table.find('.'))) + ".patch";
}

bool packNameLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = asciiLower(static_cast<unsigned char>(a[i]));
        const unsigned char y = asciiLower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::string packTitle(std::string_view text) {
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = trimSpace(text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        const std::size_t eq = line.find('=');
        if (line.empty() || eq == std::string_view::npos)
            continue;
        const std::string_view key = trimSpace(line.substr(0, eq));
        if (key.size() != 5 || !equalsIgnoringCase(key, "title"))
            continue;
        return std::string(trimSpace(line.substr(eq + 1)));
    }
    return {};
}

std::vector<Pack> discoverPacks(const fs::path& modsFolder, std::vector<std::string>* problems) {
    std::vector<Pack> packs;
    std::error_code ec;
    fs::directory_iterator it(modsFolder, ec);
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        bool folder = false;
        const fs::file_type type = entry.symlink_status(typeError).type();
        if (!typeError && type == fs::file_type::directory)
            folder = true;
        else
            folder = isDirectory(entry.path());
        if (!folder)
            continue;
        Pack pack;
        pack.name = entry.path().filename().string();
        std::error_code rootError;
        pack.root = fs::weakly_canonical(entry.path(), rootError);
        if (rootError)
            continue;
        auto linkOut = [&](const fs::path& path, std::string_view file) {
            if (!leadsOutOf(path, pack.root))
                return false;
            if (problems)
                problems->push_back(pack.name + "/" + std::string(file) + ": " + std::string(kLinkOutOfPack));
            return true;
        };
        const fs::path content = resolveIgnoringCaseUnder(entry.path(), "content");
        if (!isDirectory(content) || linkOut(content, "content"))
            continue;
        pack.folder = content;
        for (int k = 0; k < kTableKindCount; ++k) {
            const auto kind = static_cast<TableKind>(k);
            const std::string file = patchFileName(kind);
            const fs::path path = resolveIgnoringCaseUnder(content, file);
            if (pathExists(path) && !linkOut(path, file))
                pack.tablePatches.push_back(kind);
        }
        auto present = [&](std::string_view file) {
            const fs::path path = resolveIgnoringCaseUnder(content, fs::path(std::string(file)));
            return pathExists(path) && !linkOut(path, file);
        };
        auto folderPresent = [&](std::string_view file) {
            const fs::path path = resolveIgnoringCaseUnder(content, fs::path(std::string(file)));
            return isDirectory(path) && !linkOut(path, file);
        };
        pack.hasThingPatch = present("thing.patch");
        pack.hasStringsPatch = present("strings.patch");
        pack.hasAudio = folderPresent("audio");
        pack.hasDialog = folderPresent("dialog");
        pack.hasMusic = folderPresent("music");
        // The images are opened by the game and the content tool alike: a
        // FIFO or device in their place would hold both before their window.
        pack.hasImages = present(kPackImagesFile);
        if (pack.hasImages) {
            std::error_code regularError;
            const fs::path images = resolveIgnoringCaseUnder(content, std::string(kPackImagesFile));
            if (!fs::is_regular_file(images, regularError)) {
                pack.hasImages = false;
                if (problems)
                    problems->push_back(pack.name + "/" + std::string(kPackImagesFile) + ": " +
                                        std::string(kNotARegularFile));
            }
        }
        if (pack.tablePatches.empty() && !pack.hasThingPatch && !pack.hasStringsPatch && !pack.hasAudio &&
            !pack.hasDialog && !pack.hasMusic && !pack.hasImages)
            continue;
        pack.title = readTitle(content, pack.root, pack.name, problems);
        if (pack.title.empty())
            pack.title = pack.name;
        packs.push_back(std::move(pack));
    }
    std::sort(packs.begin(), packs.end(), [](const Pack& a, const Pack& b) { return packNameLess(a.name, b.name); });
    return packs;
}

} // namespace qor::content
