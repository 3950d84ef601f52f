// The rows of one chunk of game output travel together: one statement in the
// launcher log whatever their number, and one message to the log window per
// MAX_LOG_ROWS_PER_MESSAGE rows, so that a chatty game is slowed neither by a
// message per line nor by one huge message per chunk.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameCallbacksTestUtil.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_recording_browser.h"
#include "shared/game/GameCallbacks.h"

namespace {

using cef_test::RecordingBrowser;

// Brings a GameCallbacks to the playing state with a recording window as its log listener, and
// reads back what that window was sent. A test must call Start before anything else, since the
// callbacks are null until then.
class GameOutputBatchTest : public testing::Test {
 protected:
  // The mode is set before the first output arrives, so that no chunk is read with the other
  // mode's delimiter.
  void Start(bool xml) {
    callbacks = std::make_shared<GameCallbacks>(7, browser, false);
    if (xml)
      callbacks->SetXMLLogging();
    // Messages expects the 2 given here as the first argument of every log message.
    callbacks->OnReady(2, 0, 0);
    process = std::make_shared<game_test::ScriptedProcess>();
    callbacks->OnPlaying(process, nullptr, finish.Function());
    callbacks->SetLogListener(window);
    // Drops whatever the window received during the setup, so that Messages holds only what the
    // test's own output caused.
    window->ClearMessages();
  }
  // The rows of each "game_instance_log" message, one list per message.
  std::vector<std::vector<std::string>> Messages() {
    std::vector<std::vector<std::string>> messages;
    for (const cef_test::SentMessage& sent :
         window->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME)) {
      std::vector<std::string> rows;
      EXPECT_EQ(sent.arguments->GetInt(0), 2);
      // A message may carry one extra argument at its end that asks for an answer and is no row.
      // With three rows and that argument the size is 5 and the end 4, so indices 1 to 3 are read.
      const size_t end =
          sent.arguments->GetSize() - (game_test::AsksForAnswer(sent) ? 1 : 0);
      // Index 0 is the number checked above; from 1 on each argument is a list, one per row, whose
      // item 4 is the row's text.
      for (size_t i = 1; i < end; ++i)
        rows.push_back(sent.arguments->GetList(i)->GetString(4));
      messages.push_back(rows);
    }
    return messages;
  }

  CefRefPtr<RecordingBrowser> browser = RecordingBrowser::Create();
  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  // Declared before the callbacks and so destroyed after them, as they are given a function
  // obtained from it.
  game_test::FinishRecorder finish;
  std::shared_ptr<GameCallbacks> callbacks;
  std::shared_ptr<game_test::ScriptedProcess> process;
};

// Three chunks give two messages: "part" waits for "ial" and its newline, and the last chunk
// completes no line, so it causes neither a message nor a log statement.
TEST_F(GameOutputBatchTest, TheLinesOfOneChunkAreOneMessageAndOneLogStatement) {
  Start(false);
  // Opened after Start, so statements logged during the setup are not counted.
  cef_test::ScopedLogCapture log;
  callbacks->OnGameLog("first\nsecond\nthird\npart");
  callbacks->OnGameLog("ial\n");
  callbacks->OnGameLog("no end yet");
  EXPECT_EQ(Messages(), (std::vector<std::vector<std::string>>{
                            {"first", "second", "third"}, {"partial"}}));
  std::vector<std::string> lines = log.messages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "game/game () info first\ngame/game () info second\n"
            "game/game () info third");
  EXPECT_EQ(lines[1], "game/game () info partial");
}

TEST_F(GameOutputBatchTest, ALargeChunkIsSplitIntoMessagesInOrder) {
  Start(false);
  cef_test::ScopedLogCapture log;
  const size_t most = GameCallbacks::MAX_LOG_ROWS_PER_MESSAGE;
  std::string chunk;
  std::vector<std::string> lines;
  // One row more than two full messages hold, the smallest number that needs a third message,
  // which then carries a single row.
  for (size_t i = 0; i < 2 * most + 1; ++i) {
    lines.push_back("line " + std::to_string(i));
    chunk += lines.back() + "\n";
  }
  callbacks->OnGameLog(chunk);
  const std::vector<std::vector<std::string>> messages = Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0],
            std::vector<std::string>(lines.begin(), lines.begin() + most));
  EXPECT_EQ(messages[1], std::vector<std::string>(lines.begin() + most,
                                                  lines.begin() + 2 * most));
  EXPECT_EQ(messages[2], std::vector<std::string>{lines.back()});
  const std::vector<std::string> statements = log.messages();
  // The limit applies to window messages only; the launcher log still gets the whole chunk as one
  // statement.
  ASSERT_EQ(statements.size(), 1u);
  // Newlines stand between rows and not after the last, so 2 * most + 1 rows contain 2 * most of
  // them.
  EXPECT_EQ(std::count(statements[0].begin(), statements[0].end(), '\n'),
            static_cast<long>(2 * most));
}

TEST_F(GameOutputBatchTest, TheEventsOfOneChunkAreOneMessage) {
  Start(true);
  const std::string event =
      "<log4j:Event logger=\"L\" timestamp=\"1\" level=\"WARN\" "
      "thread=\"t\"><log4j:Message><![CDATA[";
  const std::string end = "]]></log4j:Message></log4j:Event>\n";
  // The chunk ends inside a third event, which the next chunk completes. The newline after each
  // closing tag lies behind the delimiter, so it becomes the start of the next event and is
  // trimmed there.
  callbacks->OnGameLog(event + "one" + end + event + "two" + end + event);
  callbacks->OnGameLog("three" + end);
  EXPECT_EQ(Messages(),
            (std::vector<std::vector<std::string>>{{"one", "two"}, {"three"}}));
}

}  // namespace
