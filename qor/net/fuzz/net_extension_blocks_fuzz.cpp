// The readers of both extension blocks over arbitrary datagrams.

#include "qor/net/extension_blocks.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qor::net;
    const std::span<const std::uint8_t> d(data, size);
    readExtensionHeader(d, kClientBlockMagic);
    clientExtensionFeatures(d);
    clientExtensionPackTypes(d);
    clientExtensionLevel(d);
    const KeyProof proof = clientExtensionKeyProof(d);
    if (proof.present && clientKeyDigest(proof).size() != 32)
        std::abort();
    const ServerExtensionReply reply = readServerExtension(d);
    if (reply.valid && reply.packsText.size() > 255)
        std::abort();
    readExtensionHeader(d, kServerBlockMagic);
    cutPacksText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
