#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qor {

// Remembered logins of the online lobby. No store of them is kept (so no
// password is ever written anywhere): the list is always empty and a login is
// never stored; callers show an empty list and log the refusal.

// The remembered logins as (name, password) pairs: always empty.
std::vector<std::pair<std::string, std::string>> savedLogins();

// Offers the login just made for keeping; returns whether it was stored:
// always false, and nothing of it is kept.
bool saveLogin(std::string_view name, std::string_view password);

// The remembered account names: always empty.
std::vector<std::string> savedAccountNames();

} // namespace qor
