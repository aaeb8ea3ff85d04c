#include "qorsdl/src/menus/menu_script.h"

namespace qorsdl {
namespace {

// The decimal number at the start of s; none with more than nine digits.
std::optional<std::uint32_t> leadingNumber(std::string_view s) {
    std::uint32_t n = 0;
    std::size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
        if (digits == kMaxCommandDigits)
            return std::nullopt;
        n = n * 10 + static_cast<std::uint32_t>(s[digits] - '0');
        ++digits;
    }
    return n;
}

} // namespace

MenuCommand parseMenuCommand(std::string_view command) {
    MenuCommand c;
    if (!command.empty() && command.front() == '+') {
        c.kind = MenuCommand::Kind::Wait;
        const auto n = leadingNumber(command.substr(1));
        if (!n)
            c.kind = MenuCommand::Kind::Bad;
        else
            c.id = *n;
        return c;
    }
    const std::size_t eq = command.find('=');
    const bool pointing = !command.empty() && command.front() == '~';
    const auto n = leadingNumber(command.substr(pointing ? 1 : 0));
    if (!n) {
        c.kind = MenuCommand::Kind::Bad;
        return c;
    }
    c.id = *n;
    if (eq != std::string_view::npos) {
        c.kind = MenuCommand::Kind::Type;
        c.text = std::string(command.substr(eq + 1));
        return c;
    }
    c.kind = pointing ? MenuCommand::Kind::Point : MenuCommand::Kind::Click;
    c.bang = !command.empty() && command.back() == '!';
    return c;
}

} // namespace qorsdl
