#include "scenes/scenes.h"

void scene_greetings(float) {}
