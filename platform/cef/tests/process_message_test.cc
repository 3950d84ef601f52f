#include "include/cef_process_message.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/test/cef_test_process_message.h"
#include "include/test/cef_test_recording_browser.h"
#include "src/common/process_message_internal.h"
#include "src/common/values_internal.h"

namespace {

// Gives the arguments `[7,"ready",["0"]]`. The list from GetArgumentList writes through to the
// message, so there's no step to put it back, and the nested list lets tests check that copying
// and read-only state reach below the top level.
CefRefPtr<CefProcessMessage> MessageWithArguments() {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create("game_callback");
  CefRefPtr<CefListValue> args = message->GetArgumentList();
  args->SetInt(0, 7);
  args->SetString(1, "ready");
  CefRefPtr<CefListValue> inner = CefListValue::Create();
  inner->SetString(0, "0");
  args->SetList(2, inner);
  return message;
}

TEST(ProcessMessageTest, NewMessageIsWritableAndCopiesAreDeep) {
  CefRefPtr<CefProcessMessage> message = MessageWithArguments();
  EXPECT_TRUE(message->IsValid());
  EXPECT_FALSE(message->IsReadOnly());
  EXPECT_EQ("game_callback", message->GetName().ToString());
  ASSERT_EQ(3u, message->GetArgumentList()->GetSize());

  CefRefPtr<CefProcessMessage> copy = message->Copy();
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->IsReadOnly());
  EXPECT_EQ("game_callback", copy->GetName().ToString());
  EXPECT_TRUE(copy->GetArgumentList()->IsEqual(message->GetArgumentList()));
  // Changing the copy, down to a nested list, leaves the original alone.
  copy->GetArgumentList()->GetList(2)->SetString(0, "changed");
  copy->GetArgumentList()->SetInt(0, 8);
  EXPECT_EQ(7, message->GetArgumentList()->GetInt(0));
  EXPECT_EQ("0",
            message->GetArgumentList()->GetList(2)->GetString(0).ToString());

  EXPECT_EQ("", CefProcessMessage::Create("")->GetName().ToString());
}

TEST(ProcessMessageTest, ReceivedCopyIsReadOnlyAndEndsWithItsCall) {
  CefRefPtr<CefProcessMessage> sent = MessageWithArguments();
  CefRefPtr<CefProcessMessage> received =
      cef_internal::CreateReceivedMessageCopy(sent);
  ASSERT_TRUE(received);
  EXPECT_TRUE(received->IsReadOnly());
  EXPECT_EQ("", received->GetSourceURL().ToString());
  CefRefPtr<CefListValue> args = received->GetArgumentList();
  // A setter on a read-only list returns false and leaves the value alone, and the nested list is
  // read-only too.
  EXPECT_FALSE(args->SetInt(0, 9));
  EXPECT_FALSE(args->GetList(2)->SetString(0, "x"));
  EXPECT_EQ(7, args->GetInt(0));
  // Taken at the send: the sender's later change does not show.
  sent->GetArgumentList()->SetInt(0, 99);
  EXPECT_EQ(7, args->GetInt(0));
  // A copy of a received message is writable again.
  EXPECT_FALSE(received->Copy()->IsReadOnly());

  // Fetched before the invalidation, to show that a list already held goes invalid together with
  // its message.
  CefRefPtr<CefListValue> nested = args->GetList(2);
  // From here the message gives no arguments and no copy, so a receiver that needs the content
  // later has to call Copy before this point.
  cef_internal::InvalidateReceivedMessage(received);
  EXPECT_FALSE(received->IsValid());
  EXPECT_FALSE(received->GetArgumentList());
  EXPECT_FALSE(received->Copy());
  EXPECT_FALSE(args->IsValid());
  EXPECT_FALSE(nested->IsValid());
}

