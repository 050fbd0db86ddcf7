/*
 * Picks the sample moments row by row: fixed fractions of the row first, then the edges of the
 * lasting effects of its two scenes. An edge is found by testing neighbouring floats of demo time
 * against the scene's own time. Every moment passes one filter, so when two coincide the name
 * added first stays.
 */
#include "support/timeline_samples.h"

#include <algorithm>
#include <cmath>

namespace {

// The scene time the scene receives at demo_time t.
double scene_time_at(const RowScene& scene, float t) {
  return static_cast<float>(t - scene.offset);
}

}  // namespace

float first_time_within(const TimelineRow& row, const RowScene& scene, const SceneTimes& times) {
  // With offset 100, times 5 to 8 cover demo times 105 to 108, so a row from 108 to 120 misses
  // them and gives 120.
  if (scene.offset + times.to <= row.lower || scene.offset + times.from >= row.upper)
    return row.upper;
  // From the nearest float to the boundary, step to the first moment inside.
  const double from = std::max<double>(row.lower, scene.offset + times.from);
  float t = static_cast<float>(std::min<double>(from, row.upper));
  // Rounding can put t on either side of the boundary: this loop backs up while the float before
  // also holds, the next advances to one that does or stops at the upper bound.
  while (t > row.lower && times.holds(scene_time_at(scene, std::nextafter(t, row.lower))))
    t = std::nextafter(t, row.lower);
  while (t < row.upper && !times.holds(scene_time_at(scene, t))) t = std::nextafter(t, row.upper);
  return t;
}

std::vector<TimelineSample> timeline_samples() {
  std::vector<TimelineSample> samples;
  const auto rows = timeline_rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const TimelineRow& row = rows[i];
    std::string prefix = std::to_string(i + 1) + "_" + row.name + "_";
    std::replace(prefix.begin(), prefix.end(), '+', '_');
    auto add = [&](const std::string& what, float t, bool before) {
      // The upper bound counts only as a moment before, the lower only as a moment itself. A
      // stretch not found in the row yields the upper bound, so its start is dropped here and its
      // before-start repeats "last".
      if (t < row.lower || t > row.upper || (t == row.upper && !before) ||
          (before && !(t > row.lower)))
        return;
      for (const TimelineSample& s : samples)
        if (s.time == t && s.before == before) return;
      samples.push_back({prefix + what, t, before, int(i)});
    };
    const float span = row.upper - row.lower;
    add("first", row.lower, false);
    add("second", std::nextafter(row.lower, row.upper), false);
    add("quarter", static_cast<float>(row.lower + 0.25 * span), false);
    add("half", static_cast<float>(row.lower + 0.5 * span), false);
    add("three_quarters", static_cast<float>(row.lower + 0.75 * span), false);
    add("last", row.upper, true);
    for (const RowScene* scene : {&row.first, &row.second}) {
      if (scene->lasting == nullptr) continue;
      int n = 0;
      for (const LastingEffect& effect : *scene->lasting) {
        // Counted even when nothing is added, so the number stays the effect's place in the
        // record.
        const std::string what = "stretch" + std::to_string(n++);
        if (std::isfinite(effect.when.from)) {
          const float start = first_time_within(row, *scene, effect.when);
          add(what + "_start", start, false);
          add(what + "_before_start", start, true);
        }
        if (std::isfinite(effect.when.to)) {
          // The end is searched as the start of the time that follows the stretch.
          const SceneTimes after = {effect.when.to, scene_time_end};
          const float end = first_time_within(row, *scene, after);
          add(what + "_end", end, false);
          add(what + "_before_end", end, true);
        }
      }
    }
  }
  return samples;
}
