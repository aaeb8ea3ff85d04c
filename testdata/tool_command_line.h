#pragma once

// The words of the testdata program: what they ask it to do.

#include <string>
#include <vector>

namespace qor::testdata {

inline constexpr const char* kToolUsage =
    "usage: testdata FOLDER | testdata --content-tool FOLDER | testdata --find-game";

struct ToolCommand {
    enum class Kind {
        Usage,          // the words fit no form: the usage line
        UnknownOption,  // `word` begins with '-' and is no option
        FindGame,       // --find-game
        FixtureGame,    // FOLDER
        ContentToolGame // --content-tool FOLDER
    };
    Kind kind = Kind::Usage;
    // The folder to write, or the unknown option.
    std::string word;
};

// The words after the program's name. A word that begins with '-' where no
// option of the program stands (a folder's place included) is an unknown
// option, whatever the count of words: so nothing is written to a folder
// named "--help".
ToolCommand parseToolCommand(const std::vector<std::string>& args);

} // namespace qor::testdata
