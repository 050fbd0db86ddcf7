/*
 * Builds the mesh display lists once for the suite, then checks them from outside: the random
 * directions, the rand() values they use up, the list numbers that exist, the data found by number
 * and the pixels drawn. A drawing test calls begin_flat_view(), which pushes the GL state and
 * fixes the scale, then runs a list, pops the state and reads the frame back. The frame is
 * compared with the box worked out from the stored positions, or with a second frame.
 */
#include "assets/meshes.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/frame_fixture.h"
#include "toolkit/gl_state.h"

namespace {

// One build serves the whole suite, so a test that changes GL lists or state has to undo it for
// the tests that follow.
class Meshes : public testing::Test {
 protected:
  // The order matters: seed, build, then take one more rand() value before anything else can draw
  // from the sequence. That value marks where build_meshes() stopped.
  static void SetUpTestSuite() {
    // Returning here leaves built false, and SetUp() then skips each test instead of letting it
    // run without a context.
    if (!open_bare_context()) return;
    // rand() starts its default sequence again, as in a freshly started program.
    srand(1);
    build_meshes();
    next_rand_after_build = rand();
    built = true;
  }
  void SetUp() override {
    if (!built) GTEST_SKIP() << "no OpenGL context";
  }
  static inline bool built = false;
  static inline int next_rand_after_build = 0;
};

TEST_F(Meshes, RandomDirsAreUnitVectorsInANarrowConeAroundMinusOneOneOne) {
  // Each component of the unit vector along (-1, -1, -1), about -0.577. Multiplying the sum of d's
  // components by it gives the dot product with that axis.
  const double diagonal = -1.0 / std::sqrt(3.0);
  for (int i = 0; i < 1000; ++i) {
    const vec4& d = random_dirs[i];
    SCOPED_TRACE(testing::Message() << "record " << i);
    EXPECT_NEAR(std::sqrt(vec_dot(&d, &d)), 1.0, 1e-6);
    EXPECT_EQ(d.w, 0.0f);
    EXPECT_LT(d.x, 0.0f);
    EXPECT_LT(d.y, 0.0f);
    EXPECT_LT(d.z, 0.0f);
    const double cosine = (d.x + d.y + d.z) * diagonal;
    // Float rounding can lift the cosine just above 1, where acos() returns NaN and the comparison
    // fails; min() prevents that.
    EXPECT_LE(std::acos(std::min(1.0, cosine)) * 180 / M_PI, 6.3);
  }
}

TEST_F(Meshes, RandomDirsTakeTheFirst3000RandValuesInOrder) {
  EXPECT_NEAR(random_dirs[0].x, -0.55441, 1e-5);
  EXPECT_NEAR(random_dirs[0].y, -0.61382, 1e-5);
  EXPECT_NEAR(random_dirs[0].z, -0.56201, 1e-5);
  EXPECT_NEAR(random_dirs[1].x, -0.55442, 1e-5);
  EXPECT_NEAR(random_dirs[1].y, -0.53948, 1e-5);
  EXPECT_NEAR(random_dirs[1].z, -0.63371, 1e-5);
  // Replays the sequence from the same seed: 1000 records of three components take 3000 values, so
  // the next one must equal the value saved after the build.
  srand(1);
  for (int i = 0; i < 3000; ++i) rand();
  EXPECT_EQ(next_rand_after_build, rand()) << "build_meshes must take exactly 3000 values";
}

TEST_F(Meshes, ExactlyTheTwelveMeshListsExist) {
  for (GLuint n = 0; n < 256; ++n) {
    const bool expected =
        std::find(std::begin(mesh_lists), std::end(mesh_lists), int(n)) != std::end(mesh_lists);
    EXPECT_EQ(bool(glIsList(n)), expected) << "list " << n;
  }
  // Both start as GL_TRUE, so a query that writes nothing fails the test instead of passing it.
  GLboolean vertex_array = GL_TRUE, normal_array = GL_TRUE;
  glGetBooleanv(GL_VERTEX_ARRAY, &vertex_array);
  glGetBooleanv(GL_NORMAL_ARRAY, &normal_array);
  EXPECT_FALSE(vertex_array) << "client arrays are restored after compiling";
  EXPECT_FALSE(normal_array);
}

TEST_F(Meshes, MeshDataFindsEachMeshByItsList) {
  for (int list : mesh_lists) {
    const MeshData& mesh = mesh_data(list);
    EXPECT_EQ(mesh.list, list);
    EXPECT_EQ(mesh.index_count % 3, 0) << list;
    EXPECT_NE(mesh.positions, nullptr);
  }
}

// Not a list number of any mesh: a debug build stops; the program gets a mesh with nothing in it.
TEST(MeshDataDeathTest, UnknownListIsLoudInDebugAndEmptyOtherwise) {
  // Numbers no mesh is compiled into: below the first, between the lists and past the last.
  std::vector<int> unknown = {0, -1, mesh_lists.back() + 1};
  // Collects the gaps between the lists. This counts on the highest number standing last in
  // mesh_lists.
  for (int n = 1; n < mesh_lists.back(); ++n)
    if (std::find(mesh_lists.begin(), mesh_lists.end(), n) == mesh_lists.end())
      unknown.push_back(n);
#ifdef NDEBUG
  for (int list : unknown) {
    const MeshData& mesh = mesh_data(list);
    EXPECT_EQ(mesh.vertex_count, 0) << list;
    EXPECT_EQ(mesh.index_count, 0) << list;
    EXPECT_NE(mesh.positions, nullptr) << list;
  }
#else
  // The first three entries are 0, -1 and the number past the end, so index 3 is the first gap
  // between the lists.
  EXPECT_DEATH(mesh_data(unknown[3]), "no mesh is compiled into this list number");
#endif
}

// An orthographic view of 80 pixels per drawn unit, centred on the origin, flat colour.
void begin_flat_view() {
  // The caller must match this with glPopAttrib(). Matrices are not on the attribute stack and
  // keep their values after the pop, which is why each view loads the identity afresh.
  glPushAttrib(all_attrib_bits);
  glViewport(0, 0, 640, 480);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // 8 units across 640 pixels and 6 across 480 both give 80 pixels per unit, so shapes are not
  // stretched.
  glOrtho(-4, 4, -3, 3, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // With depth testing on and the default GL_LESS, a second draw at equal depth would be dropped
  // and the doubling test would fail.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Pixel bounds with both ends included. The inverted start lets the first lit pixel set all four
// sides; a frame with nothing lit keeps x1 at -1.
struct Box {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};

Box lit_box(const Frame& frame) {
  Box box;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      const unsigned char* p = frame.pixel(x, y);
      if (p[0] + p[1] + p[2] == 0) continue;
      box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
    }
  return box;
}

// Where the stored positions land on screen at the list's 0.02 scale.
Box expected_box(const float* positions, int vertex_count) {
  // Z is ignored because the view is orthographic and looks along that axis.
  float min_x = 1e30f, max_x = -1e30f, min_y = 1e30f, max_y = -1e30f;
  for (int v = 0; v < vertex_count; ++v) {
    min_x = std::min(min_x, positions[3 * v]), max_x = std::max(max_x, positions[3 * v]);
    min_y = std::min(min_y, positions[3 * v + 1]), max_y = std::max(max_y, positions[3 * v + 1]);
  }
  // The origin is the distance from the left or bottom edge to the centre. A model x of 100 gives
  // (100 * 0.02 + 4) * 80 = 480.
  auto px = [](float model, float origin) {
    return int(std::lround((model * 0.02 + origin) * 80));
  };
  // Box includes its last pixel, so an edge at 480 ends at pixel 479. Y is not flipped, as frame
  // rows count from the bottom.
  return {px(min_x, 4), px(min_y, 3), px(max_x, 4) - 1, px(max_y, 3) - 1};
}

void expect_box_near(const Box& got, const Box& want, const std::string& what) {
  EXPECT_NEAR(got.x0, want.x0, 2) << what;
  EXPECT_NEAR(got.y0, want.y0, 2) << what;
  EXPECT_NEAR(got.x1, want.x1, 2) << what;
  EXPECT_NEAR(got.y1, want.y1, 2) << what;
}

TEST_F(Meshes, EachListDrawsItsMeshAtOneFiftiethInTheCurrentColour) {
  for (int list : mesh_lists) {
    const MeshData& mesh = mesh_data(list);
    begin_flat_view();
    glColor3ub(0, 255, 0);
    glCallList(GLuint(list));
    glPopAttrib();
    const Frame frame = read_frame();
    if (list == 6) save_frame(frame, "assets_list_6_flat");
    const std::string what = "list " + std::to_string(list);
    expect_box_near(lit_box(frame), expected_box(mesh.positions, mesh.vertex_count), what);
    int off_colour = 0;
    // An exact match is possible because lighting and texturing are off, so the green set before
    // the call reaches the frame unchanged. Background pixels have no green and are passed over.
    for (size_t k = 0; k < frame.rgb.size(); k += 3)
      if (frame.rgb[k + 1] != 0 &&
          (frame.rgb[k] != 0 || frame.rgb[k + 1] != 255 || frame.rgb[k + 2] != 0))
        ++off_colour;
    EXPECT_EQ(off_colour, 0) << what << ": the list must not set a colour";
  }
}

TEST_F(Meshes, ListCalledTwiceDrawsTheSameGeometryAtTheSamePlace) {
  for (int list : mesh_lists) {
    // Additive layers of 40: every covered pixel doubles when both calls land in one place.
    begin_flat_view();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3ub(0, 40, 0);
    glTranslatef(0.3f, -0.2f, 0);
    glCallList(GLuint(list));
    glPopAttrib();
    const Frame once = read_frame();
    begin_flat_view();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3ub(0, 40, 0);
    glTranslatef(0.3f, -0.2f, 0);
    glCallList(GLuint(list));
    // If the list left its 0.02 scale on the matrix, this second call would draw a tiny copy and
    // the pixels would not double.
    glCallList(GLuint(list));
    glPopAttrib();
    const Frame twice = read_frame();
    int mismatches = 0;
    // Starts at 1 to compare green only. Where a mesh covers a pixel four times, one call gives
    // 160 and two would give 320, which the frame clamps to 255; hence the min().
    for (size_t k = 1; k < once.rgb.size(); k += 3)
      if (std::abs(twice.rgb[k] - std::min(255, 2 * once.rgb[k])) > 1) ++mismatches;
    EXPECT_EQ(mismatches, 0) << "list " << list;
  }
}

TEST_F(Meshes, CompiledListKeepsItsOwnCopyOfTheArrays) {
  // One triangle, 100 model units a side, so 2 drawn units after the list's scale.
  std::vector<float> positions = {0, 0, 0, 0, 100, 0, 100, 0, 0};
  std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
  std::vector<std::uint32_t> indices = {0, 1, 2};
  constexpr int list = 200;
  compile_mesh(list, positions.data(), normals.data(), indices.data(), 3);
  // Has to be worked out before the arrays are overwritten below. A list that still read them when
  // called would draw a triangle shrunk to a point.
  const Box want = expected_box(positions.data(), 3);
  std::fill(positions.begin(), positions.end(), 0.0f);
  indices = {0, 0, 0};

  begin_flat_view();
  glColor3ub(255, 255, 255);
  glCallList(list);
  glPopAttrib();
  const Frame frame = read_frame();
  // Frees the number again, since the test that scans lists 0 to 255 would report it as unexpected
  // if it ran later.
  glDeleteLists(list, 1);
  expect_box_near(lit_box(frame), want, "triangle");
  // The lower-left half of the box is covered: about 80 * 80 * 2 pixels.
  const Rgb mean = frame.mean(320, 240, 480, 400);
  // The box runs from (320, 240) to (480, 400). Half white and half black averages 127.5.
  EXPECT_NEAR(mean.r, 255 / 2.0, 10);
}

}  // namespace
