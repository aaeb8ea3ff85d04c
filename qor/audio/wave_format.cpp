#include "qor/audio/wave_format.h"

#include "qor/core/byte_reader.h"

#include <fmt/format.h>
#include <algorithm>
#include <cstring>

namespace qor::audio {

std::optional<WaveFormat> parseWave(const std::uint8_t* data, std::size_t size) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    ByteReader reader(data, size, "WAVE");
    reader.take(12);
    bool haveFmt = false;
    bool haveData = false;
    std::uint16_t tag = 0;
    std::uint16_t bits = 0;
    WaveFormat format;
    while (reader.remaining() >= 8) {
        const auto id = reader.take(4);
        const std::uint32_t length = reader.u32();
        if (std::memcmp(id.data(), "fmt ", 4) == 0) {
            if (length < 16 || length > reader.remaining()) {
                reader.fail("short fmt chunk");
            }
            ByteReader body(reader.take(length), "WAVE fmt");
            tag = body.u16();
            format.channels = body.u16();
            format.sampleRate = body.u32();
            body.take(4);
            format.blockAlign = body.u16();
            bits = body.u16();
            haveFmt = true;
        } else if (std::memcmp(id.data(), "data", 4) == 0) {
            if (!haveFmt) {
                reader.fail("data before fmt");
            }
            format.dataOffset = reader.position;
            format.dataLength = std::min<std::uint64_t>(length, reader.remaining());
            haveData = true;
            break;
        } else {
            reader.take(std::min<std::uint64_t>(length, reader.remaining()));
        }
        if ((length & 1U) != 0 && !reader.atEnd()) {
            reader.take(1);
        }
    }
    if (!haveData) {
        reader.fail("no fmt or data chunk");
    }
    if (format.channels < 1 || format.channels > 2 || format.sampleRate == 0 || format.sampleRate > kMaxWaveRate) {
        reader.fail("unsupported channel count or rate");
    }
    switch (tag) {
        case 0x11:
            if (format.blockAlign < 4U * format.channels) {
                reader.fail("bad IMA ADPCM block size");
            }
            format.kind = WaveKind::ImaAdpcm;
            break;
        case 0x55:
            format.kind = WaveKind::Mp3;
            break;
        case 1:
            if (bits == 8) {
                format.kind = WaveKind::Pcm8;
            } else if (bits == 16) {
                format.kind = WaveKind::Pcm16;
            } else {
                reader.fail(fmt::format("unsupported PCM sample size {}", bits));
            }
            break;
        default:
            reader.fail(fmt::format("unsupported WAVE format 0x{:x}", tag));
    }
    return format;
}

} // namespace qor::audio
