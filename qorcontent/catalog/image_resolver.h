#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qor::things {
struct ImageRef;
}
namespace qor::video {
struct ImageBagEntry;
}

namespace videotools {

// The name before its last dot; a name without a dot whole.
std::string stripExtension(std::string_view name);

// Turns the image references of one catalog build into bag indices, noting
// which bag images are referenced and how many references don't resolve.
class ImageResolver {
public:
    explicit ImageResolver(std::span<const qor::video::ImageBagEntry> entries);

    // Nothing for an empty reference, else the bag index or -1.
    std::optional<std::int32_t> resolve(const qor::things::ImageRef& ref);
    // One frame per reference: the index, or -1 (empty or unresolved).
    std::vector<std::int32_t> resolveAll(const std::vector<qor::things::ImageRef>& refs);

    std::uint64_t unresolved() const { return unresolved_; }
    bool referenced(std::size_t image) const { return referenced_[image]; }
    std::size_t imageCount() const { return referenced_.size(); }

private:
    std::unordered_map<std::string, std::int32_t> byKey_;
    std::vector<bool> referenced_;
    std::uint64_t unresolved_ = 0;
};

} // namespace videotools
