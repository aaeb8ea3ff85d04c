#pragma once

// Small services many parts of the host share.

#include <filesystem>

namespace qor::server {

class ServerObject;

// The gap between two objects' outlines, at least 0.01.
float edgeDistance(const ServerObject& a, const ServerObject& b);
// One empty path shared by the whole process.
const std::filesystem::path& emptyPath();

} // namespace qor::server
