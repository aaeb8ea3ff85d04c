#include "bot/bot_body.h"

#include "client/headless_client.h"

namespace qor::bot {

void ClientBody::setMoveInput(int word) {
    client->setMoveInput(static_cast<std::uint16_t>(word));
}
void ClientBody::setFacing(int direction) {
    client->setFacing(static_cast<std::uint8_t>(direction));
}
void ClientBody::setCursor(int x, int y) {
    client->setCursor(x, y);
}
void ClientBody::setActionHeld(bool held) {
    client->setActionHeld(held);
}
void ClientBody::pressRespawn() {
    client->pressRespawn();
}
void ClientBody::pressJump() {
    client->pressJump();
}
void ClientBody::tryAbility(int ability) {
    client->tryAbility(static_cast<std::uint8_t>(ability));
}
void ClientBody::trySpell(const std::uint32_t* spells, std::size_t count, std::uint8_t target) {
    client->trySpell(spells, count, target);
}
void ClientBody::tryGet(int id) {
    client->tryGet(static_cast<std::uint16_t>(id));
}
void ClientBody::tryUse(int id) {
    client->tryUse(static_cast<std::uint16_t>(id));
}
void ClientBody::tryEquip(int id) {
    client->tryEquip(static_cast<std::uint16_t>(id));
}
void ClientBody::sendText(std::string_view text, int flags) {
    client->sendText(text, static_cast<std::uint8_t>(flags));
}
void ClientBody::sendSocial() {
    client->sendSocial(2);
}
void ClientBody::joinTeam(int team) {
    client->joinTeam(static_cast<std::uint32_t>(team));
}
void ClientBody::sendServerCommand() {
    client->sendServerCommand();
}

} // namespace qor::bot
