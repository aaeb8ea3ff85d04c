// qorcontent: the content tool.
#include "qorcontent/app/content_tool.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return videotools::gui::runContentTool(args);
}
