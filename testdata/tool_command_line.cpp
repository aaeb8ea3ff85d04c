#include "testdata/tool_command_line.h"

namespace qor::testdata {

ToolCommand parseToolCommand(const std::vector<std::string>& args) {
    using Kind = ToolCommand::Kind;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool option = i == 0 && (word == "--find-game" || word == "--content-tool");
        if (!option && word.starts_with('-'))
            return {Kind::UnknownOption, word};
    }
    if (args.size() == 1)
        return args[0] == "--find-game"      ? ToolCommand{Kind::FindGame, {}}
               : args[0] == "--content-tool" ? ToolCommand{}
                                             : ToolCommand{Kind::FixtureGame, args[0]};
    if (args.size() == 2 && args[0] == "--content-tool")
        return {Kind::ContentToolGame, args[1]};
    return {};
}

} // namespace qor::testdata
