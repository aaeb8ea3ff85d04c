#include "qorcontent/checks/window_file_check.h"

#include "qorsdl/src/gui/window_desc.h"
#include "qorsdl/src/gui/window_file.h"

#include <fmt/format.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace videotools::content {

namespace {

void checkLabel(const qor::strings::StringTable& strings, std::int32_t id, const std::string& label, TextCheck& check) {
    if (!label.empty() && !strings.find(label))
        check.problems.push_back(
            fmt::format("window {}: qor.csf has no {} (the game shows the label itself)", id, label));
}

} // namespace

TextCheck checkWindowFile(std::string_view text, const GameFiles& files) {
    TextCheck check;
    qorsdl::gui::WindowDesc top;
    try {
        top = qorsdl::gui::parseWindowFile(text);
    } catch (const std::exception& e) {
        check.problems.push_back(std::string("the game can't read it: ") + e.what());
        return check;
    }
    // Depth first, each window before its children, children in file order;
    // an explicit stack, however deep a file nests.
    std::size_t count = 0;
    std::vector<const qorsdl::gui::WindowDesc*> pending{&top};
    while (!pending.empty()) {
        const qorsdl::gui::WindowDesc& window = *pending.back();
        pending.pop_back();
        ++count;
        const auto id = static_cast<std::int32_t>(window.id);
        if (window.type == qorsdl::gui::kOtherType)
            check.problems.push_back(
                fmt::format("window {}: type \"{}\" isn't one the game makes", id, window.typeName));
        if (files.strings) {
            checkLabel(*files.strings, id, window.text, check);
            checkLabel(*files.strings, id, window.tooltip, check);
        }
        for (auto child = window.children.rbegin(); child != window.children.rend(); ++child)
            pending.push_back(&*child);
    }
    check.facts.emplace_back("Windows", fmt::format("{} (the top one {}, {} x {})", count,
                                                    static_cast<std::int32_t>(top.id), top.width, top.height));
    return check;
}

} // namespace videotools::content
