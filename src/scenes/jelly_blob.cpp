#include "scenes/scenes.h"

void scene_jelly_blob(float) {}
