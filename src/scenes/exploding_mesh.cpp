#include "scenes/scenes.h"

void scene_exploding_mesh(float) {}
