#pragma once

// What a party shares of the rewards one member takes: the books and field
// guides a campaign map holds once, and the items a map script hands to the
// player who set it off.

#include <array>
#include <cstdint>
#include <string>

namespace qor::server {
struct ServerObject;
}

namespace qor::coop {

// An ordinary item a script makes a member pick up, as it was before the
// stock builtin ran.
struct PickupCopy {
    std::string typeName;
    std::array<std::uint8_t, 4> modifiers{255, 255, 255, 255};
    std::uint8_t charges = 0, maxCharges = 0;
    std::uint32_t amount = 0;
};

// A reward item (spell book, ability book, field guide) a script makes a
// member pick up.
struct RewardCopy {
    std::string typeName;
    std::string useHandler;
    std::uint32_t index = 0;
    std::string guideName;
    std::uint32_t subclass = 0;
};

// Whether the item teaches: its use handler is a spell book's, an ability
// book's or a field guide's.
bool isRewardItem(const qor::server::ServerObject& item);
// Whether a script pickup of the item is copied for the rest of the party:
// no creatures, rewards, keys or items without a pickup handler, and none of
// the one-of-a-kind quest pieces.
bool isSharedPickup(const qor::server::ServerObject& item);

PickupCopy pickupCopyOf(const qor::server::ServerObject& item);
RewardCopy rewardCopyOf(const qor::server::ServerObject& item);

} // namespace qor::coop
