// Random store files: reading never throws, a file read as present holds
// exactly its length of value bytes, and its image built again is the file.
#include "modes/store/store_files.h"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::modes::script;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qor-store-file-fuzz-" + std::to_string(getpid()) + ".qxv");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const StoreFileRead read = readStoreFile(path);
    if (read.status == StoreFileRead::Absent)
        std::abort();
    if (read.status == StoreFileRead::Present) {
        if (read.value.size() + kStoreHeaderBytes != size)
            std::abort();
        std::vector<std::uint8_t> image = buildStoreImage(read.value);
        // Bytes 6 and 7 are not checked on reading.
        image[6] = data[6];
        image[7] = data[7];
        if (image != std::vector<std::uint8_t>(data, data + size))
            std::abort();
    } else if (read.reason.empty()) {
        std::abort();
    }
    return 0;
}
