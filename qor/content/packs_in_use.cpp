#include "qor/content/packs_in_use.h"

#include "qor/things/thing_db.h"

#include <string_view>

namespace qor::content {
namespace {

class Fnv {
public:
    void byte(std::uint8_t b) { h_ = (h_ ^ b) * kPrime; }
    void number(std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void text(std::string_view s) {
        for (char c : s)
            byte(static_cast<std::uint8_t>(c));
        h_ *= kPrime;
    }
    void image(const std::optional<things::ImageRef>& image) {
        number(image ? 1 : 0);
        if (!image)
            return;
        number(static_cast<std::uint64_t>(static_cast<std::int64_t>(image->index)));
        number(image->flagByte);
        text(image->name);
    }
    std::uint64_t value() const { return h_; }

private:
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t h_ = 0xcbf29ce484222325ull;
};

} // namespace

std::uint64_t addedTypesDigest(const things::ThingDb& db, std::size_t first) {
    if (first >= db.types.size())
        return 0;
    Fnv h;
    h.number(first);
    for (std::size_t i = first; i < db.types.size(); ++i) {
        const things::ThingType& type = db.types[i];
        h.text(type.name);
        h.number(type.lines.size());
        for (const std::string& line : type.lines)
            h.text(line);
        h.number(type.draw ? 1 : 0);
        if (type.draw) {
            h.text(type.draw->kindName);
            h.number(type.draw->bytes.size());
            for (std::uint8_t b : type.draw->bytes)
                h.byte(b);
        }
        h.image(type.menuIcon);
        h.image(type.prettyImage);
    }
    return h.value() == 0 ? 1 : h.value();
}

} // namespace qor::content
