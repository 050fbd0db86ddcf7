#include "scenes/scenes.h"

void scene_frame_corridor(float) {}
