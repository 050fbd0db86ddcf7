#include "scenes/scenes.h"

void scene_depth_warp_approach(float) {}
