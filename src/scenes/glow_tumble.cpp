#include "scenes/scenes.h"

void scene_glow_tumble(float) {}
