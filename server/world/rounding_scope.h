#pragma once

// The thread's floating-point rounding switched for the length of a scope
// and put back when the scope is left, also by an exception.

#include "qor/core/rounding.h"

namespace qor::server {

class RoundingScope {
public:
    explicit RoundingScope(bool towardZero) : saved_(qor::setTruncation(towardZero)) {}
    ~RoundingScope() {
        if (saved_ != -1)
            qor::restoreRounding(saved_);
    }
    RoundingScope(const RoundingScope&) = delete;
    RoundingScope& operator=(const RoundingScope&) = delete;

private:
    int saved_;
};

} // namespace qor::server
