// The exposure report's arguments, checked as the renderer checks its own: a value that is not
// finite, outside the timeline, in the wrong order or not a whole number, a missing value, an
// unknown argument, a data folder that is not there or a sheet into a folder that is not there
// is refused before any work, with what is wrong, the usage and status 2. (Before, `--fps 1e9`
// and `--from -1e9` ran without end, `--fps inf` printed empty tables with status 0, and
// `--window nan nan` counted every frame.)
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tools/render/render_run.h"

namespace {

std::string exposure() {
  return run_dir() + "/lumatide_exposure";
}

struct RefusedCase {
  const char* name;
  const char* arguments;
  const char* says;  // part of the message
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return out << c.name;
}

const RefusedCase refused_cases[] = {
    {"fps_1e9", "--fps 1e9", "--fps: '1e9' is not a frame rate above 0 and up to 1000"},
    {"fps_inf", "--fps inf", "--fps: 'inf'"},
    {"fps_1e300", "--fps 1e300", "--fps: '1e300'"},
    {"fps_nan", "--fps nan", "--fps: 'nan'"},
    {"fps_0", "--fps 0", "--fps: '0'"},
    {"fps_over_0", "--fps 60/0", "--fps: '60/0'"},
    {"fps_with_junk", "--fps 60fps", "--fps: '60fps'"},
    {"from_minus_1e9", "--from -1e9", "--from: '-1e9' is outside the timeline"},
    {"from_nan", "--from nan", "--from: 'nan' is not a time"},
    {"to_60", "--to 60", "--to: '60' is outside the timeline"},
    {"to_inf", "--to inf", "--to: 'inf' is not a time"},
    {"range_backwards", "--from 30 --to 20", "the range starts after its end (30 > 20)"},
    {"window_nan", "--window nan nan", "--window: 'nan' is not a time"},
    {"window_1e300", "--window 1 1e300", "--window: '1e300' is outside the timeline"},
    {"window_backwards", "--window 12 11", "--window: the stretch starts after its end (12 > 11)"},
    {"window_without_its_end", "--window 12", "--window: a value is missing"},
    {"every_0", "--every 0", "--every: '0' is not a whole number from 1 to 1000000"},
    {"every_junk", "--every 2x", "--every: '2x'"},
    {"every_huge", "--every 99999999999999999999", "--every:"},
    {"data_missing", "--data /missing", "--data: /missing: No such file or directory"},
    {"sheet_into_a_missing_folder", "--sheet /missing/sheet.jpg",
     "--sheet: /missing: No such file or directory"},
    {"unknown_argument", "--colour red", "unknown argument '--colour'"},
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithWhatIsWrongTheUsageAndStatus2) {
  if (access(exposure().c_str(), X_OK) != 0) GTEST_SKIP() << "no " << exposure();
  const RefusedCase& c = GetParam();
  std::string output;
  // Bounded: before, some of these ran without end.
  EXPECT_EQ(run("timeout -s KILL 60 " + exposure() + " --quiet " + c.arguments + " 2>&1", &output),
            2)
      << output;
  EXPECT_NE(output.find(std::string("lumatide_exposure: ") + c.says), std::string::npos) << output;
  EXPECT_NE(output.find("usage: lumatide_exposure"), std::string::npos) << output;
  EXPECT_EQ(output.find("| row |"), std::string::npos) << "no table: " << output;
}

INSTANTIATE_TEST_SUITE_P(ExposureArguments, Refused, ::testing::ValuesIn(refused_cases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
