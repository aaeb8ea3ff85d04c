// Linked into the world's tests, fuzz targets and benchmarks: the shipped
// rules are installed before any of them makes a world.

#include "server/rules/shipped_seams.h"

namespace {

const bool installed = (qor::server::installShippedSeams(), true);

} // namespace
