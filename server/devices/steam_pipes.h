#pragma once

// Steam pipes push what stands in front of them.

namespace qor::server {

class ServerObject;
struct Fight;

void blowUpdate(Fight& ctx, ServerObject& pipe);
// The push of one pipe on one object.
void blowPush(Fight& ctx, const ServerObject& pipe, ServerObject& object);

} // namespace qor::server
