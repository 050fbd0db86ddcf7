#include "scenes/scenes.h"

void scene_fog_lattice(float) {}
