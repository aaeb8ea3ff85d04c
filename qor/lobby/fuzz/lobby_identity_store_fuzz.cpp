// The client identity file as anyone may have left it.

#include "qor/lobby/identity_store.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::lobby;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qor-identity-fuzz-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    IdentityStore store(path);
    store.load();
    if (store.size() > store.lines() || store.size() > size / kIdentityLineSize)
        std::abort();
    // Every identity read is one its own line gives back.
    const std::uint64_t id = size >= 8 ? static_cast<std::uint64_t>(data[0]) << 56 | data[1] : 1;
    if (auto found = store.find(id, 0x7F000001)) {
        const std::string line = identityLine(*found);
        if (line.size() != kIdentityLineSize + 1 || found->serverId != id)
            std::abort();
    }
    return 0;
}
