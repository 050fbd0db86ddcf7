#include "scenes/scenes.h"

void scene_zoom_glow(float) {}
