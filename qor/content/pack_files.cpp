#include "qor/content/pack_files.h"

#include "qor/core/files.h"

#include <fmt/format.h>

#include <system_error>

namespace qor::content {
namespace fs = std::filesystem;

bool leadsOutOf(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return false;
    // The path exists (as a file or as a link): a link that leads nowhere
    // or cannot be followed is not read either.
    const fs::path real = fs::canonical(path, ec);
    if (ec)
        return true;
    auto r = root.begin();
    auto p = real.begin();
    for (; r != root.end(); ++r, ++p) {
        if (r->empty())
            continue;
        if (p == real.end() || *p != *r)
            return true;
    }
    return false;
}

PackFile readPackFile(const Pack& pack, std::string_view fileName, std::uint64_t limit) {
    PackFile file;
    const fs::path path = resolveIgnoringCaseUnder(pack.folder, fs::path(std::string(fileName)));
    std::error_code ec;
    const fs::path root = pack.root.empty() ? fs::weakly_canonical(pack.folder, ec) : pack.root;
    if (leadsOutOf(path, root)) {
        file.refusal = std::string(kLinkOutOfPack);
        return file;
    }
    const fs::path real = fs::weakly_canonical(path, ec);
    const fs::path& target = ec ? path : real;
    const std::uintmax_t size = fs::file_size(target, ec);
    if (!ec && size > limit) {
        file.refusal = fmt::format("not applied: {} bytes, more than {}", size, limit);
        return file;
    }
    try {
        file.bytes = readFile(target, limit);
    } catch (const std::system_error& e) {
        // It grew since its size was taken.
        if (e.code() != std::errc::file_too_large)
            throw;
        file.refusal = fmt::format("not applied: more than {} bytes", limit);
    }
    return file;
}

} // namespace qor::content