// What the receiving side makes of the list a message was read into: its own
// list is taken over, not copied again; a list someone else holds is copied.
TEST(ProcessMessageTest, AReceivedMessageTakesOverOnlyAFreeStandingList) {
  // Each call builds a new message and drops it, leaving a list with equal content that nobody
  // else holds.
  auto list = [] { return MessageWithArguments()->GetArgumentList(); };
  CefRefPtr<CefListValue> outer = CefListValue::Create();
  outer->SetList(0, list());
  struct Case {
    const char* what;
    CefRefPtr<CefListValue> arguments;
    bool taken;
  };
  // Only the first list may be taken over. Taking the read-only one or the one inside `outer`
  // would pull it away from whoever holds it.
  const Case cases[] = {
      {"free-standing", list(), true},
      {"read-only", cef_internal::CreateReadOnlyListCopy(list()), false},
      {"inside another", outer->GetList(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CefRefPtr<CefProcessMessage> received = cef_internal::CreateReceivedMessage(
        "game_callback", c.arguments, "orvanti://launcher/");
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->IsReadOnly());
    EXPECT_EQ("orvanti://launcher/", received->GetSourceURL().ToString());
    CefRefPtr<CefListValue> args = received->GetArgumentList();
    EXPECT_TRUE(args->IsEqual(list()));
    EXPECT_FALSE(args->SetInt(0, 9));
    EXPECT_FALSE(args->GetList(2)->SetString(0, "x"));
    // Taking a list over leaves the caller's reference invalid; a copied list stays valid and
    // unchanged.
    EXPECT_EQ(!c.taken, c.arguments->IsValid());
    if (!c.taken) {
      EXPECT_TRUE(c.arguments->IsEqual(list()));
      EXPECT_FALSE(args->IsSame(c.arguments));
    }
    cef_internal::InvalidateReceivedMessage(received);
    EXPECT_FALSE(args->IsValid());
  }
  // `outer` has kept its element, even though the message made from it was invalidated.
  EXPECT_TRUE(outer->GetList(0)->IsEqual(list()));
  // No arguments become an empty list, so a receiver can call GetArgumentList without a null
  // check.
  CefRefPtr<CefProcessMessage> empty =
      cef_internal::CreateReceivedMessage("x", nullptr, std::string());
  ASSERT_TRUE(empty->IsValid());
  EXPECT_EQ(0u, empty->GetArgumentList()->GetSize());
  EXPECT_TRUE(empty->IsReadOnly());
}

TEST(ProcessMessageTest, ReceivedCopyNamesItsSendingDocument) {
  CefRefPtr<CefProcessMessage> sent = MessageWithArguments();
  EXPECT_EQ("", sent->GetSourceURL().ToString());
  CefRefPtr<CefProcessMessage> received =
      cef_test::MakeReceivedMessage(sent, "orvanti://launcher/launcher.html");
  ASSERT_TRUE(received);
  EXPECT_TRUE(received->IsReadOnly());
  EXPECT_EQ("orvanti://launcher/launcher.html",
            received->GetSourceURL().ToString());
  EXPECT_EQ(sent->GetName().ToString(), received->GetName().ToString());
  // A copy is made in this process again: it names no sender.
  EXPECT_EQ("", received->Copy()->GetSourceURL().ToString());
  EXPECT_FALSE(cef_test::MakeReceivedMessage(nullptr, "orvanti://launcher/"));
}

TEST(RecordingBrowserTest, RecordsACopyTakenAtTheSend) {
  CefRefPtr<cef_test::RecordingBrowser> browser =
      cef_test::RecordingBrowser::Create();
  CefRefPtr<CefProcessMessage> message = MessageWithArguments();
  std::thread::id sender;
  // Sends from another thread so that the recorded thread can be told from the test's own. The
  // join has to come before `sender` is read.
  std::thread thread([&] {
    sender = std::this_thread::get_id();
    EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
  });
  thread.join();
  // Reusing the message after the send changes nothing recorded.
  message->GetArgumentList()->SetString(1, "progress");

  std::vector<cef_test::SentMessage> sent = browser->messages();
  ASSERT_EQ(1u, sent.size());
  // "ready" in the JSON and in the arguments shows that both were taken at the send, before the
  // test wrote "progress".
  EXPECT_EQ(PID_RENDERER, sent[0].target);
  EXPECT_EQ("game_callback", sent[0].name);
  EXPECT_EQ(R"([7,"ready",["0"]])", sent[0].json);
  EXPECT_EQ("ready", sent[0].arguments->GetString(1).ToString());
  EXPECT_EQ(sender, sent[0].thread);
  EXPECT_EQ(1u, browser->MessagesNamed("game_callback").size());
  EXPECT_TRUE(browser->MessagesNamed("game_instance_log").empty());
}

TEST(RecordingBrowserTest, IdentityAliasesAndClosing) {
  CefRefPtr<cef_test::RecordingBrowser> first =
      cef_test::RecordingBrowser::Create();
  CefRefPtr<cef_test::RecordingBrowser> second =
      cef_test::RecordingBrowser::Create();
  CefRefPtr<cef_test::RecordingBrowser> alias = first->CreateAlias();
  EXPECT_NE(first->GetIdentifier(), second->GetIdentifier());
  EXPECT_EQ(first->GetIdentifier(), alias->GetIdentifier());
  // An alias is a separate object with the same identifier, so code must compare browsers with
  // IsSame and not by pointer.
  EXPECT_NE(first.get(), alias.get());
  EXPECT_TRUE(first->IsSame(alias));
  EXPECT_TRUE(alias->IsSame(first));
  EXPECT_FALSE(first->IsSame(second));
  EXPECT_FALSE(first->IsSame(nullptr));

  // An alias sends into the same record; a closed browser refuses.
  EXPECT_TRUE(alias->SendProcessMessage(PID_RENDERER, MessageWithArguments()));
  EXPECT_EQ(1u, first->messages().size());
  // Closing reaches the alias as well, and a refused send returns false and records nothing.
  first->Close();
  EXPECT_TRUE(alias->IsClosed());
  EXPECT_FALSE(first->SendProcessMessage(PID_RENDERER, MessageWithArguments()));
  EXPECT_EQ(1u, first->messages().size());
  // `second` is still open, so the refusal here is due to the null message.
  EXPECT_FALSE(second->SendProcessMessage(PID_RENDERER, nullptr));
}

TEST(RecordingBrowserTest, ConcurrentSendersKeepEachOwnOrder) {
  CefRefPtr<cef_test::RecordingBrowser> browser =
      cef_test::RecordingBrowser::Create();
  const int kThreads = 4, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `browser` is captured by value to hold a reference for the thread, and `t` by value because
    // the loop goes on changing it.
    threads.emplace_back([browser, t] {
      for (int i = 0; i < kEach; ++i) {
        CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("m");
        message->GetArgumentList()->SetInt(0, t);
        message->GetArgumentList()->SetInt(1, i);
        browser->SendProcessMessage(PID_RENDERER, message);
      }
    });
  }
  // Waits for all 800 messages while the senders may still be running, which also tests the
  // wakeup; the joins come after.
  EXPECT_TRUE(browser->WaitForMessages(kThreads * kEach, 10000));
  for (std::thread& thread : threads)
    thread.join();
  // next[t] is the number expected next from sender `t`. Senders may interleave freely, but each
  // one's own numbers must run 0, 1, 2 and so on.
  std::vector<int> next(kThreads, 0);
  for (const cef_test::SentMessage& sent : browser->messages()) {
    int t = sent.arguments->GetInt(0);
    EXPECT_EQ(next[t]++, sent.arguments->GetInt(1));
  }
  // Reaching 200 for each sender shows that no message was lost or recorded twice.
  EXPECT_EQ(std::vector<int>(kThreads, kEach), next);
}

}  // namespace
