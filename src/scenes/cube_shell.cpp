#include "scenes/scenes.h"

void scene_cube_shell(float) {}
