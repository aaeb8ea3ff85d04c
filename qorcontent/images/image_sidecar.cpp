#include "qorcontent/images/image_sidecar.h"

#include "qorcontent/catalog/export_file.h"

#include "qor/core/files.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace videotools {
namespace {

using nlohmann::json;

constexpr const char* kFormat = "vovavuva-image";

std::string noteText(int maskScale) {
    return "width/height: size in original pixels (where and how big it draws); offsetX/offsetY: draw offset in "
           "original pixels; masks: grey PNGs, value = code * " +
           std::to_string(maskScale);
}

// A JSON number (or true / false) as its low 32 bits; any other value throws
// the library's type error.
std::int32_t lowBits(const json& value) {
    std::int64_t whole = 0;
    switch (value.type()) {
        case json::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        case json::value_t::number_integer:
            whole = value.get<std::int64_t>();
            break;
        case json::value_t::number_unsigned:
            whole = static_cast<std::int64_t>(value.get<std::uint64_t>());
            break;
        case json::value_t::number_float: {
            const double cut = std::trunc(value.get<double>());
            whole = std::isfinite(cut) ? static_cast<std::int64_t>(std::fmod(cut, 4294967296.0)) : 0;
            break;
        }
        default:
            (void)value.get<std::int64_t>(); // the type error
            return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
}

std::int32_t number(const json::object_t& object, const char* key, std::int32_t fallback) {
    const auto it = object.find(key);
    return it == object.end() ? fallback : lowBits(it->second);
}

std::string text(const json::object_t& object, const char* key, const char* fallback) {
    const auto it = object.find(key);
    return it == object.end() ? std::string(fallback) : it->second.get<std::string>();
}

} // namespace

std::string imageSidecarText(const ImageSidecar& sidecar) {
    json doc = json::object();
    doc["format"] = kFormat;
    doc["formatVersion"] = 1;
    doc["target"] = sidecar.target == PutBackTarget::Pack ? "pack" : "bag";
    doc["index"] = sidecar.index;
    doc["name"] = sidecar.name;
    doc["type"] = sidecar.type;
    doc["width"] = sidecar.width;
    doc["height"] = sidecar.height;
    doc["offsetX"] = sidecar.offsetX;
    doc["offsetY"] = sidecar.offsetY;
    doc["headerByte"] = sidecar.headerByte;
    doc["pixelWidth"] = sidecar.pixelWidth;
    doc["pixelHeight"] = sidecar.pixelHeight;
    if (!sidecar.materialMask.empty())
        doc["materialMask"] = sidecar.materialMask;
    if (!sidecar.edgeMask.empty())
        doc["edgeMask"] = sidecar.edgeMask;
    const int scale = sidecar.maskScale == kFineMaskScale ? kFineMaskScale : kMaskScale;
    if (scale != kMaskScale)
        doc["maskScale"] = scale;
    doc["note"] = noteText(scale);
    return doc.dump(1, ' ', false, json::error_handler_t::strict);
}

ImageSidecar readImageSidecar(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = qor::readFile(path, kMaxSidecarBytes);
    const json doc = json::parse(bytes.begin(), bytes.end());
    const auto& object = doc.get_ref<const json::object_t&>();
    if (text(object, "format", "") != kFormat)
        throw std::runtime_error(path.string() + ": not an image sidecar");
    ImageSidecar out;
    out.target = text(object, "target", "bag") == "pack" ? PutBackTarget::Pack : PutBackTarget::Bag;
    out.index = number(object, "index", -1);
    out.name = text(object, "name", "");
    out.type = number(object, "type", 0);
    out.width = number(object, "width", 0);
    out.height = number(object, "height", 0);
    out.offsetX = number(object, "offsetX", 0);
    out.offsetY = number(object, "offsetY", 0);
    out.headerByte = number(object, "headerByte", 0);
    out.pixelWidth = number(object, "pixelWidth", out.width);
    out.pixelHeight = number(object, "pixelHeight", out.height);
    out.materialMask = text(object, "materialMask", "");
    out.edgeMask = text(object, "edgeMask", "");
    out.maskScale = number(object, "maskScale", kMaskScale) == kFineMaskScale ? kFineMaskScale : kMaskScale;
    return out;
}

void writeImageSidecar(const std::filesystem::path& path, const ImageSidecar& sidecar) {
    const std::string body = imageSidecarText(sidecar);
    writeExportFile(path, body.data(), body.size());
}

} // namespace videotools
