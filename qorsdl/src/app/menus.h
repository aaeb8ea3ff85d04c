#pragma once

// The front menus as the application and its launchers see them.

#include "qorsdl/src/menus/menus.h"
