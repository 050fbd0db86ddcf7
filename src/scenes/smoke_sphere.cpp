#include "scenes/scenes.h"

void scene_smoke_sphere(float) {}
