#pragma once

#include "quorin/object/Startup.h"

// The intersection program's process-wide objects, in the steps of the range the framework
// keeps for programs (quorin/object/Startup.h): all of them are created before the
// framework's, in this order, and destroyed in the reverse order after main() returns.
//
//   1. the scene's three materials (Scene.cpp)
//   2. the three uniform random ranges: -200 to 200, 50 to 200, 0 to 360 (RandomObjects.cpp)

#define INTERSECTION_STARTUP_SCENE_MATERIALS QUORIN_STARTUP_PROGRAM(1)
#define INTERSECTION_STARTUP_RANDOM_RANGES QUORIN_STARTUP_PROGRAM(2)
