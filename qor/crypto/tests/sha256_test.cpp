#include "qor/crypto/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string hex(const std::array<std::uint8_t, 32>& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string sha(const std::string& text) {
    std::array<std::uint8_t, 32> d{};
    qor::Sha256::digest(text.data(), text.size(), d);
    return hex(d);
}

TEST(Sha256, FipsVectors) {
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, PaddingBoundaries) {
    // 55 bytes fit the padding in one block; 56 need a second one.
    EXPECT_EQ(sha(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
    EXPECT_EQ(sha(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

TEST(Sha256, PiecesGiveTheSameDigest) {
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>(i * 7);
    std::array<std::uint8_t, 32> whole{};
    qor::Sha256::digest(text.data(), text.size(), whole);
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
        qor::Sha256 context;
        for (std::size_t at = 0; at < text.size(); at += piece)
            context.update(text.data() + at, std::min(piece, text.size() - at));
        std::array<std::uint8_t, 32> parts{};
        context.finish(parts);
        EXPECT_EQ(parts, whole) << piece;
    }
}

} // namespace
