#pragma once

// The spell whose sounds an enchantment uses: `enchantmentSpell`, kept with
// the enchantment names so that the map-script name lists share it.

#include "qor/map/xfer_enchantments.h"
