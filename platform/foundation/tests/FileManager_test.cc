#include "foundation/FileManager.h"

#include <gtest/gtest.h>

#include "foundation/MainBundle.h"

namespace {

TEST(FileManagerTest, StandardizePath) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"/a/./b/../c", "/a/c"},
      {"/a//b/", "/a/b"},
      {"/..", "/"},
      {"a/../..", ".."},
      {"./x", "x"},
      {".", "."},
      {"/", "/"},
      {"../a/b/..", "../a"},
      {"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, foundation::standardizePath(c.in));
  }
}

TEST(FileManagerTest, ExpandTilde) {
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ("/home/u", foundation::expandTilde("~"));
  EXPECT_EQ("/home/u/x", foundation::expandTilde("~/x"));
  EXPECT_EQ("~other/x", foundation::expandTilde("~other/x"));
  EXPECT_EQ("a/~", foundation::expandTilde("a/~"));
}

TEST(MainBundleTest, BundleFromExecutablePath) {
  const struct {
    const char* executable;
    const char* bundle;
  } kCases[] = {
      {"/x/Tessaline.app/Contents/MacOS/bootstrap", "/x/Tessaline.app"},
      {"/x/Contents/MacOS/bootstrap", "/x/Contents/MacOS"},
      {"/usr/bin/tool", "/usr/bin"},
      {"/tool", "/"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(c.bundle, foundation::bundlePathForExecutable(c.executable));
  }
}

}  // namespace
