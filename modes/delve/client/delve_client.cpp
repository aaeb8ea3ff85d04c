#include "modes/delve/client/delve_client.h"

#include "client/headless_client.h"

#include <algorithm>
#include <utility>

namespace qor::client {

namespace dm = qor::server::delvemap;

DelveClient::DelveClient(HeadlessClient& c) : client(c), alive(std::make_shared<const int>(0)) {
    client.modeHandlers[dm::kCode] = [self = this,
                                      token = std::weak_ptr<const int>(alive)](std::span<const std::uint8_t> message) {
        if (token.expired())
            return;
        self->onMessage(message);
    };
}

DelveClient::~DelveClient() = default;

void DelveClient::onMessage(std::span<const std::uint8_t> message) {
    const std::optional<dm::Envelope> envelope = dm::readMessage(message);
    if (!envelope)
        return;
    const std::span<const std::uint8_t> payload = envelope->payload;
    switch (static_cast<dm::MessageKind>(envelope->kind)) {
        case dm::MessageKind::Reset:
            runMap.reset();
            campfireOffer.clear();
            altarOffer.clear();
            objective = dm::Objective{};
            ++mapVersion;
            break;
        case dm::MessageKind::AnyClassItems:
            if (!payload.empty())
                client.anyClassItems = payload[0] != 0;
            break;
        case dm::MessageKind::RunMap:
            if (auto map = dm::readRunMap(payload)) {
                runMap = std::move(*map);
                ++mapVersion;
            }
            break;
        case dm::MessageKind::CampfireOffer:
            if (auto offer = dm::readOffer(payload))
                campfireOffer = std::move(*offer);
            break;
        case dm::MessageKind::AltarOffer:
            if (auto offer = dm::readAltarOffer(payload))
                altarOffer = std::move(*offer);
            break;
        case dm::MessageKind::Objective:
            if (auto read = dm::readObjective(payload)) {
                objective = std::move(*read);
                ++objectiveVersion;
            }
            break;
        case dm::MessageKind::Records:
            if (auto rows = dm::readRecords(payload)) {
                records.clear();
                keepRows(std::move(*rows));
            }
            break;
        case dm::MessageKind::MoreRecords:
            if (auto rows = dm::readRecords(payload))
                keepRows(std::move(*rows));
            break;
        default:
            // The choices only a client sends, and kinds this client does not know.
            break;
    }
}

void DelveClient::keepRows(std::vector<dm::RecordRow> rows) {
    const std::size_t room = kMaxRecords - std::min(records.size(), kMaxRecords);
    const std::size_t n = std::min(rows.size(), room);
    records.insert(records.end(), std::make_move_iterator(rows.begin()),
                   std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(n)));
}

bool DelveClient::choose(std::vector<std::uint16_t>& offer, std::uint8_t choice) {
    const bool offered =
        std::any_of(offer.begin(), offer.end(), [choice](std::uint16_t pair) { return (pair & 0xFF) == choice; });
    if (offered)
        offer.clear();
    return offered;
}

void DelveClient::chooseSpell(std::uint8_t spell) {
    if (choose(campfireOffer, spell))
        client.sendReliable(dm::campfireChoiceMessage(spell));
}

void DelveClient::chooseBlessing(std::uint8_t blessing) {
    if (choose(altarOffer, blessing))
        client.sendReliable(dm::altarChoiceMessage(blessing));
}

} // namespace qor::client
