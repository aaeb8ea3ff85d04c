#include "qorcontent/gamefiles/character_file.h"

#include "qor/core/files.h"
#include "qor/core/format_error.h"

#include <stdexcept>
#include <system_error>

namespace videotools::content {

namespace fs = std::filesystem;
using qor::player::attribSection;
using qor::player::fileInfoSection;

namespace {

void checkWhich(int which, const char* function) {
    if (which < 0 || which > 4)
        throw std::invalid_argument(std::string(function) + ": which must be 0 to 4, not " + std::to_string(which));
}

// The sections to write: the decoded ones rewritten, the rest as read.
qor::player::PlayerFile sectionsToWrite(const CharacterFile& c) {
    qor::player::PlayerFile out = c.file;
    const std::vector<std::uint8_t> info = qor::player::writeFileInfoSection(c.fileInfo);
    std::optional<std::vector<std::uint8_t>> attrib;
    if (c.attrib)
        attrib = qor::player::writeAttribSection(*c.attrib);
    for (qor::player::PlayerFile::Section& s : out.sections) {
        if (s.id == fileInfoSection)
            s.data = info;
        else if (s.id == attribSection && attrib)
            s.data = *attrib;
    }
    return out;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

bool existsNow(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec) && !ec;
}

} // namespace

std::vector<std::uint8_t> CharacterFile::encode() const {
    return sectionsToWrite(*this).encode();
}

void CharacterFile::save(const fs::path& target, const qor::StockKeys& keys) {
    qor::player::writePlayerFile(target, sectionsToWrite(*this), keys);
    fs::path saved = target;
    path.swap(saved);
    changed = false;
}

bool CharacterFile::setName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxCharacterNameUnits)
        return false;
    if (name == fileInfo.name)
        return true;
    fileInfo.name = name;
    if (attrib)
        attrib->name = name;
    changed = true;
    return true;
}

void CharacterFile::setColour(int which, CharacterColour colour) {
    checkWhich(which, "setColour");
    auto& colours = fileInfo.colours;
    if (which == skinColour) {
        // Features drawn in the skin's colour are absent; they stay absent.
        const CharacterColour skin = colours[skinColour];
        for (auto& c : colours)
            if (c == skin)
                c = colour;
    } else {
        colours[static_cast<std::size_t>(which)] = colour;
    }
    if (attrib)
        attrib->colours = colours;
    changed = true;
}

bool CharacterFile::setClothesColour(int which, std::uint8_t number) {
    checkWhich(which, "setClothesColour");
    if (number > kMaxClothesColour)
        return false;
    fileInfo.clothes[static_cast<std::size_t>(which)] = number;
    if (attrib)
        attrib->clothes = fileInfo.clothes;
    changed = true;
    return true;
}

CharacterFile parseCharacterFile(const std::uint8_t* data, std::size_t size) {
    CharacterFile c;
    c.file = qor::player::parsePlayerFile(data, size);
    const qor::player::PlayerFile::Section* info = c.file.find(fileInfoSection);
    if (!info)
        throw qor::FormatError("no File Info section");
    c.fileInfo = qor::player::readFileInfo(info->data.data(), info->data.size());
    if (const qor::player::PlayerFile::Section* attrib = c.file.find(attribSection))
        c.attrib = qor::player::readAttrib(attrib->data.data(), attrib->data.size());
    return c;
}

CharacterFile loadCharacterFile(const fs::path& path, const qor::StockKeys& keys) {
    // Refuses a file above the character-file limit before reading it.
    std::vector<std::uint8_t> bytes = qor::player::readPlayerFileBytes(path);
    if (bytes.size() % 8 != 0)
        throw qor::FormatError("its size isn't a whole number of cipher blocks");
    qor::player::decipherPlayerBytes(bytes, keys);
    CharacterFile c = parseCharacterFile(bytes.data(), bytes.size());
    c.path = path;
    return c;
}

std::string checkCopyTarget(const fs::path& target, const fs::path& readFrom, const fs::path& gameFolder) {
    if (target.empty() || !target.has_filename())
        return "no file name given";
    if (!readFrom.empty() && existsNow(target) && sameFile(target, readFrom))
        return "that's the file it was read from: save a new one";

    // The folder the bytes land in: a target that is a link is judged where
    // the link leads, since that is the file a save replaces.
    std::error_code ec;
    fs::path absolute = fs::absolute(target, ec);
    if (ec)
        absolute = target;
    fs::path landing = fs::weakly_canonical(absolute, ec);
    if (ec || !landing.has_filename())
        landing = absolute;
    fs::path folder = landing.parent_path();

    const bool haveGame = !gameFolder.empty() && existsNow(gameFolder);
    while (!folder.empty()) {
        if (haveGame && sameFile(gameFolder, folder))
            return "that's in the game's folder: save somewhere else (a copy of the game, say)";
        const fs::path exe = qor::resolveIgnoringCaseUnder(folder, "GAME.EXE");
        std::error_code fileEc;
        if (fs::is_regular_file(exe, fileEc) && !fileEc)
            return folder.string() + " holds GAME.EXE (a game install): save somewhere else";
        const fs::path parent = folder.parent_path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return {};
}

} // namespace videotools::content
