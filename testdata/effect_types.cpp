#include "testdata/effect_types.h"

#include "testdata/draw_record_builder.h"
#include "testdata/thing_db_builder.h"

namespace qor::testdata {

namespace {

qor::things::DrawRecord oneAnimation(const std::string& kind, std::uint8_t delay, std::uint32_t frames) {
    qor::things::DrawData data;
    data.animations = {animationOf(kind, delay, frames, 1)};
    return encodeDrawRecord("AnimateDraw", data);
}

qor::things::DrawRecord noBytes(const std::string& drawName) {
    return encodeDrawRecord(drawName, {});
}

qor::things::DrawRecord staticImage() {
    qor::things::DrawData data;
    data.images = {qor::testdata::imageNumber(1)};
    return encodeDrawRecord("StaticDraw", data);
}

} // namespace

qor::things::ThingDb effectThingDb() {
    qor::testdata::ThingDbBuilder b;
    for (const char* colour : {"Blue", "Yellow", "Cyan", "Violet", "Green", "White"})
        b.addType(std::string(colour) + "Spark").draw = noBytes(std::string(colour) + "SparkDraw");
    b.addType("Spark").draw = noBytes("RedSparkDraw");
    b.addType("NotASpark").draw = staticImage();
    // Booms: one-shot of 5 frames of 3 game frames; 45 frames whatever the text
    // says; exactly 30 frames, so the text decides; loops and fades.
    b.addType("FireBoom").draw = oneAnimation("OneShot", 2, 5);
    b.addType("MediumFireBoom").draw = oneAnimation("OneShot", 2, 5);
    b.addType("LongBoom", {"LIFETIME = 7"}).draw = oneAnimation("OneShot", 2, 15);
    b.addType("ThirtyBoom", {"lifetime = 12 frames"}).draw = oneAnimation("OneShotRemove", 5, 5);
    b.addType("LoopBoom").draw = oneAnimation("Loop", 0, 4);
    b.addType("FadeBoom").draw = oneAnimation("LoopAndFade", 1, 4);
    b.addType("ZeroBoom", {"LIFETIME = 0"}).draw = staticImage();
    b.addType("WordBoom", {"LIFETIME = soon"}).draw = staticImage();
    b.addType("UnseenBoom", {"FLAGS = SIGHT_DESTROY"}).draw = oneAnimation("OneShot", 9, 9);
    b.addType("SphericalShieldS").draw = oneAnimation("Loop", 0, 4);
    b.addType("SphericalShieldN").draw = oneAnimation("Loop", 0, 4);
    // Spell looks: a summoning circle of 4 frames of 2 game frames, the
    // turn-undead orb and a bolt that cast light, and an orb of art.
    b.addType("SummonEffect", {"LIGHTINTENSITY = 30", "LIGHTCOLOR = 10 20 30"}).draw = oneAnimation("Loop", 1, 4);
    b.addType("UndeadKiller", {"LIGHTINTENSITY = 20", "Z = 6"}).draw = staticImage();
    b.addType("DynamicLightning").draw = staticImage();
    b.addType("HealOrb", {"LIGHTINTENSITY = 15", "LIGHTCOLOR = 255 255 0"}).draw = staticImage();
    // Enchantment marks: the reflective shields facing north and east, the
    // birdies and the spherical shield's loop (a first empty record of each name).
    b.addType("ReflectiveShieldN").draw = staticImage();
    b.addType("ReflectiveShieldE").draw = staticImage();
    b.addNamedAnimation("ConfusedBirdies", animationOf("Loop", 0, 0, 1));
    b.addNamedAnimation("ConfusedBirdies", animationOf("Loop", 0, 3, 1));
    b.addNamedAnimation("SphericalShieldAnim", animationOf("Loop", 0, 2, 1));
    // Objects with a client look of their own: falling, flying and trailing
    // things, and types that carry a rain, a vortex or a cloud.
    for (const auto& [name, update] : {std::pair{"Fist", "FistUpdateDraw"},
                                       {"Meteor", "MeteorUpdateDraw"},
                                       {"SmallFireball", "FireballUpdateDraw"},
                                       {"MagicOrb", "MagicUpdateDraw"},
                                       {"ManaBombCharge", "ManaBombChargeClientUpdate"},
                                       {"VortexSource", "VortexSourceClientUpdate"},
                                       {"ToxicCloud", "CloudUpdateDraw"}})
        b.addType(name, {std::string("CLIENTUPDATE = ") + update}).draw = staticImage();
    b.addType("Missile", {"CLIENTUPDATE = MagicMissileUpdateDraw"}).draw = noBytes("MagicMissileDraw");
    qor::things::DrawData arrow;
    arrow.images = {qor::testdata::imageNumber(1)};
    b.addType("Arrow").draw = encodeDrawRecord("ArrowDraw", arrow);
    b.addType("TestPixie", {"Z = 4"}).draw = noBytes("PixieDraw");
    b.addType("LevelUp").draw = noBytes("LevelUpDraw");
    b.addType("PlayerWaypoint").draw = noBytes("PlayerWaypointDraw");
    b.addType("GreenPuff").draw = oneAnimation("Loop", 0, 4);
    b.addType("GreenSmoke").draw = oneAnimation("Loop", 0, 4);
    // Last, as tests that take the bear away expect.
    b.addType("Bear", {"CLASS = MONSTER"}).draw = staticImage();
    b.db.buildIndex();
    return b.db;
}

} // namespace qor::testdata
