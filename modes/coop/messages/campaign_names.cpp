#include "modes/coop/messages/campaign_names.h"

namespace qor::coop {

std::string_view className(std::uint8_t playerClass) {
    switch (playerClass) {
        case 0:
            return "Warrior";
        case 1:
            return "Wizard";
        default:
            return "Conjurer";
    }
}

std::string gameTitle(std::uint8_t playerClass) {
    return "Coop " + std::string(className(playerClass));
}

} // namespace qor::coop
