// The fixtures of the game output tests: an instance playing a scripted
// process, and one playing a real child process, each with its log window
// open. Shared by GameOutput_test.cc and GameJava_test.cc.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTTESTUTIL_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTTESTUTIL_H_

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "GameCallbacksTestUtil.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"

namespace game_test {

namespace fs = boost::filesystem;
using cef_test::RecordingBrowser;

class GameOutputTest : public testing::Test {
 protected:
  // A playing instance over a scripted process, its log window open.
  void Start(bool xml) {
    callbacks = std::make_shared<GameCallbacks>(7, browser, false);
    callbacks->SetVersionId("1.12.2");
    if (xml)
      callbacks->SetXMLLogging();
    callbacks->OnReady(2, 0, 0);
    process = std::make_shared<ScriptedProcess>();
    callbacks->OnPlaying(process, nullptr, finish.Function());
    callbacks->SetLogListener(window);
  }

  // The "crashed" message's path and text, or {"finished"}.
  std::vector<std::string> Outcome() {
    std::vector<cef_test::SentMessage> sent =
        browser->MessagesNamed(GameCallbacks::MESSAGE_NAME);
    if (sent.empty())
      return {"none"};
    CefRefPtr<CefListValue> arguments = sent.back().arguments;
    const std::string type = arguments->GetString(1);
    if (type != GameCallbacks::ON_CRASHED)
      return {type};
    CefRefPtr<CefListValue> list = arguments->GetList(2);
    return {type, list->GetString(2), list->GetString(3)};
  }

  fs::path Write(const std::string& name, const std::string& content) {
    fs::path path = dir / name;
    std::ofstream(path.string(), std::ios::binary) << content;
    return path;
  }

  TempDir temp{"output"};
  const fs::path dir = temp.path();
  CefRefPtr<RecordingBrowser> browser = RecordingBrowser::Create();
  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  FinishRecorder finish;
  std::shared_ptr<GameCallbacks> callbacks;
  std::shared_ptr<ScriptedProcess> process;
};

// Real child processes through the platform's process class.
class GameProcessTest : public GameOutputTest {
 protected:
  std::shared_ptr<Process> Script(const std::string& body) {
    fs::path script = Write("game.sh", body);
    return Process::Create("/bin/sh", {script.string()});
  }

  void Play(std::shared_ptr<Process> game, bool xml = false) {
    callbacks = std::make_shared<GameCallbacks>(7, browser, false);
    callbacks->SetVersionId("1.12.2");
    if (xml)
      callbacks->SetXMLLogging();
    callbacks->OnReady(3, 0, 0);
    natives = dir / "natives";
    fs::create_directories(natives / "lib");
    callbacks->RemoveOnFinish(natives);
    callbacks->SetLogListener(window);
    callbacks->OnPlaying(game, nullptr, finish.Function());
    ASSERT_TRUE(finish.WaitForCall(20000));
  }

  fs::path natives;
};

}  // namespace game_test

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTTESTUTIL_H_
