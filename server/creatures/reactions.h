#pragma once

// What a creature does about what just happened: confusion, fear, an enemy
// close by, low health, a missile on its way, being stuck, being hurt with
// food at hand, and the solo player walking up to talk.

namespace qor::server {

class ServerObject;
struct Fight;

void aiReact(Fight& ctx, ServerObject& creature);

} // namespace qor::server
