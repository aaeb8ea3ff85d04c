// Random realm files: reading one never throws and answers either the value
// of its first 16 lowercase hexadecimal digits or 0 with the error text.
#include "modes/store/realm_file.h"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("qor-realm-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    {
        std::ofstream out(root / "m.realm", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(std::min<std::size_t>(size, 64)));
    }
    // Only inputs that read at once: a bad file waits out its attempts.
    bool good = size >= 16;
    for (std::size_t i = 0; good && i < 16; ++i)
        good = (data[i] >= '0' && data[i] <= '9') || (data[i] >= 'a' && data[i] <= 'f');
    std::uint64_t expected = 0;
    for (std::size_t i = 0; good && i < 16; ++i)
        expected = expected << 4 | static_cast<std::uint64_t>(data[i] <= '9' ? data[i] - '0' : data[i] - 'a' + 10);
    if (!good || expected == 0)
        return 0;
    std::string error;
    if (readOrMakeRealm(root, "m", error) != expected || !error.empty())
        std::abort();
    return 0;
}
