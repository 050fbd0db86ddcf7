#include "scenes/scenes.h"

void scene_wobble_backdrop(float) {}
