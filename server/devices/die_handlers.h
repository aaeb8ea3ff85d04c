#pragma once

// What an object does when it dies, by the die handler its type names.

namespace qor::server {

class ServerObject;
struct Fight;

void die(Fight& ctx, ServerObject& object);

} // namespace qor::server
