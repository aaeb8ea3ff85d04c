#pragma once

// What a dying creature's monster.bin record names to run when it starts
// dying and when it lies dead.

#include <string>

namespace qor::server {

class ServerObject;
struct Fight;

void runDeathFunction(Fight& ctx, ServerObject& creature, const std::string& name);

} // namespace qor::server
