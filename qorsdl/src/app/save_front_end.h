#pragma once

// The front end's half of a solo save, until the cinematics take the host's
// calls: after the host has written the world's sections of the character
// file, the GUI, FileInfo and Music sections go after them, so that the save
// names its character and the menus can list and continue it; a loaded
// save's FileInfo becomes the character in play.

#include "server/world/host_client.h"

namespace qorsdl {

class App;

class SaveFrontEnd : public qor::server::HostClient {
public:
    explicit SaveFrontEnd(App& app) : app_(app) {}

    qor::server::ClientSaveResult saveFrontEnd(const std::filesystem::path& playerFile,
                                               const qor::server::ClientSaveInfo& info) override;
    bool loadFrontEnd(const std::filesystem::path& playerFile, std::optional<std::uint8_t>& creatureCommand) override;

private:
    App& app_;
};

} // namespace qorsdl
