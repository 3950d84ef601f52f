/*
 * Checks which content type and target Workspace passes on for each kind of request, and how it
 * reports failure. Each test creates a ScopedWorkspaceRecorder before it calls the shared
 * Workspace, then compares the recorded requests with the expected ones. Results come back as a
 * bool, with the reason for a failure in errno.
 */
#include "foundation/Workspace.h"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/test/WorkspaceRecorder.h"

namespace {

using foundation::Workspace;
using foundation::test::ScopedWorkspaceRecorder;
using foundation::test::WorkspaceRequest;

TEST(WorkspaceTest, FoldersAndTextFilesGoToTheirContentTypesHandler) {
  ScopedWorkspaceRecorder recorder;
  Workspace& workspace = Workspace::sharedWorkspace();
  EXPECT_TRUE(workspace.openFolder("/srv/games"));
  // The name and the contents of a file never choose its program.
  EXPECT_TRUE(workspace.openTextFile("/srv/games/run.sh"));
  EXPECT_TRUE(workspace.openTextFile("/srv/games/page.html"));
  const std::vector<WorkspaceRequest> expected = {
      {"inode/directory", "/srv/games"},
      {"text/plain", "/srv/games/run.sh"},
      {"text/plain", "/srv/games/page.html"},
  };
  EXPECT_EQ(expected, recorder.requests());
}

TEST(WorkspaceTest, AFailedStartReturnsFalseWithItsErrno) {
  ScopedWorkspaceRecorder recorder;
  // Sets the outcome of the next start, so the test can tell that the errno reaches the caller
  // unchanged.
  recorder.setResult(false, EACCES);
  errno = 0;
  EXPECT_FALSE(Workspace::sharedWorkspace().openFolder("/srv"));
  EXPECT_EQ(EACCES, errno);
  // The failed request is recorded too: it was attempted once and not repeated.
  EXPECT_EQ(1u, recorder.requests().size());
}

TEST(WorkspaceTest, OnlyWebAddressesAreOpened) {
  ScopedWorkspaceRecorder recorder;
  const struct {
    const char* url;
    bool opened;
  } kCases[] = {
      {"https://example.org/news", true},
      {"http://127.0.0.1:8080/", true},
      {"HTTPS://example.org/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/", false},
      {"smb://host/share", false},
      {"/usr/bin/xterm", false},
      {"", false},
  };
  std::vector<WorkspaceRequest> expected;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    errno = 0;
    EXPECT_EQ(c.opened, Workspace::sharedWorkspace().openURL(c.url));
    if (c.opened)
      expected.push_back({"url", c.url});
    else
      EXPECT_EQ(EOPNOTSUPP, errno);
  }
  EXPECT_EQ(expected, recorder.requests());
}

}  // namespace
