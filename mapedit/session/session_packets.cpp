#include "mapedit/session/session_packets.h"

#include "qor/compress/compressed_map_codec.h"
#include "qor/core/byte_reader.h"
#include "qor/core/byte_writer.h"
#include "qor/core/endian.h"
#include "qor/core/format_error.h"

#include <stdexcept>
#include <string>

namespace qor::mapedit {

std::vector<std::uint8_t> frameSessionMessage(std::uint8_t kind, const std::uint8_t* payload, std::size_t length) {
    std::vector<std::uint8_t> out;
    out.reserve(4 + length);
    out.push_back(sessionMessageCode);
    out.push_back(kind);
    appendU16(out, static_cast<std::uint16_t>(length));
    if (length != 0)
        out.insert(out.end(), payload, payload + length);
    return out;
}

std::optional<SessionMessage> unframeSessionMessage(const std::uint8_t* bytes, std::size_t size) {
    if (size <= 3 || bytes[0] != sessionMessageCode)
        return std::nullopt;
    const std::size_t n = loadLe16(bytes + 2);
    if (size < 4 + n)
        return std::nullopt;
    return SessionMessage{bytes[1], std::vector<std::uint8_t>(bytes + 4, bytes + 4 + n)};
}

std::vector<std::vector<std::uint8_t>> sessionPackets(std::uint8_t kind, const std::uint8_t* payload,
                                                      std::size_t length, std::uint32_t& counter) {
    if (length <= sessionMessagePayloadMax)
        return {frameSessionMessage(kind, payload, length)};
    if (length > sessionMessageByteCap)
        throw std::invalid_argument("map editor session: a message of " + std::to_string(length) +
                                    " bytes is too long to send");
    const std::uint32_t id = ++counter;
    const auto count = static_cast<std::uint16_t>((length + sessionChunkDataMax - 1) / sessionChunkDataMax);
    std::vector<std::vector<std::uint8_t>> out;
    out.reserve(count);
    for (std::uint16_t index = 0; index < count; ++index) {
        const std::size_t from = std::size_t{index} * sessionChunkDataMax;
        const std::size_t n = std::min(sessionChunkDataMax, length - from);
        ByteWriter w;
        w.bytes.reserve(9 + n);
        w.putU8(kind);
        w.putU32(id);
        w.putU16(index);
        w.putU16(count);
        w.putBytes(payload + from, n);
        out.push_back(frameSessionMessage(sessionChunkKind, w.bytes.data(), w.bytes.size()));
    }
    return out;
}

namespace {

void dropPartial(ChunkAssembly& a, std::map<std::uint32_t, ChunkAssembly::Partial>::iterator it) {
    a.bytes -= it->second.bytes;
    a.partials.erase(it);
}

void clearChunks(ChunkAssembly& a, ChunkAssembly::Partial& p) {
    a.bytes -= p.bytes;
    p.bytes = 0;
    p.chunks.clear();
}

} // namespace

std::optional<SessionMessage> assembleSessionMessage(ChunkAssembly& a, const std::uint8_t* bytes, std::size_t size) {
    std::optional<SessionMessage> message = unframeSessionMessage(bytes, size);
    if (!message || message->kind != sessionChunkKind)
        return message;
    std::uint8_t kind = 0;
    std::uint32_t id = 0;
    std::uint16_t index = 0;
    std::uint16_t count = 0;
    std::span<const std::uint8_t> data;
    try {
        ByteReader r(message->payload.data(), message->payload.size(), "map editor session chunk");
        kind = r.u8();
        id = r.u32();
        index = r.u16();
        count = r.u16();
        data = r.take(r.remaining());
    } catch (const FormatError&) {
        return std::nullopt;
    }
    // A count that could only make a message over the cap is never stored.
    if (index >= count || std::size_t{count} * sessionChunkDataMax > sessionMessageByteCap + sessionChunkDataMax - 1)
        return std::nullopt;
    if (!a.partials.contains(id) && a.partials.size() > 3)
        dropPartial(a, a.partials.begin());
    auto it = a.partials.try_emplace(id).first;
    ChunkAssembly::Partial& p = it->second;
    if (!p.chunks.empty() && (p.count != count || p.kind != kind))
        clearChunks(a, p);
    p.kind = kind;
    p.count = count;
    if (auto old = p.chunks.find(index); old != p.chunks.end()) {
        p.bytes -= old->second.size();
        a.bytes -= old->second.size();
        p.chunks.erase(old);
    }
    // Older partial messages give way to keep the assembly within the cap;
    // a message that alone would pass it is given up.
    while (a.bytes + data.size() > sessionMessageByteCap) {
        auto oldest = a.partials.begin();
        if (oldest->first == id)
            ++oldest;
        if (oldest == a.partials.end()) {
            dropPartial(a, it);
            return std::nullopt;
        }
        dropPartial(a, oldest);
    }
    p.chunks.emplace(index, std::vector<std::uint8_t>(data.begin(), data.end()));
    p.bytes += data.size();
    a.bytes += data.size();
    if (p.chunks.size() < p.count)
        return std::nullopt;
    SessionMessage whole{p.kind, {}};
    whole.payload.reserve(p.bytes);
    for (const auto& [i, chunk] : p.chunks)
        whole.payload.insert(whole.payload.end(), chunk.begin(), chunk.end());
    dropPartial(a, it);
    return whole;
}

std::vector<std::uint8_t> packBytes(const std::uint8_t* bytes, std::size_t length) {
    ByteWriter w;
    if (length > 256) {
        std::vector<std::uint8_t> packed = qxzCompress(bytes, length);
        if (packed.size() < length) {
            w.bytes.reserve(5 + packed.size());
            w.putU8(1);
            w.putU32(static_cast<std::uint32_t>(length));
            w.putBytes(packed.data(), packed.size());
            return std::move(w.bytes);
        }
    }
    w.bytes.reserve(5 + length);
    w.putU8(0);
    w.putU32(static_cast<std::uint32_t>(length));
    w.putBytes(bytes, length);
    return std::move(w.bytes);
}

std::vector<std::uint8_t> unpackBytes(const std::uint8_t* bytes, std::size_t length, std::size_t maxSize) {
    ByteReader r(bytes, length, "map editor session packed bytes");
    const std::uint8_t method = r.u8();
    const std::uint32_t size = r.u32();
    const std::span<const std::uint8_t> rest = r.take(r.remaining());
    if (method > 1)
        throw FormatError("map editor session: bad packed bytes");
    if (size > maxSize)
        throw FormatError("map editor session: packed bytes of " + std::to_string(size) + " bytes are too large");
    if (method == 1)
        return qxzDecompress(rest.data(), rest.size(), size, maxSize);
    if (rest.size() != size)
        throw FormatError("map editor session: bad packed bytes");
    return std::vector<std::uint8_t>(rest.begin(), rest.end());
}

std::vector<std::uint8_t> readBytes32(ByteReader& r) {
    const std::uint32_t n = r.u32();
    const std::span<const std::uint8_t> b = r.take(n);
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

void expectMessageEnd(const ByteReader& r) {
    if (!r.atEnd())
        throw FormatError("map editor session: bytes left over in a message");
}

} // namespace qor::mapedit
