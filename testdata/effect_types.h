#pragma once

#include "qor/things/thing_db.h"

namespace qor::testdata {

// The types the front end's effects look up, indexed: sparks of every colour
// ("BlueSpark" ... "WhiteSpark", "Spark"), a type that is no spark
// ("NotASpark"), and booms whose lifetimes come from their animation or their
// "LIFETIME" text ("FireBoom" 15 frames, "LongBoom" 45, "ThirtyBoom" 12,
// "LoopBoom" 30, "FadeBoom" 16, "ZeroBoom" and "WordBoom" 1), one marked to be
// dropped when unseen ("UnseenBoom"), two shields, a "Bear" (image 1, the
// last type);
// a "SummonEffect" circle (4 frames of 2 game frames) and lit "UndeadKiller"
// and "HealOrb" types, and the "DynamicLightning" bolt; "ReflectiveShieldN"
// and "ReflectiveShieldE", and the named animations "ConfusedBirdies" (an
// empty record, then 3 frames) and "SphericalShieldAnim" (2 frames); objects
// with client looks ("Fist", "Meteor", "SmallFireball", "MagicOrb", "Missile",
// "ManaBombCharge", "Arrow", "TestPixie", "PlayerWaypoint", "VortexSource",
// "ToxicCloud", "LevelUp") and the cloud booms "GreenPuff" and "GreenSmoke".
// Animation frames are images 1 on.
qor::things::ThingDb effectThingDb();

} // namespace qor::testdata
