#pragma once

// Sentry globes sweep a beam that hurts what it crosses.

namespace qor::server {

class ServerObject;
struct Fight;

void sentryGlobeUpdate(Fight& ctx, ServerObject& globe);

} // namespace qor::server
