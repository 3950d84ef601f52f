// The launcher's registry and driver of game instances. It builds a starter
// for every new instance under a new token and prepares it, starts it on
// request, keeps the instance while its game runs, remembers crash reports
// that no page could receive, routes an instance's log to a log window,
// forgets closed browser windows and tells the host whether it may quit.
//
// The client handler creates the one controller and owns it; the controller
// holds a counted reference to the handler until the launcher quits (see
// ReleaseClientHandler). Every operation guards the maps with `mutex`; the
// thread of each is noted.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMECONTROLLER_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMECONTROLLER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/thread/shared_mutex.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/GameStarter.h"
#include "shared/game/InstanceDescription.h"
#include "shared/game/LaunchError.h"

class ClientHandler;
class GameCallbacks;

// Must be owned by a std::shared_ptr: start continuations and finish
// functions refer to it weakly, so none reaches a controller that is gone.
class GameController : public std::enable_shared_from_this<GameController> {
 public:
  // `workDir` is the canonical working directory, handed to every starter.
  GameController(CefRefPtr<ClientHandler> clientHandler,
                 boost::filesystem::path workDir);
  ~GameController();

  // UI thread. Builds the instance's starter under the next token and
  // prepares it; every outcome reaches the page through `callbacks`. A
  // version the controller cannot use is reported as "failed" and uses no
  // token. The last two arguments are not used.
  void AddGameInstance(std::shared_ptr<GameCallbacks> callbacks,
                       CefRefPtr<CefDictionaryValue> configuration,
                       CefRefPtr<CefDictionaryValue> version,
                       CefRefPtr<CefDictionaryValue> installs,
                       std::vector<GameLibrary> libraries,
                       std::vector<std::string> gameCommandLine,
                       int progressInterval,
                       bool server);

  // What AddGameInstance builds an instance from: the version's id, client
  // download ("downloads.client"), asset index ("assets", "legacy" when
  // absent; "assetIndex"), main class and logging configuration, the
  // configuration's Java executable ("javaDir") and arguments ("javaArgs"),
  // the installed version texts by id, and `workDir`. None, with `error`
  // set, for a request the controller cannot use: either dictionary
  // missing, a malformed logging configuration, or an id that may not be
  // one path component below the working directory (all CORRUPT_VERSION).
  // Reads only its arguments; any thread.
  static boost::optional<InstanceDescription> DescribeInstance(
      CefRefPtr<CefDictionaryValue> configuration,
      CefRefPtr<CefDictionaryValue> version,
      CefRefPtr<CefDictionaryValue> installs,
      std::vector<GameLibrary> libraries,
      std::vector<std::string> gameCommandLine,
      const boost::filesystem::path& workDir,
      boost::optional<LaunchError>& error);

  // UI thread. Starts the prepared instance `token`; a token that is not
  // prepared, or whose start is already under way, leads to nothing.
  void StartGameInstance(int token);

  // IO thread. `browser` receives the log of instance `token` from now on.
  void RegisterLogListener(int token, CefRefPtr<CefBrowser> browser);
  // IO thread. The page of `browser` has taken the log rows of instance
  // `token` sent to it, so the next may go.
  void LogRowsTaken(int token, CefRefPtr<CefBrowser> browser);

  // UI thread. The crashes no page received, by token as decimal text; each
  // is delivered once.
  CefRefPtr<CefDictionaryValue> PopPendingCrashList();

  // UI thread. No instance reports to `browser` afterwards.
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser);

  // UI thread. True when no game runs, no start is under way and no crash
  // report waits for the page.
  bool CanClose();
  // UI thread. True while a game runs or a start is under way.
  bool IsGameUnderWay();
  // UI thread. How many crash reports wait for a page.
  size_t PendingCrashCount();

  // UI thread, when the launcher quits: drops the counted reference to the
  // client handler, which holds this controller, so that both can go. The
  // controller opens and checks no windows afterwards.
  void ReleaseClientHandler();

  // Test seam: adds `starter` under the next token, as AddGameInstance does
  // once it has built a starter, and prepares it. Returns the token.
  int AddStarterForTesting(std::shared_ptr<GameStarter> starter);

 private:
  // Stores `starter` under the next token, prepares it outside the lock and
  // only then counts the token as used. Returns the token.
  int StoreAndPrepare(std::shared_ptr<GameStarter> starter);
  // The continuation of a start (its own thread).
  void OnStartResult(unsigned int token,
                     boost::future<GameStarter::StartResult> result);
  // Called once by an instance's callbacks when it ends (any thread).
  void OnInstanceFinished(unsigned int token,
                          CefRefPtr<CefDictionaryValue> crash,
                          bool reopen);

  std::map<unsigned int, std::shared_ptr<GameStarter>> starters;
  std::map<unsigned int, std::shared_ptr<GameCallbacks>> running;
  std::map<unsigned int, CefRefPtr<CefDictionaryValue>> pendingCrashes;
  // Tokens whose start is under way: their starter waits for its result.
  std::set<unsigned int> starting;
  // The handler's counted reference, for reaching it from other threads.
  CefRefPtr<ClientHandler> Handler();

  CefRefPtr<ClientHandler> clientHandler;  // guarded by mutex
  boost::shared_mutex mutex;
  const boost::filesystem::path workDir;
  // The next instance's token; UI thread only.
  int nextToken = 0;

  GameController(const GameController&) = delete;
  GameController& operator=(const GameController&) = delete;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMECONTROLLER_H_
