#include "qorcontent/images/tests/png_bytes.h"

#include "qor/core/crc32.h"

namespace putback_test {
namespace {

void bigEndian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
    bigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    bigEndian(out, qor::crc32(body.data(), body.size()));
}

Bytes zlibStored(const Bytes& data) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(65535, data.size() - at);
        out.push_back(at + n == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    bigEndian(out, (b << 16) | a);
    return out;
}

} // namespace

Bytes pngFile(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, const Bytes& scanlines,
              const Bytes& palette) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    bigEndian(header, width);
    bigEndian(header, height);
    header.push_back(static_cast<std::uint8_t>(bitDepth));
    header.push_back(static_cast<std::uint8_t>(colourType));
    header.insert(header.end(), {0, 0, 0});
    chunk(out, "IHDR", header);
    if (!palette.empty())
        chunk(out, "PLTE", palette);
    chunk(out, "IDAT", zlibStored(scanlines));
    chunk(out, "IEND", {});
    return out;
}

Bytes unfiltered(const Bytes& pixels, std::size_t rowBytes) {
    Bytes out;
    for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
        out.push_back(0);
        out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                   pixels.begin() + static_cast<std::ptrdiff_t>(at + rowBytes));
    }
    return out;
}

Bytes greyPng(std::uint32_t width, std::uint32_t height, const Bytes& greys) {
    return pngFile(width, height, 8, 0, unfiltered(greys, width));
}

} // namespace putback_test
