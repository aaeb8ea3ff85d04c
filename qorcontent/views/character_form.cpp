// The record panel's character form: a character file renamed and
// recoloured, drawn as the game's character creator draws it, and saved as
// a new .plr outside any game folder.
#include "qorcontent/gamefiles/doll_layers.h"
#include "qorcontent/textures/image_drawing.h"
#include "qorcontent/textures/textures.h"
#include "qorcontent/views/content_panels.h"
#include "qorcontent/views/field_values.h"
#include "qorcontent/views/record_forms.h"
#include "qorcontent/views/workspace.h"

#include "qor/player/save_list.h"
#include "qor/strings/text_conversion.h"
#include "qorsdl/src/imgui_host/theme.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace videotools::gui {

namespace fs = std::filesystem;
using content::CharacterColour;

namespace {

constexpr CharacterColour rgb(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

// SDL keeps the filter until the dialog answers.
const SDL_DialogFileFilter kCharacterFilter{"Qor character", "plr"};

struct BodyPart {
    int number;
    const char* label;
    bool hairSet;
};
constexpr BodyPart kBodyParts[] = {
    {content::skinColour, "Skin", false},        {content::hairColour, "Hair", true},
    {content::mustacheColour, "Mustache", true}, {content::goateeColour, "Goatee", true},
    {content::beardColour, "Beard", true},
};
struct ClothesPart {
    int number;
    const char* label;
};
constexpr ClothesPart kClothesParts[] = {
    {content::shirtColour, "Shirt"}, {content::shirtTrimColour, "Shirt trim"}, {content::pantsColour, "Pants"},
    {content::shoesColour, "Shoes"}, {content::shoeTrimColour, "Shoe trim"},
};

// The player library's name of the class; a value the game has no class for
// shows as "?" so that the line still reads.
std::string classLabel(std::uint8_t value) {
    const std::string_view name = qor::player::className(value);
    return name.empty() ? std::string("?") : std::string(name);
}

ImVec4 colourOf(const CharacterColour& c) {
    return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

} // namespace

const std::array<CharacterColour, 32>& skinSwatches() {
    static constexpr std::array<CharacterColour, 32> colours = {
        rgb(0xe9decd), rgb(0xdeb6a8), rgb(0xda9a6e), rgb(0xeccab2), rgb(0x9a8369), rgb(0x755f4a), rgb(0xefe9c1),
        rgb(0xe4e4c1), rgb(0xcbb99c), rgb(0xc8a46e), rgb(0xa9834f), rgb(0xf39e77), rgb(0x734d22), rgb(0x5b3714),
        rgb(0xf9cd8a), rgb(0xf0ebab), rgb(0x868f9a), rgb(0x876643), rgb(0x73502e), rgb(0xa55d46), rgb(0x634125),
        rgb(0x53341d), rgb(0xa87f54), rgb(0xaba060), rgb(0x8d8876), rgb(0x7f7452), rgb(0x605433), rgb(0xa28164),
        rgb(0x4e402e), rgb(0x41322d), rgb(0xab9e74), rgb(0xaf7483)};
    return colours;
}

const std::array<CharacterColour, 32>& hairSwatches() {
    static constexpr std::array<CharacterColour, 32> colours = {
        rgb(0xf3b79f), rgb(0xc7843a), rgb(0xffaa56), rgb(0x92796a), rgb(0xfffbba), rgb(0xf74444), rgb(0x3fbbef),
        rgb(0xc4c2b1), rgb(0xfdf666), rgb(0x734d22), rgb(0xe57919), rgb(0x52443c), rgb(0xebe589), rgb(0x930000),
        rgb(0x002544), rgb(0xd6d6d6), rgb(0x956c2b), rgb(0x341900), rgb(0x963700), rgb(0x09000c), rgb(0x969251),
        rgb(0x8368b3), rgb(0x79a542), rgb(0x757575), rgb(0x64827d), rgb(0x383028), rgb(0x6c513a), rgb(0x342827),
        rgb(0x8f8e7c), rgb(0x381d68), rgb(0x0f5800), rgb(0x573535)};
    return colours;
}

bool partOn(const content::CharacterFile& character, int part) {
    const auto& colours = character.fileInfo.colours;
    return part == content::skinColour || colours[static_cast<std::size_t>(part)] != colours[content::skinColour];
}

CharacterColour tickedOnColour(const content::CharacterFile& character, int part) {
    if (part == content::hairColour || !partOn(character, content::hairColour))
        return hairSwatches()[0];
    return character.fileInfo.colours[content::hairColour];
}

CharacterColour editedColour(const content::CharacterFile& character, int part, CharacterColour colour) {
    if (part != content::skinColour && colour == character.fileInfo.colours[content::skinColour])
        colour[0] = colour[0] == 255 ? 254 : static_cast<std::uint8_t>(colour[0] + 1);
    return colour;
}

std::uint8_t channelByte(float value) {
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

std::string nameFieldText(std::u16string_view name) {
    std::size_t units = std::min<std::size_t>(name.size(), content::kMaxCharacterNameUnits);
    // Never half of a surrogate pair.
    if (units > 0 && units < name.size() && name[units - 1] >= 0xD800 && name[units - 1] < 0xDC00)
        --units;
    return qor::strings::toUtf8(name.substr(0, units));
}

Picture composePieces(const std::vector<DollPiece>& pieces) {
    std::int64_t left = std::numeric_limits<std::int64_t>::max(), top = left;
    std::int64_t right = std::numeric_limits<std::int64_t>::min(), bottom = right;
    for (const DollPiece& piece : pieces) {
        left = std::min<std::int64_t>(left, piece.x);
        top = std::min<std::int64_t>(top, piece.y);
        right = std::max<std::int64_t>(right, std::int64_t{piece.x} + piece.width);
        bottom = std::max<std::int64_t>(bottom, std::int64_t{piece.y} + piece.height);
    }
    if (pieces.empty() || right <= left || bottom <= top || right - left > kMaxDoll || bottom - top > kMaxDoll)
        return {};
    Picture canvas;
    canvas.width = static_cast<int>(right - left);
    canvas.height = static_cast<int>(bottom - top);
    canvas.rgba.assign(static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height) * 4, 0);
    for (const DollPiece& piece : pieces) {
        if (piece.width <= 0 || piece.height <= 0 ||
            piece.rgba.size() < static_cast<std::size_t>(piece.width) * static_cast<std::size_t>(piece.height) * 4)
            continue;
        for (std::int32_t y = 0; y < piece.height; ++y)
            for (std::int32_t x = 0; x < piece.width; ++x) {
                const std::uint8_t* c = &piece.rgba[(static_cast<std::size_t>(y) * piece.width + x) * 4];
                const unsigned a = c[3];
                if (a == 0)
                    continue;
                const std::size_t at =
                    (static_cast<std::size_t>(piece.y + y - top) * static_cast<std::size_t>(canvas.width) +
                     static_cast<std::size_t>(piece.x + x - left)) *
                    4;
                std::uint8_t* d = &canvas.rgba[at];
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<std::uint8_t>((c[k] * a + d[k] * (255 - a)) / 255);
                d[3] = static_cast<std::uint8_t>(a + d[3] * (255 - a) / 255);
            }
    }
    return canvas;
}

std::optional<int> swatchGrid(const char* label, std::span<const CharacterColour, 32> colours, int current,
                              float size) {
    std::optional<int> clicked;
    ImGui::PushID(label);
    for (int i = 0; i < 32; ++i) {
        if (i % 8 != 0)
            ImGui::SameLine();
        ImGui::PushID(i);
        const bool framed = i == current;
        if (framed) {
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f);
            ImGui::PushStyleColor(ImGuiCol_Border, ImGui::GetStyleColorVec4(ImGuiCol_Text));
        }
        if (ImGui::ColorButton("##c", colourOf(colours[static_cast<std::size_t>(i)]), ImGuiColorEditFlags_NoTooltip,
                               ImVec2(size, size)))
            clicked = i;
        if (framed) {
            ImGui::PopStyleColor();
            ImGui::PopStyleVar();
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    return clicked;
}

void RecordPanel::composeDoll() {
    CharacterState& c = characters;
    destroyTexture(c.doll);
    c.doll = nullptr;
    c.dollWidth = c.dollHeight = 0;
    c.dollStale = false;
    Workspace& w = *workspace;
    Session& session = *w.session;
    if (!w.files.things || !c.character || !session.bag)
        return;
    if (c.imageNumbers.empty())
        for (const qor::things::ImageRecord& record : w.files.things->images)
            if (record.image && record.image->index >= 0)
                c.imageNumbers.try_emplace(record.name, record.image->index);
    const qor::things::ModifierDb* table = w.files.modifiers ? &*w.files.modifiers : nullptr;
    std::vector<DollPiece> pieces;
    for (const content::DollLayer& layer : content::characterLayers(*c.character, table)) {
        const auto found = c.imageNumbers.find(layer.name);
        if (found == c.imageNumbers.end())
            continue;
        try {
            qor::video::DecodedImage image = session.bag->image(found->second);
            content::tintByMaterial(image.pixels, image.materials, layer.colours);
            pieces.push_back({image.offsetX, image.offsetY, image.width, image.height, std::move(image.pixels)});
        } catch (const std::exception&) {
            // A layer that does not decode is left out.
        }
    }
    const Picture canvas = composePieces(pieces);
    if (canvas.width == 0 || !session.renderer())
        return;
    try {
        c.doll = makeTexture(session.renderer(), canvas.rgba, canvas.width, canvas.height);
    } catch (const std::exception&) {
        c.doll = nullptr;
    }
    if (!c.doll)
        return;
    SDL_SetTextureScaleMode(c.doll, SDL_SCALEMODE_NEAREST);
    c.dollWidth = canvas.width;
    c.dollHeight = canvas.height;
}

bool RecordPanel::characterForm(const content::RecordRef& key) {
    if (key.kind != content::RecordKind::File || key.table != content::TableType::Characters)
        return false;
    Workspace& w = *workspace;
    const std::optional<fs::path> path = w.files.pathOf(key);
    if (!path)
        return false;
    Session& session = *w.session;
    const auto& palette = qorsdl::editor::palette();
    const float s = session.scale();
    CharacterState& c = characters;
    if (*path != c.loaded) {
        c.loaded = *path;
        c.error.clear();
        c.character.reset();
        try {
            c.character = content::loadCharacterFile(*path);
        } catch (const std::exception& e) {
            c.error = fmt::format("Can't read it: {}", e.what());
        }
        c.dollStale = true;
    }
    if (const std::optional<std::string> chosen = session.dialogs.take(kCharacterDialog))
        saveCharacterAs(fs::path(*chosen));
    if (!c.character) {
        ImGui::TextColored(palette.colours[0], "%s", c.error.c_str());
        return true;
    }
    if (c.dollStale)
        composeDoll();
    content::CharacterFile& character = *c.character;
    const qor::player::FileInfo& info = character.fileInfo;

    const char* kind = (info.characterKind & 4)   ? "Quest character."
                       : (info.characterKind & 1) ? "Solo character."
                                                  : "Multiplayer character.";
    ImGui::TextDisabled("%s, level %d, %s. %s", classLabel(info.characterClass).c_str(), int{info.level},
                        info.sex ? "woman" : "man", kind);

    std::string name = nameFieldText(info.name);
    const std::string shownName = name;
    ImGui::SetNextItemWidth(260 * s);
    const bool entered = inputString("Name", name, ImGuiInputTextFlags_EnterReturnsTrue);
    if ((entered || ImGui::IsItemDeactivatedAfterEdit()) && name != shownName) {
        const std::u16string units = qor::strings::toUtf16(name);
        if (units.empty() || units.size() > content::kMaxCharacterNameUnits || !character.setName(units))
            session.fail("A name is 1 to 24 characters.");
    }

    if (ImGui::BeginTable("character", 2, ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("doll", ImGuiTableColumnFlags_WidthFixed, 200 * s + 8 * s);
        ImGui::TableSetupColumn("colours", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        const float side = 200 * s;
        const ImVec2 corner = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(corner, ImVec2(corner.x + side, corner.y + side), IM_COL32(0, 0, 0, 255));
        if (c.doll) {
            const float zoom =
                std::floor(std::min(side / static_cast<float>(c.dollHeight), side / static_cast<float>(c.dollWidth)));
            const float z = zoom > 1 ? zoom : 1;
            const float dw = static_cast<float>(c.dollWidth) * z, dh = static_cast<float>(c.dollHeight) * z;
            const ImVec2 at(corner.x + (side - dw) / 2, corner.y + (side - dh) / 2);
            draw->AddImage(textureRef(c.doll), at, ImVec2(at.x + dw, at.y + dh));
        } else {
            ImGui::SetCursorScreenPos(ImVec2(corner.x + 8, corner.y + 8));
            ImGui::TextDisabled("(the doll's pictures aren't in video.bag)");
        }
        ImGui::SetCursorScreenPos(corner);
        ImGui::Dummy(ImVec2(side, side));
        ImGui::TextDisabled("As the character creator draws it.");

        ImGui::TableNextColumn();
        ImGui::SeparatorText("Body (any colour)");
        for (const BodyPart& part : kBodyParts) {
            ImGui::PushID(part.number);
            const auto n = static_cast<std::size_t>(part.number);
            const bool on = partOn(character, part.number);
            if (part.number == content::skinColour) {
                ImGui::Dummy(ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
            } else {
                bool ticked = on;
                if (ImGui::Checkbox("##on", &ticked)) {
                    character.setColour(part.number, ticked ? tickedOnColour(character, part.number)
                                                            : info.colours[content::skinColour]);
                    c.dollStale = true;
                }
                ImGui::SetItemTooltip(part.number == content::hairColour ? "Off: bald" : "Off: none");
            }
            ImGui::SameLine();
            ImGui::BeginDisabled(!on);
            float channels[3] = {info.colours[n][0] / 255.0f, info.colours[n][1] / 255.0f, info.colours[n][2] / 255.0f};
            ImGui::SetNextItemWidth(230 * s);
            if (ImGui::ColorEdit3(
                    part.label, channels,
                    ImGuiColorEditFlags_DisplayRGB | ImGuiColorEditFlags_Uint8 | ImGuiColorEditFlags_InputRGB)) {
                const CharacterColour picked{channelByte(channels[0]), channelByte(channels[1]),
                                             channelByte(channels[2])};
                character.setColour(part.number, editedColour(character, part.number, picked));
                c.dollStale = true;
            }
            ImGui::EndDisabled();
            ImGui::SameLine();
            if (ImGui::SmallButton("Game's..."))
                ImGui::OpenPopup("swatches");
            ImGui::SetItemTooltip("The character creator's 32 colours for this");
            if (ImGui::BeginPopup("swatches")) {
                const auto& set = part.hairSet ? hairSwatches() : skinSwatches();
                const auto current = std::find(set.begin(), set.end(), info.colours[n]);
                const int index = current == set.end() ? -1 : static_cast<int>(current - set.begin());
                if (const std::optional<int> picked = swatchGrid("set", set, index, 22 * s)) {
                    character.setColour(part.number, set[static_cast<std::size_t>(*picked)]);
                    c.dollStale = true;
                    ImGui::CloseCurrentPopup();
                }
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }

        ImGui::SeparatorText("Clothes (modifier.bin's UserColor1-32)");
        const qor::things::ModifierDb* table = w.files.modifiers ? &*w.files.modifiers : nullptr;
        std::array<CharacterColour, 32> clothes{};
        for (int i = 0; i < 32; ++i)
            clothes[static_cast<std::size_t>(i)] = content::userColour(table, i);
        for (const ClothesPart& part : kClothesParts) {
            ImGui::PushID(100 + part.number);
            const int number = info.clothes[static_cast<std::size_t>(part.number)];
            ImGui::Dummy(ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
            ImGui::SameLine();
            if (ImGui::ColorButton("##now", colourOf(clothes[static_cast<std::size_t>(std::min(number, 31))]),
                                   ImGuiColorEditFlags_NoTooltip,
                                   ImVec2(2 * ImGui::GetFrameHeight(), ImGui::GetFrameHeight())))
                ImGui::OpenPopup("clothes");
            ImGui::SameLine();
            ImGui::Text("%s  (UserColor%d)", part.label, number + 1);
            if (ImGui::BeginPopup("clothes")) {
                if (const std::optional<int> picked = swatchGrid("set", clothes, number, 22 * s)) {
                    character.setClothesColour(part.number, static_cast<std::uint8_t>(*picked));
                    c.dollStale = true;
                    ImGui::CloseCurrentPopup();
                }
                ImGui::TextDisabled(
                    "A .plr names one of these 32; their colours are modifier.bin's\n(a content "
                    "pack's modifier.patch can change them, for every player who has it).");
                ImGui::EndPopup();
            }
            ImGui::PopID();
        }
        ImGui::EndTable();
    }

    ImGui::Separator();
    if (character.changed) {
        ImGui::TextColored(palette.colours[9], "Changed (not saved).");
        ImGui::SameLine();
    }
    if (ImGui::Button("Save as...")) {
        const std::string& saveDir = session.settings().saveDir;
        const std::string location = saveDir.empty() ? std::string() : saveDir + "/" + c.loaded.filename().string();
        session.dialogs.show(kCharacterDialog, FileDialogs::saveFile, session.window(), location, &kCharacterFilter, 1);
    }
    ImGui::SetItemTooltip(
        "Writes a new .plr (never over this one, never into the game's folder). To play it, put it "
        "in\nthe Save folder of a copy of the game.");
    if (character.changed) {
        ImGui::SameLine();
        if (ImGui::Button("Revert"))
            c.loaded.clear();
    }
    return true;
}

void RecordPanel::saveCharacterAs(fs::path target) {
    if (!characters.character)
        return;
    if (target.has_filename() && !target.has_extension())
        target += ".plr";
    saveCopyAs(target, characters.loaded, [this](const fs::path& to) {
        // The character may have gone while the Replace question was up.
        if (!characters.character)
            throw std::runtime_error("no character is shown");
        characters.character->save(to);
    });
}

} // namespace videotools::gui
