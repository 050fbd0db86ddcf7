#include "scenes/scenes.h"

void scene_wave_glow(float) {}
