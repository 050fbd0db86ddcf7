// texture_sheet DATA OUT makes OUT (with its missing parents) and fills it with its sheets;
// onto a file it fails and says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string data_dir() {
  const char* run = getenv("LUMATIDE_RUN_DIR");
  return std::string(run ? run : ".") + "/data";
}

int run(const std::string& command, std::string* output) {
  // Standard error joins the pipe, since the tests search the output for the failure message.
  // `output` must not be null and is appended to, so text from earlier commands stays in it.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool is_file(const std::string& path) {
  struct stat info;
  // An empty file does not count: a sheet has to have content.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

TEST(TextureSheet, MakesAMissingOutputFolder) {
  if (access((data_dir() + "/text1.jpg").c_str(), R_OK) != 0) GTEST_SKIP() << "no textures";
  std::string output;
  // With the parent gone too, the tool has to create both levels, sheet_out and nested.
  ASSERT_EQ(run("rm -rf sheet_out", &output), 0);
  EXPECT_EQ(run(std::string(TEXTURE_SHEET_EXE) + " " + data_dir() + " sheet_out/nested", &output),
            0)
      << output;
  EXPECT_TRUE(is_file("sheet_out/nested/contact.png")) << output;
  EXPECT_TRUE(is_file("sheet_out/nested/greetings.png")) << output;
}

TEST(TextureSheet, OntoAFileSaysWhy) {
  std::string output;
  // A regular file takes the parent's place, so creating sheet_file/out fails with "Not a
  // directory", and the tool must exit with 1.
  ASSERT_EQ(run("rm -rf sheet_file && touch sheet_file", &output), 0);
  EXPECT_EQ(run(std::string(TEXTURE_SHEET_EXE) + " " + data_dir() + " sheet_file/out", &output), 1);
  EXPECT_NE(output.find("cannot create sheet_file/out: Not a directory"), std::string::npos)
      << output;
}

}  // namespace
