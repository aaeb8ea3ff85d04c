#pragma once

// The client-key realm of a mod that asks for client keys: a random 64-bit
// number made once and kept beside the mod's store (root/modId.realm, 16
// hexadecimal digits and a line feed), so that the mod keeps its realm from
// run to run. Several processes may make it at once: the exclusive
// creation lets one write it and the others read it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace qor::modes::script {

// The realm, never 0; 0 with the error text when it can't be made or read.
std::uint64_t readOrMakeRealm(const std::filesystem::path& root, const std::string& modId, std::string& error);

} // namespace qor::modes::script
