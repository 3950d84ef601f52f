#include "osx/SimpleApplication.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include "osx/SimpleAppDelegate.h"
#include "shared/ui/ClientHandler.h"

namespace {

TEST(SimpleApplicationTest, SendEventSetsTheFlagAndRestoresIt) {
  SimpleApplication* application = SimpleApplication::sharedApplication();
  EXPECT_EQ(application, SimpleApplication::sharedApplication());
  ASSERT_FALSE(application->IsHandlingSendEvent());

  bool inner = false;
  bool nested = false;
  application->SendEvent([&]() {
    inner = application->IsHandlingSendEvent();
    application->SendEvent([&]() { nested = true; });
    // The nested event restored the value it found: still handling.
    EXPECT_TRUE(application->IsHandlingSendEvent());
  });
  EXPECT_TRUE(inner);
  EXPECT_TRUE(nested);
  EXPECT_FALSE(application->IsHandlingSendEvent());

  // An exception passing through restores the flag too.
  EXPECT_THROW(application->SendEvent(
                   []() { throw std::runtime_error("from the handler"); }),
               std::runtime_error);
  EXPECT_FALSE(application->IsHandlingSendEvent());
}

// Runs in a process of its own, started afresh (gtest's "threadsafe" style),
// so that no other test of this program can have left a client handler.
// The child says "passed" only when every check held, so that an early exit
// by Terminate itself does not pass.
TEST(SimpleApplicationTest, QuitWithoutHandlerDoesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool ok = ClientHandler::GetInstance() == nullptr;
        SimpleApplication* application = SimpleApplication::sharedApplication();
        // Neither without a delegate nor with one and no client handler.
        application->Terminate();
        {
          SimpleAppDelegate delegate;
          application->SetDelegate(&delegate);
          application->Terminate();
          ok = ok && delegate.ApplicationShouldTerminate(application) ==
                         SimpleAppDelegate::TerminateNow;
        }
        // A delegate stops being one when it goes.
        ok = ok && application->delegate() == nullptr;
        std::fprintf(stderr, "%s\n", ok ? "passed" : "failed");
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "passed");
}

}  // namespace
