#include "testdata/fight_art.h"

#include "testdata/draw_record_builder.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace qor::testdata {

namespace {

struct Body {
    int width, height, offsetX, offsetY;
    int shoulder; // rows from the top where the arm or the claw starts
    int r, g, b;
    int armR, armG, armB;
};

constexpr std::array<Body, 3> kBodies{{
    {16, 40, -8, -36, 12, 230, 230, 230, 255, 210, 90}, // the player
    {36, 28, -18, -26, 14, 120, 72, 40, 240, 60, 40},   // a beast
    {16, 36, -8, -32, 12, 90, 150, 70, 240, 60, 40},    // the Zombie
}};

// Per body: standing, the strike's three frames in each of the eight
// facings, hurt, falling and dead.
constexpr int kStand = 0, kStrike = 1, kStrikeFrames = 3, kHurt = kStrike + 8 * kStrikeFrames, kFall = kHurt + 1,
              kDead = kFall + 1, kPerBody = kDead + 1;
// How far the arm reaches past the body's middle at each strike frame.
constexpr std::array<int, kStrikeFrames> kReach{6, 13, 20};
constexpr int kPad = 22;

std::uint16_t rgb(int r, int g, int b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

constexpr std::uint16_t kClear = 0x8000;

// The facing slot's direction on the screen: slot s is facing code s (s + 1
// from the fifth on) of the 3 x 3 grid of steps, y growing downwards.
std::pair<float, float> slotDirection(int slot) {
    const int code = slot < 4 ? slot : slot + 1;
    const float dx = static_cast<float>(code % 3 - 1), dy = static_cast<float>(code / 3 - 1);
    const float length = std::sqrt(dx * dx + dy * dy);
    return {dx / length, dy / length};
}

DrawnImage strike(const Body& body, int slot, int frame) {
    // Plain names, not a structured binding: the lambda below captures them.
    const std::pair<float, float> direction = slotDirection(slot);
    const float dx = direction.first, dy = direction.second;
    const float reach =
        static_cast<float>(body.width) / 2 + static_cast<float>(kReach[static_cast<std::size_t>(frame)]);
    const float fromX = static_cast<float>(kPad + body.width / 2), fromY = static_cast<float>(kPad + body.shoulder);
    const std::uint16_t skin = rgb(body.r, body.g, body.b), arm = rgb(body.armR, body.armG, body.armB);
    return drawShapeImage(
        body.width + 2 * kPad, body.height + 2 * kPad,
        [=](int x, int y) {
            const float px = static_cast<float>(x) + 0.5f - fromX, py = static_cast<float>(y) + 0.5f - fromY;
            const float along = px * dx + py * dy, across = std::fabs(px * dy - py * dx);
            if (along >= 0 && along <= reach && across <= 1.6f)
                return arm;
            const bool inBody = x >= kPad && x < kPad + body.width && y >= kPad && y < kPad + body.height;
            return inBody ? skin : kClear;
        },
        body.offsetX - kPad, body.offsetY - kPad);
}

void addBody(std::vector<DrawnImage>& images, const Body& body) {
    const std::uint16_t skin = rgb(body.r, body.g, body.b);
    images.push_back(drawSolidImage(body.width, body.height, skin, body.offsetX, body.offsetY));
    for (int slot = 0; slot < 8; ++slot)
        for (int frame = 0; frame < kStrikeFrames; ++frame)
            images.push_back(strike(body, slot, frame));
    // Hurt: red with a white rim.
    const int w = body.width, h = body.height;
    images.push_back(drawShapeImage(
        w, h,
        [=](int x, int y) {
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            return rim ? rgb(255, 255, 255) : rgb(230, 40, 40);
        },
        body.offsetX, body.offsetY));
    // Falling: half as tall, on the same feet; dead: lying across them, dark.
    images.push_back(drawSolidImage(w, h / 2, rgb(body.r * 3 / 4, body.g * 3 / 4, body.b * 3 / 4), body.offsetX,
                                    body.offsetY + h / 2));
    images.push_back(drawSolidImage(h, w / 2 + 2, rgb(body.r / 2, body.g / 2, body.b / 2), -h / 2, -(w / 2 + 2)));
}

std::int32_t bodyFirst(std::int32_t firstImage, FighterBody body) {
    return firstImage + static_cast<std::int32_t>(body) * kPerBody;
}

qor::things::FacingFrames sameInEveryFacing(std::vector<std::int32_t> images) {
    qor::things::FacingFrames frames;
    for (auto& facing : frames)
        for (const std::int32_t image : images)
            facing.push_back(imageNumber(image));
    return frames;
}

qor::things::FacingFrames strikeFrames(std::int32_t first) {
    qor::things::FacingFrames frames;
    for (int slot = 0; slot < 8; ++slot)
        for (int frame = 0; frame < kStrikeFrames; ++frame)
            frames[static_cast<std::size_t>(slot)].push_back(
                imageNumber(first + kStrike + kStrikeFrames * slot + frame));
    return frames;
}

// The strike's frames in each facing in the order given (0 the arm drawn
// in, 2 reaching out).
qor::things::FacingFrames strikeSequence(std::int32_t first, std::initializer_list<int> order) {
    qor::things::FacingFrames frames;
    for (int slot = 0; slot < 8; ++slot)
        for (const int frame : order)
            frames[static_cast<std::size_t>(slot)].push_back(
                imageNumber(first + kStrike + kStrikeFrames * slot + frame));
    return frames;
}

qor::things::PlayerState playerState(const char* kind, std::uint8_t delay, qor::things::FacingFrames frames) {
    qor::things::PlayerState s;
    s.frameCount = static_cast<std::uint8_t>(frames[0].size());
    s.frameDelay = delay;
    s.kindName = kind;
    s.kind = qor::things::animationKindFromName(kind);
    s.naked = std::move(frames);
    return s;
}

qor::things::MonsterState monsterState(const char* kind, std::uint8_t delay, qor::things::FacingFrames frames) {
    qor::things::MonsterState s;
    s.storedName = "NULL";
    s.sound = "NULL";
    s.animation.frameDelay = delay;
    s.animation.kindName = kind;
    s.animation.kind = qor::things::animationKindFromName(kind);
    s.animation.facings = std::move(frames);
    return s;
}

} // namespace

void addFightImages(std::vector<DrawnImage>& images) {
    for (const Body& body : kBodies)
        addBody(images, body);
}

std::int32_t fightImageCount() {
    return static_cast<std::int32_t>(kBodies.size()) * kPerBody;
}

qor::things::DrawRecord playerFightDraw(std::int32_t firstImage) {
    const std::int32_t first = bodyFirst(firstImage, FighterBody::Player);
    qor::things::DrawData data;
    data.playerStates.resize(qor::things::playerStateCount);
    auto put = [&](std::size_t state, qor::things::PlayerState s) { data.playerStates[state] = std::move(s); };
    put(0, playerState("Loop", 3, sameInEveryFacing({first + kStand})));                  // IDLE
    put(1, playerState("OneShot", 3, sameInEveryFacing({first + kFall, first + kDead}))); // DIE
    put(2, playerState("OneShot", 3, sameInEveryFacing({first + kDead})));                // DEAD
    // Every strike of a fist or a weapon, a staff's blast and a bow's draw:
    // three frames of three game frames each, so that a weapon lands its blow
    // on the second.
    for (const std::size_t state : {23u, 24u, 25u, 26u, 27u, 28u, 29u, 31u, 32u, 33u, 34u, 35u, 37u, 39u, 44u})
        put(state, playerState("OneShot", 2, strikeFrames(first)));
    put(52, playerState("OneShot", 1, sameInEveryFacing({first + kHurt, first + kHurt}))); // RECOIL
    // A warrior's abilities, which run as long as their animations do: the
    // charge, arm out, for two seconds (ten frames of six game frames); the
    // cry, a second; the harpoon's throw and pull, two thirds of a second.
    put(45, playerState("Loop", 5, strikeSequence(first, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}))); // BERSERKER_CHARGE
    put(46, playerState("OneShot", 4, strikeSequence(first, {0, 1, 2, 2, 1, 0})));          // WARCRY
    put(54, playerState("OneShot", 2, strikeSequence(first, {0, 1, 2, 2, 2, 2, 1, 0})));    // HARPOONTHROW
    return encodeDrawRecord("PlayerDraw", data);
}

