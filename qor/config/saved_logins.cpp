#include "qor/config/saved_logins.h"

namespace qor {

std::vector<std::pair<std::string, std::string>> savedLogins() {
    return {};
}

bool saveLogin(std::string_view, std::string_view) {
    return false;
}

std::vector<std::string> savedAccountNames() {
    return {};
}

} // namespace qor
