#include "scenes/scenes.h"

void scene_icosahedron_mirror(float) {}
