// Moments of the timeline chosen from its rows and the scenes' records (scenes/lasting.h), for
// the checks that a frame's lasting effects are what the records say: every row's first and
// second moments, a quarter, half and three quarters in, and its last moment; and for every
// stretch a record of one of its scenes names, the moment it starts or ends inside the row and
// the moment just before.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "host/timeline.h"

struct TimelineSample {
  std::string name;  // "<row number>_<row name>_<what>", a test name
  float time;        // demo_time
  bool before;       // the moment just before `time` (at a frame rate: the frame before the
                     // first one at or after `time`)
  int row;           // index in timeline_rows()
};

std::vector<TimelineSample> timeline_samples();

// Its name, for the tests' messages.
inline void PrintTo(const TimelineSample& sample, std::ostream* out) {
  *out << sample.name;
}

// The first demo_time of `row` at which the scene called by `scene` has a scene time in
// `times` (compared as the scenes compare it), or the row's upper bound when there is none.
float first_time_within(const TimelineRow& row, const RowScene& scene, const SceneTimes& times);
