#include "scenes/scenes.h"

void scene_cube_swarm(float) {}
