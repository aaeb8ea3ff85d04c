#include "qor/core/format_error.h"

namespace qor {

FormatError::~FormatError() = default;

} // namespace qor
