#pragma once

#include <stdexcept>
#include <string>

namespace qor {

// The exception for malformed data everywhere: its text is the whole message,
// normally "label: problem at offset N".
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~FormatError() override;
};

} // namespace qor
