#include "scenes/scenes.h"

void scene_tube(float) {}
