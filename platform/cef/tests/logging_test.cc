/*
 * Checks which log statements are written, when their arguments are evaluated, what text the
 * macros add and which of them end the process. Tests of written text read it back through a
 * ScopedLogCapture, while EXPECT_DEATH runs the fatal statements in a child process.
 * `g_evaluations` outlives a test, so it's set to zero before use.
 */
#include "include/base/cef_logging.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "include/test/cef_test_log.h"

namespace {

int g_evaluations = 0;
int Counted() {
  ++g_evaluations;
  return 1;
}

TEST(LoggingTest, ArgumentsAreEvaluatedOnlyWhenTheLevelPasses) {
  cef_test::ScopedLogCapture capture;
  {
    cef_test::ScopedMinLogLevel level(cef::logging::LOG_ERROR);
    g_evaluations = 0;
    LOG(INFO) << Counted();
    LOG(WARNING) << Counted();
    EXPECT_EQ(0, g_evaluations);
    EXPECT_FALSE(LOG_IS_ON(WARNING));
    EXPECT_TRUE(LOG_IS_ON(ERROR));
    LOG(ERROR) << "shown " << Counted();
    EXPECT_EQ(1, g_evaluations);
  }
  EXPECT_EQ(std::vector<std::string>{"shown 1"}, capture.messages());
  // The scoped level has ended with its block, so the earlier minimum is back.
  EXPECT_EQ(cef::logging::LOG_INFO, cef_get_min_log_level());
}

TEST(LoggingTest, PlogAppendsTheErrnoText) {
  cef_test::ScopedLogCapture capture;
  // Set right before PLOG, since a library call in between could change errno.
  errno = ENOENT;
  PLOG(ERROR) << "Couldn't open x";
  ASSERT_EQ(1u, capture.lines().size());
  EXPECT_EQ(std::string("Couldn't open x: ") + std::strerror(ENOENT),
            capture.messages()[0]);
  EXPECT_EQ(cef::logging::LOG_ERROR, capture.lines()[0].severity);
}

TEST(LoggingTest, NotImplementedNamesTheFunction) {
  cef_test::ScopedLogCapture capture;
  NOTIMPLEMENTED() << "Unknown callback type: " << 7;
  ASSERT_EQ(1u, capture.messages().size());
  EXPECT_NE(std::string::npos,
            capture.messages()[0].find("Not implemented reached in "));
  EXPECT_NE(std::string::npos, capture.messages()[0].find("TestBody"));
  EXPECT_NE(std::string::npos,
            capture.messages()[0].find("Unknown callback type: 7"));
}

TEST(LoggingDeathTest, FatalAndFailedChecksAbortAfterWriting) {
  EXPECT_DEATH(LOG(FATAL) << "stop here", "stop here");
  // The expected text is a regular expression, hence the escaped plus.
  EXPECT_DEATH(CHECK(1 + 1 == 3) << "math", "Check failed: 1 \\+ 1 == 3. math");
  CHECK(true) << "never formatted";
}

TEST(LoggingTest, DcheckFollowsTheBuild) {
  int evaluated = 0;
  auto cond = [&] {
    ++evaluated;
    return true;
  };
  DCHECK(cond());
  // With DCHECK off the condition doesn't run at all, so it mustn't have side effects the program
  // needs.
  EXPECT_EQ(DCHECK_IS_ON() ? 1 : 0, evaluated);
}

}  // namespace
