#pragma once

// The sections that say who a character is and how it stands: FileInfo (the
// header the save lists read), Attrib, Status, Pad and Music. Every section
// starts with a u16 version that decides which fields follow; a field the
// version lacks keeps the record's default.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::player {

// The date of a save, as eight u16 fields.
struct SaveTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    bool operator==(const SaveTime&) const = default;
};

// Later by year, month, day, hour, minute, second and milliseconds; the day
// of the week is not compared.
bool isLater(const SaveTime& a, const SaveTime& b);

// Red, green, blue of hair, skin, mustache, goatee and beard.
using Colours = std::array<std::array<std::uint8_t, 3>, 5>;
// Colour numbers 0 to 31 of pants, shirt, shirt trim, shoes and shoe trim.
using Clothes = std::array<std::uint8_t, 5>;

// Bits of characterKind.
enum CharacterKind : std::uint32_t {
    soloCharacter = 1,
    multiplayerCharacter = 2,
    questCharacter = 4,
    markedSave = 8,
};

// Section 1.
struct FileInfo {
    std::uint16_t version = 12;
    std::uint32_t characterKind = multiplayerCharacter;
    std::string savePath;
    std::string extraText;
    SaveTime saveTime;
    Colours colours{};
    Clothes clothes{};
    std::u16string name;
    std::uint8_t characterClass = 0;
    std::uint8_t sex = 0; // 0 man, any other value woman
    std::uint8_t level = 1;
    std::string mapName;      // versions above 10
    std::uint8_t chapter = 0; // versions above 11

    bool operator==(const FileInfo&) const = default;
};

// Section 2.
struct Attrib {
    std::uint16_t version = 5;
    std::uint32_t characterKind = soloCharacter; // versions above 4
    std::u16string name;
    std::array<std::uint32_t, 4> attributes{};
    std::uint8_t characterClass = 0;
    std::uint8_t extraByte1 = 0;
    Colours colours{};
    Clothes clothes{}; // versions above 1
    std::uint8_t extraByte2 = 0;
    std::uint32_t extraLives = 0;                  // versions above 2
    std::array<std::uint32_t, 9> version3Values{}; // version 3 only
    std::uint32_t extraValue = 0;                  // versions above 3

    bool operator==(const Attrib&) const = default;
};

// The body of a Status section. Defined outside Status so that its default
// member initialisers are complete where optional<> needs them.
struct StatusBody {
    std::uint16_t maxHealth = 0;
    std::uint16_t maxMana = 0;
    std::uint16_t health = 0;
    std::uint16_t mana = 0;
    std::uint8_t poison = 0;
    std::uint8_t statusByte = 0;
    std::uint16_t statusWord = 0;
    float experience = 0;
    std::uint16_t lateWord = 0; // versions above 1

    bool operator==(const StatusBody&) const = default;
};

// Section 3.
struct Status {
    using Body = StatusBody;

    std::uint16_t version = 2;
    std::optional<Body> body;

    bool operator==(const Status&) const = default;
};

// Section 11: a version, then zero bytes.
struct Pad {
    std::uint16_t version = 1;
    std::uint64_t zeroBytes = 6;

    bool operator==(const Pad&) const = default;
};

// A stacked track of the front end's music player.
struct MusicEntry {
    std::array<std::int32_t, 4> values{};

    bool operator==(const MusicEntry&) const = default;
};

struct MusicBody {
    std::array<std::int32_t, 4> current{};
    std::vector<MusicEntry> entries;

    bool operator==(const MusicBody&) const = default;
};

// Section 12: the front end's music player, its current track and the stack
// of tracks it returns to.
struct Music {
    using Entry = MusicEntry;
    using Body = MusicBody;

    std::uint16_t version = 11;
    // Versions of 10 and below always carry one (written as zeros when
    // absent, so that what is written reads back).
    std::optional<Body> body;

    bool operator==(const Music&) const = default;
};

FileInfo readFileInfo(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeFileInfoSection(const FileInfo& info);

Attrib readAttrib(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeAttribSection(const Attrib& attrib);

Status readStatus(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeStatusSection(const Status& status);

Pad readPad(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writePadSection(const Pad& pad);

Music readMusic(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> writeMusicSection(const Music& music);

} // namespace qor::player
