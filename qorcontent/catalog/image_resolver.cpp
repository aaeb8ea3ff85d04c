#include "qorcontent/catalog/image_resolver.h"

#include "qor/things/images.h"
#include "qor/video/image_bag.h"

#include <cctype>

namespace videotools {

namespace {

std::string keyOf(std::string_view name) {
    std::string key = stripExtension(name);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

} // namespace

std::string stripExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

ImageResolver::ImageResolver(std::span<const qor::video::ImageBagEntry> entries) : referenced_(entries.size()) {
    byKey_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        byKey_.try_emplace(keyOf(entries[i].name), static_cast<std::int32_t>(i));
}

std::optional<std::int32_t> ImageResolver::resolve(const qor::things::ImageRef& ref) {
    if (ref.index >= 0) {
        if (static_cast<std::uint64_t>(ref.index) < referenced_.size()) {
            referenced_[static_cast<std::size_t>(ref.index)] = true;
            return ref.index;
        }
        ++unresolved_;
        return -1;
    }
    if (ref.name.empty())
        return std::nullopt;
    const auto found = byKey_.find(keyOf(ref.name));
    if (found == byKey_.end()) {
        ++unresolved_;
        return -1;
    }
    referenced_[static_cast<std::size_t>(found->second)] = true;
    return found->second;
}

std::vector<std::int32_t> ImageResolver::resolveAll(const std::vector<qor::things::ImageRef>& refs) {
    std::vector<std::int32_t> frames;
    frames.reserve(refs.size());
    for (const auto& ref : refs)
        frames.push_back(resolve(ref).value_or(-1));
    return frames;
}

} // namespace videotools
