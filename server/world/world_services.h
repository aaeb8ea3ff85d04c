#pragma once

// Small services many parts of the host share.

namespace qor::server {

class ServerObject;

// The gap between two objects' outlines, at least 0.01.
float edgeDistance(const ServerObject& a, const ServerObject& b);

} // namespace qor::server
