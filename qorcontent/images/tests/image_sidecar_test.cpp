#include "qorcontent/images/image_sidecar.h"

#include "testdata/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using qor::testdata::TempFolder;
using videotools::ImageSidecar;
using videotools::PutBackTarget;
using videotools::readImageSidecar;

ImageSidecar fromText(const TempFolder& dir, const std::string& text) {
    return readImageSidecar(dir.write("s.json", text));
}

std::string withFormat(const std::string& members) {
    return R"({"format": "vovavuva-image")" + (members.empty() ? "" : ", " + members) + "}";
}

TEST(ImageSidecar, DefaultsOfMembersLeftOut) {
    TempFolder dir;
    EXPECT_EQ(fromText(dir, withFormat("")), ImageSidecar{});
    const ImageSidecar sized = fromText(dir, withFormat(R"("width": 40, "height": 30)"));
    EXPECT_EQ(sized.pixelWidth, 40);
    EXPECT_EQ(sized.pixelHeight, 30);
    EXPECT_EQ(fromText(dir, withFormat(R"("width": 40, "pixelWidth": 80)")).pixelWidth, 80);
    // Only "pack" itself means the pack.
    const std::pair<const char*, PutBackTarget> targets[] = {
        {"pack", PutBackTarget::Pack}, {"PACK", PutBackTarget::Bag}, {"hd", PutBackTarget::Bag},
        {"bag", PutBackTarget::Bag},   {"", PutBackTarget::Bag},
    };
    for (const auto& [text, target] : targets)
        EXPECT_EQ(fromText(dir, withFormat(std::string(R"("target": ")") + text + "\"")).target, target) << text;
    // Members it doesn't know, and those it writes for people, are ignored.
    EXPECT_EQ(fromText(dir, withFormat(R"("formatVersion": "x", "note": 5, "extra": [1])")), ImageSidecar{});
}

TEST(ImageSidecar, NumbersKeepTheirLow32Bits) {
    TempFolder dir;
    const std::pair<const char*, std::int32_t> cases[] = {
        {"7", 7},
        {"-7", -7},
        {"4294967297", 1},
        {"18446744073709551615", -1},
        {"2.9", 2},
        {"-2.9", -2},
        {"true", 1},
        {"false", 0},
        {"1e300", 0},
        {"4294967296.5", 0},
        {"-9223372036854775808", 0},
        {"2147483648", INT32_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(fromText(dir, withFormat(std::string(R"("offsetX": )") + text)).offsetX, value) << text;
}

TEST(ImageSidecar, WhatIsNotASidecarFailsWithTheLibrarysOrItsOwnError) {
    TempFolder dir;
    const fs::path foreign = dir.write("e.json", std::string(R"({"format": "vovavuva-export"})"));
    try {
        readImageSidecar(foreign);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), foreign.string() + ": not an image sidecar");
    }
    EXPECT_THROW(fromText(dir, "{}"), std::runtime_error);
    const char* parseErrors[] = {"", "{", R"({"format": "vovavuva-image"} // comment)", "{'format': 1}"};
    for (const char* text : parseErrors)
        EXPECT_THROW(fromText(dir, text), nlohmann::json::parse_error) << text;
    const std::string typeErrors[] = {
        "[]",
        "5",
        "null",
        R"({"format": 5})",
        withFormat(R"("index": "3")"),
        withFormat(R"("width": null)"),
        withFormat(R"("height": [1])"),
        withFormat(R"("type": {})"),
        withFormat(R"("name": 3)"),
        withFormat(R"("materialMask": false)"),
        withFormat(R"("target": 1)"),
    };
    for (const std::string& text : typeErrors)
        EXPECT_THROW(fromText(dir, text), nlohmann::json::type_error) << text;
    EXPECT_THROW(readImageSidecar(dir / "none.json"), std::system_error);
}

TEST(ImageSidecar, WrittenTextListsKeysInByteOrderWithoutAFinalNewline) {
    ImageSidecar s;
    s.target = PutBackTarget::Pack;
    s.index = 12;
    s.name = "knight é";
    s.type = 3;
    s.width = 20;
    s.height = 10;
    s.offsetX = -4;
    s.offsetY = 6;
    s.headerByte = 2;
    s.pixelWidth = 40;
    s.pixelHeight = 20;
    s.edgeMask = "e.png";
    const std::string note =
        "width/height: size in original pixels (where and how big it draws); offsetX/offsetY: draw offset in "
        "original pixels; masks: grey PNGs, value = code * 32";
    EXPECT_EQ(note.size(), 152u);
    EXPECT_EQ(videotools::imageSidecarText(s),
              "{\n"
              " \"edgeMask\": \"e.png\",\n"
              " \"format\": \"vovavuva-image\",\n"
              " \"formatVersion\": 1,\n"
              " \"headerByte\": 2,\n"
              " \"height\": 10,\n"
              " \"index\": 12,\n"
              " \"name\": \"knight é\",\n"
              " \"note\": \"" +
                  note +
                  "\",\n"
                  " \"offsetX\": -4,\n"
                  " \"offsetY\": 6,\n"
                  " \"pixelHeight\": 20,\n"
                  " \"pixelWidth\": 40,\n"
                  " \"target\": \"pack\",\n"
                  " \"type\": 3,\n"
                  " \"width\": 20\n"
                  "}");
    // Masks at the fine step: the member and the note say so.
    s.maskScale = videotools::kFineMaskScale;
    const std::string fine = videotools::imageSidecarText(s);
    EXPECT_NE(fine.find(" \"index\": 12,\n \"maskScale\": 16,\n \"name\""), std::string::npos) << fine;
    EXPECT_NE(fine.find("value = code * 16\""), std::string::npos);
}

TEST(ImageSidecar, WrittenAndReadBackIsTheSame) {
    TempFolder dir;
    ImageSidecar s;
    s.index = 2147483647;
    s.name = "a \"quoted\" \\ name\n";
    s.type = 8;
    s.width = -1;
    s.pixelWidth = 5;
    s.materialMask = "m.png";
    for (int scale : {videotools::kMaskScale, videotools::kFineMaskScale}) {
        s.maskScale = scale;
        videotools::writeImageSidecar(dir / "s.json", s);
        EXPECT_EQ(readImageSidecar(dir / "s.json"), s) << scale;
    }
    // A scale it doesn't write reads as the usual one.
    EXPECT_EQ(fromText(dir, withFormat(R"("maskScale": 7)")).maskScale, videotools::kMaskScale);
}

TEST(ImageSidecar, ANameThatIsNotUtf8WritesNothing) {
    TempFolder dir;
    ImageSidecar s;
    s.name = std::string("bad\xff", 4);
    EXPECT_THROW(videotools::writeImageSidecar(dir / "s.json", s), nlohmann::json::type_error);
    EXPECT_FALSE(fs::exists(dir / "s.json"));
}

} // namespace
