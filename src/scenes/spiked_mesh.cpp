#include "scenes/scenes.h"

void scene_spiked_mesh(float) {}
