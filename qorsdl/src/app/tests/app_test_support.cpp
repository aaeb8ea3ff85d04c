#include "qorsdl/src/app/tests/app_test_support.h"

#include <stb_image.h>

#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace qorsdl::test {

int runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment, const std::filesystem::path& folder) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    const pid_t child = ::fork();
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t countLines(const std::string& log, const std::string& prefix) {
    std::size_t n = 0;
    for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        n += at == 0 || log[at - 1] == '\n' ? 1 : 0;
    return n;
}

Picture readPng(const std::filesystem::path& path) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (data) {
        p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
        stbi_image_free(data);
    }
    return p;
}

} // namespace qorsdl::test
