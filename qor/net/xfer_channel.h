#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::net {

// Named blocks of up to 1 MiB between host and clients over MSG_XFER_MSG, in
// 512-byte chunks with acknowledgements, resends and time-outs counted in the
// owner's frames. Names are labels only: nothing here turns them into paths.
class XferChannel {
public:
    using SendHook = std::function<void(std::uint8_t peer, std::vector<std::uint8_t> message, bool reliable)>;

    static constexpr std::size_t kSlots = 32;
    static constexpr std::size_t kChunkSize = 512;
    static constexpr std::uint32_t kMaxSize = 1048576;
    static constexpr std::uint32_t kResendFrames = 90;
    static constexpr std::uint16_t kMaxResends = 19;
    static constexpr std::uint32_t kIdleFrames = 900;
    // One sender may hold this many incoming slots at once, and all senders
    // together this many announced bytes (each slot's data is allocated whole);
    // senders share the slots and the bytes (a newcomer takes from the one
    // holding the most).
    static constexpr std::size_t kMaxIncomingPerPeer = 2;
    static constexpr std::uint64_t kMaxIncomingBytes = 16 * 1048576;
    // Chunks kept ahead of the next expected one: the sender has two on the
    // way at once, so a few more only ever come from a broken or hostile one.
    static constexpr std::size_t kMaxEarlyChunks = 64;
    // All of one address's senders together hold at most this many announced
    // bytes, so many peers from one machine can't take the whole budget.
    static constexpr std::uint64_t kMaxIncomingBytesPerAddress = 4 * 1048576;
    // After the grace period an upload must have averaged at least one chunk
    // per this many frames since it started, or it is ended: a sender that
    // trickles just under the idle rule only holds up itself. At 30 frames
    // a second that is about 770 bytes a second, so the largest upload has at
    // most about 23 minutes past the grace: slow senders hold the budget for
    // minutes, not for an hour. An honest sender (two chunks a round trip)
    // is several times faster even on a slow line.
    static constexpr std::uint32_t kRateGraceFrames = kIdleFrames;
    static constexpr std::uint32_t kMinRateFramesPerChunk = 20;

    struct Chunk {
        std::uint16_t number = 0;
        std::vector<std::uint8_t> bytes;
        std::int32_t lastSent = 0; // 0: not sent yet
        std::uint16_t resends = 0;
    };

    struct Outgoing {
        std::uint8_t peer = 0;
        std::uint8_t remoteSlot = 0;
        std::uint16_t state = 0; // 0 free, 1 offered, 2 accepted
        std::uint32_t size = 0;
        std::uint8_t kind = 0;
        std::string name;
        std::vector<Chunk> chunks;
        std::uint32_t offeredFrame = 0;
        bool offerTimed = false; // offeredFrame is set at the first tick after the offer
    };

    struct Incoming {
        std::uint8_t peer = 0;
        std::uint8_t kind = 0;
        std::string name;
        std::uint32_t size = 0; // 0: free
        std::uint32_t received = 0;
        std::uint32_t nextChunk = 1;
        std::vector<std::uint8_t> data;
        std::uint32_t lastActivity = 0;
        std::uint32_t startFrame = 0;
        std::uint32_t address = 0;
        std::map<std::uint32_t, std::vector<std::uint8_t>> early; // by chunk number
        std::uint64_t earlyBytes = 0;
    };

    struct Completed {
        std::uint8_t peer = 0;
        std::uint8_t kind = 0;
        std::string name;
        std::vector<std::uint8_t> data;
    };

    // The address a peer speaks from, for the per-address budget; without
    // it every peer counts as its own address.
    using AddressHook = std::function<std::uint32_t(std::uint8_t peer)>;

    explicit XferChannel(SendHook hook, AddressHook address = {})
        : send_(std::move(hook)), address_(std::move(address)) {}

    bool send(std::uint8_t peer, std::uint8_t kind, const std::string& name, const std::vector<std::uint8_t>& bytes);
    std::optional<Completed> receive(std::uint8_t sender, const std::uint8_t* message, std::size_t length,
                                     std::uint32_t frame);
    void tick(std::uint32_t frame);
    void cancelPeer(std::uint8_t peer);

    const std::array<Outgoing, kSlots>& outgoing() const { return out_; }
    const std::array<Incoming, kSlots>& incoming() const { return in_; }

private:
    void cancel(std::size_t slot, std::uint8_t reason);
    std::uint64_t announcedBytes() const;
    bool reclaimFor(std::uint8_t sender, std::uint64_t wouldHold);
    void sendData(const Outgoing& slot, const Chunk& chunk);
    void copyChunk(Incoming& slot, const std::vector<std::uint8_t>& bytes);
    static void freeOutgoing(Outgoing& slot) { slot = Outgoing{}; }
    static void freeIncoming(Incoming& slot) { slot = Incoming{}; }

    SendHook send_;
    AddressHook address_;
    std::array<Outgoing, kSlots> out_{};
    std::array<Incoming, kSlots> in_{};
};

} // namespace qor::net