qor::things::DrawRecord creatureFightDraw(std::int32_t firstImage, FighterBody body) {
    const std::int32_t first = bodyFirst(firstImage, body);
    qor::things::DrawData data;
    data.monsterStates[1] = monsterState("OneShot", 1, strikeFrames(first));                                // ATTACK
    data.monsterStates[8] = monsterState("Loop", 3, sameInEveryFacing({first + kStand}));                   // IDLE
    data.monsterStates[9] = monsterState("OneShot", 3, sameInEveryFacing({first + kFall, first + kDead}));  // DIE
    data.monsterStates[10] = monsterState("OneShot", 3, sameInEveryFacing({first + kDead}));                // DEAD
    data.monsterStates[11] = monsterState("OneShot", 1, sameInEveryFacing({first + kHurt, first + kHurt})); // HURT
    data.monsterStates[12] = monsterState("Loop", 3, sameInEveryFacing({first + kStand}));                  // MOVE
    return encodeDrawRecord("MonsterDraw", data);
}

qor::things::DrawRecord pictureCreatureDraw(std::int32_t standing, std::int32_t fallen) {
    qor::things::DrawData data;
    for (const std::size_t state : {1u, 8u, 11u, 12u}) // ATTACK, IDLE, HURT, MOVE
        data.monsterStates[state] = monsterState("Loop", 3, sameInEveryFacing({standing}));
    data.monsterStates[9] = monsterState("OneShot", 3, sameInEveryFacing({fallen}));  // DIE
    data.monsterStates[10] = monsterState("OneShot", 3, sameInEveryFacing({fallen})); // DEAD
    return encodeDrawRecord("MonsterDraw", data);
}

} // namespace qor::testdata
