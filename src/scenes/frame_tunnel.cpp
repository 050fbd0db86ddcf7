#include "scenes/scenes.h"

void scene_frame_tunnel(float) {}
