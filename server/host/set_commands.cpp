// The console's families that change the running game: set, unset and
// cheat. An unmatched subcommand, or one whose words do not fit, is silent.

#include "server/host/game_host.h"

#include "server/world/world.h"

#include "qor/strings/text_conversion.h"

namespace qor::server {

namespace {

// MSG_SYSOP_PW carries 10 units: a longer password could never match.
constexpr std::size_t kSysopPasswordUnits = 10;

} // namespace

void GameHost::setCommand(const std::vector<std::string>& words, std::uint32_t /*issuer*/) {
    const std::size_t n = words.size();
    if (commandWordIs(words, 1, "sysop") && n == 3) {
        // Only the host itself changes who may become a sysop.
        if (!mayRequest(commandSource, HostRequest::HostOnly))
            return;
        std::u16string password = qor::strings::toUtf16(words[2]);
        if (password.size() > kSysopPasswordUnits) {
            // Never half of a surrogate pair.
            const bool pairSplit =
                password[kSysopPasswordUnits - 1] >= 0xD800 && password[kSysopPasswordUnits - 1] < 0xDC00;
            password.resize(pairSplit ? kSysopPasswordUnits - 1 : kSysopPasswordUnits);
        }
        options.sysopPassword = std::move(password);
        reply("sysoppasswordset");
        return;
    }
}

void GameHost::unsetCommand(const std::vector<std::string>& /*words*/, std::uint32_t /*issuer*/) {}

void GameHost::cheatCommand(const std::vector<std::string>& /*words*/, std::uint32_t /*issuer*/) {}

} // namespace qor::server
