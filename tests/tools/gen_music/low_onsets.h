// A simple onset detector for the low band of a decoded soundtrack (kicks and bass notes).
#pragma once

#include <vector>

#include "analysis.h"

// Times in seconds where the band below about 200 Hz rises sharply (a kick or a low hit): its
// smoothed energy rises by at least `rise_db` within 12 ms to above `floor_db` (dBFS), and the
// rise is the largest within `separation` seconds before and after.
std::vector<double> low_onsets(const Audio& audio, double rise_db, double floor_db,
                               double separation);
