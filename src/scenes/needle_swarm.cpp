#include "scenes/scenes.h"

void scene_needle_swarm(float) {}
