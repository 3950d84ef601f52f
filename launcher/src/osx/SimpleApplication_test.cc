#include "osx/SimpleApplication.h"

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

TEST(SimpleApplicationTest, QuitWithoutHandlerDoesNothing) {
  if (ClientHandler::GetInstance())
    GTEST_SKIP() << "an earlier test of this process left a client handler";
  SimpleApplication* application = SimpleApplication::sharedApplication();
  // Neither without a delegate nor with one and no client handler.
  application->Terminate();
  {
    SimpleAppDelegate delegate;
    application->SetDelegate(&delegate);
    application->Terminate();
    EXPECT_EQ(delegate.ApplicationShouldTerminate(application),
              SimpleAppDelegate::TerminateNow);
  }
  EXPECT_EQ(application->delegate(), nullptr)
      << "a delegate stops being one when it goes";
}

}  // namespace
