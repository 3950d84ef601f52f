/*
 * Turns launch requests into numbered instances and moves each from the `starters` map to the
 * `running` map as it progresses. A request's dictionaries become an InstanceDescription, then a
 * stored and prepared starter. StartGameInstance marks the token in `starting`, and OnStartResult,
 * on another thread, either clears that mark or also swaps the starter for its running callbacks.
 * OnInstanceFinished drops the callbacks, keeps a crash if there is one, and has the client
 * handler reopen its window or decide about closing. One mutex guards the maps and the handler
 * reference, so page requests, start results and game ends may arrive on different threads.
 */
#include "shared/game/GameController.h"

#include <utility>

#include <boost/thread/locks.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameFile.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LoggerConfig.h"
#include "shared/game/Process.h"
#include "shared/game/VersionText.h"
#include "shared/ui/ClientHandler.h"

namespace {

// Exclusive for changes to the maps or the handler reference, shared for lookups. The mutex is not
// recursive: a method holding either lock must not call one that locks again, such as Handler().
typedef boost::unique_lock<boost::shared_mutex> ExclusiveLock;
typedef boost::shared_lock<boost::shared_mutex> SharedLock;

LaunchError Corrupt(const std::string& details) {
  return LaunchError(LaunchErrors::CORRUPT_VERSION).WithDetails(details);
}

// The first id of `ids` (name, value) that may not be one path component
// below the working directory; empty when all may.
std::string FirstUnsafeId(
    const std::vector<std::pair<std::string, std::string>>& ids) {
  // Ids are checked in list order, so the first bad one names the error: id "1.0" with assets
  // "x/y" returns "assets", and the caller reports "Invalid assets for a file name".
  for (const auto& id : ids) {
    if (!VersionText::IsSafePathComponent(id.second))
      return id.first;
  }
  return std::string();
}

}  // namespace

GameController::GameController(CefRefPtr<ClientHandler> clientHandler,
                               boost::filesystem::path workDir)
    : clientHandler(std::move(clientHandler)), workDir(std::move(workDir)) {}

GameController::~GameController() = default;

void GameController::AddGameInstance(
    std::shared_ptr<GameCallbacks> callbacks,
    CefRefPtr<CefDictionaryValue> configuration,
    CefRefPtr<CefDictionaryValue> version,
    CefRefPtr<CefDictionaryValue> installs,
    std::vector<GameLibrary> libraries,
    std::vector<std::string> gameCommandLine,
    int /*progressInterval*/,
    bool /*server*/) {
  // With no callbacks there is nobody to report to, so the request is dropped before it uses a
  // token.
  if (!callbacks)
    return;
  boost::optional<LaunchError> error;
  boost::optional<InstanceDescription> description =
      DescribeInstance(configuration, version, installs, std::move(libraries),
                       std::move(gameCommandLine), workDir, error);
  // Dereferencing `error` relies on DescribeInstance setting it on every path that returns none. A
  // new refusal there must do the same.
  if (!description) {
    callbacks->OnFailed({*error});
    return;
  }
  // The instance's starter, stored under the next token and prepared.
  StoreAndPrepare(std::make_shared<ClientStarter>(nextToken, callbacks,
                                                  std::move(*description)));
}

// static
boost::optional<InstanceDescription> GameController::DescribeInstance(
    CefRefPtr<CefDictionaryValue> configuration,
    CefRefPtr<CefDictionaryValue> version,
    CefRefPtr<CefDictionaryValue> installs,
    std::vector<GameLibrary> libraries,
    std::vector<std::string> gameCommandLine,
    const boost::filesystem::path& workDir,
    boost::optional<LaunchError>& error) {
  // Both are checked up front because everything below reads through them without a further null
  // check.
  if (!version || !configuration) {
    error = Corrupt("The version and the configuration must be objects");
    return boost::none;
  }

  // What the instance is made of: the version's id, client download, asset
  // index and main class, and the configuration's Java folder and arguments.
  const std::string versionId = version->GetString("id").ToString();
  CefRefPtr<CefDictionaryValue> clientDownload;
  if (version->HasKey("downloads")) {
    CefRefPtr<CefDictionaryValue> downloads =
        version->GetDictionary("downloads");
    // GetType also covers a missing key, so an absent "client" and one of another kind, such as
    // 'client':'x', both leave the download null.
    if (downloads && downloads->GetType("client") == VTYPE_DICTIONARY)
      clientDownload = downloads->GetDictionary("client");
  }
  // Only an absent key gives "legacy". An "assets" that is present but empty stays empty and is
  // refused by the id check below.
  const std::string assetsId = version->HasKey("assets")
                                   ? version->GetString("assets").ToString()
                                   : std::string("legacy");
  CefRefPtr<CefDictionaryValue> assetIndexDictionary;
  if (version->GetType("assetIndex") == VTYPE_DICTIONARY)
    assetIndexDictionary = version->GetDictionary("assetIndex");
  const std::string javaDir = configuration->GetString("javaDir").ToString();
  const std::string javaArgs = configuration->GetString("javaArgs").ToString();
  const std::string mainClass = version->GetString("mainClass").ToString();

  // The logging configuration, when the version has one.
  std::shared_ptr<LoggerConfig> loggerConfig;
  if (version->HasKey("logging")) {
    boost::optional<LaunchError> loggingError;
    loggerConfig = LoggerConfig::Create(version->GetDictionary("logging"),
                                        "client", loggingError);
    if (loggingError) {
      error = std::move(loggingError);
      return boost::none;
    }
  }

  // Each id becomes one path component below the working directory.
  std::vector<std::pair<std::string, std::string>> ids = {{"id", versionId},
                                                          {"assets", assetsId}};
  if (loggerConfig)
    ids.push_back({"logging.client.file.id", loggerConfig->id});
  const std::string unsafe = FirstUnsafeId(ids);
  if (!unsafe.empty()) {
    error = Corrupt("Invalid " + unsafe + " for a file name");
    return boost::none;
  }

  // Installed version texts by version id.
  std::map<std::string, std::string> installed;
  // Without installs the map stays empty, which is not an error.
  if (installs) {
    CefDictionaryValue::KeyList keys;
    installs->GetKeys(keys);
    for (const CefString& key : keys)
      installed[key.ToString()] = installs->GetString(key).ToString();
  }

  InstanceDescription description;
  description.versionId = versionId;
  // A null download still gives a client file: for id "1.0" its path is 1.0/1.0.jar, and its URL
  // points to the versions server.
  description.client = GameFile::Create(versionId, clientDownload);
  description.loggerConfig = std::move(loggerConfig);
  description.libraries = std::move(libraries);
  description.assetIndex = AssetIndex::Create(assetsId, assetIndexDictionary);
  description.installs = std::move(installed);
  description.javaExecutable = javaDir;
  description.javaArgs = javaArgs;
  description.gameCommandLine = std::move(gameCommandLine);
  description.mainClass = mainClass;
  description.workDir = workDir;
  return description;
}

int GameController::AddStarterForTesting(std::shared_ptr<GameStarter> starter) {
  return StoreAndPrepare(std::move(starter));
}

int GameController::StoreAndPrepare(std::shared_ptr<GameStarter> starter) {
  const int token = nextToken;
  {
    // The starter is stored before Prepare because the preparation can report the token to the
    // page from its own thread, and a request naming that token must find it. The map takes a copy
    // of the pointer, so `starter` stays usable after the lock is gone.
    ExclusiveLock lock(mutex);
    starters[static_cast<unsigned int>(token)] = starter;
  }
  starter->Prepare();
  // If Prepare throws, this line is not reached, and the next starter replaces this one under the
  // same token.
  ++nextToken;
  return token;
}

void GameController::StartGameInstance(int token) {
  // A negative token wraps to a large key: -1 becomes 4294967295 with a 32-bit int, which finds no
  // starter.
  const unsigned int key = static_cast<unsigned int>(token);
  // Exclusive rather than shared: the start also marks the token as
  // starting, so that a second request cannot start it twice at once.
  ExclusiveLock lock(mutex);
  auto found = starters.find(key);
  // A running instance is turned away by the first test, since its starter left the map when the
  // start succeeded. After a failed start both tests pass again.
  if (found == starters.end() || starting.count(key))
    return;
  starting.insert(key);
  // The async policy below matters as well: if the future were already complete and the
  // continuation ran on this thread, OnStartResult would wait for the mutex held here.
  std::weak_ptr<GameController> weakSelf = shared_from_this();
  // The continuation runs on a thread of its own; it holds the controller
  // weakly and the future it is given.
  found->second->Start().then(
      boost::launch::async,
      [weakSelf, key](boost::future<GameStarter::StartResult> result) {
        if (std::shared_ptr<GameController> self = weakSelf.lock())
          self->OnStartResult(key, std::move(result));
      });
}

void GameController::OnStartResult(
    unsigned int token,
    boost::future<GameStarter::StartResult> result) {
  GameStarter::StartResult started;
  bool failed = true;
  try {
    // get() rethrows whatever ended the start, and `failed` then keeps its initial true. A result
    // without callbacks counts as a failure too.
    started = result.get();
    failed = !started.first;
  } catch (const std::exception& e) {
    LOG(ERROR) << "The start of game instance " << token
               << " ended with an exception: " << e.what();
  } catch (...) {
    LOG(ERROR) << "The start of game instance " << token
               << " ended with an exception";
  }

  if (failed) {
    // The starter stays for a later start; the failure has been reported.
    {
      // The mark goes before the close check is posted, so a CanClose call made by that task no
      // longer counts this start.
      ExclusiveLock lock(mutex);
      starting.erase(token);
    }
    // The last window may have closed while the start was under way; the
    // launcher then waits hidden for this start, so the decision is due now.
    if (CefRefPtr<ClientHandler> handler = Handler()) {
      CefPostTask(TID_UI,
                  base::Bind(&ClientHandler::CheckApplicationClose, handler));
    }
    return;
  }

  {
    // All three changes share one lock, so CanClose cannot see a moment when the instance is
    // neither starting nor running. The entry must also be in `running` before OnPlaying, because
    // the finish function looks it up there.
    ExclusiveLock lock(mutex);
    starting.erase(token);
    starters.erase(token);
    running[token] = started.first;
  }

  std::weak_ptr<GameController> weakSelf = shared_from_this();
  // A strong pointer here would form a cycle, as the controller's `running` map holds the
  // callbacks that receive this function.
  GameCallbacks::FinishFunction finish =
      [weakSelf, token](CefRefPtr<CefDictionaryValue> crash, bool reopen) {
        if (std::shared_ptr<GameController> self = weakSelf.lock())
          self->OnInstanceFinished(token, crash, reopen);
      };
  // Outside the lock: OnPlaying may already end the instance, and the finish
  // function takes the lock.
  CefRefPtr<ClientHandler> handler = Handler();
  // Once the handler has been released, the instance still runs, only with null analytics.
  started.first->OnPlaying(
      started.second,
      handler ? handler->GetAnalytics() : std::shared_ptr<Analytics>(), finish);
}

// Returns a counted copy, so the caller can go on using the handler after the lock is released,
// even if ReleaseClientHandler runs meanwhile. Null after that call.
CefRefPtr<ClientHandler> GameController::Handler() {
  SharedLock lock(mutex);
  return clientHandler;
}

void GameController::ReleaseClientHandler() {
  CefRefPtr<ClientHandler> released;
  {
    ExclusiveLock lock(mutex);
    // Dropping the last reference under the lock could destroy the handler, and with it this
    // controller and the mutex being held.
    released.swap(clientHandler);
  }
  // The handler may go with `released`, outside the lock.
}

void GameController::OnInstanceFinished(unsigned int token,
                                        CefRefPtr<CefDictionaryValue> crash,
                                        bool reopen) {
  // Dropping the map's reference may release the instance's callbacks; that
  // happens after the lock is released.
  std::shared_ptr<GameCallbacks> ended;
  // Declared after `ended` so that it is destroyed first, also when the function is left early.
  ExclusiveLock lock(mutex);
  auto found = running.find(token);
  if (found != running.end()) {
    ended = std::move(found->second);
    running.erase(found);
  }
  if (crash)
    pendingCrashes[token] = crash;
  // After ReleaseClientHandler no window task is posted, but the crash above is still recorded.
  if (clientHandler) {
    // A crash reopens the window even if `reopen` is false, so that a page can collect the report.
    // A normal end with `reopen` false leads to the close check.
    if (crash || reopen) {
      // The task is only queued here and runs later without this lock, so the handler may call
      // back into the controller. The bound reference keeps the handler alive until then.
      CefPostTask(TID_UI, base::Bind(&ClientHandler::CreateLauncherBrowser,
                                     clientHandler));
    } else {
      CefPostTask(TID_UI, base::Bind(&ClientHandler::CheckApplicationClose,
                                     clientHandler));
    }
  }
  lock.unlock();
}

void GameController::RegisterLogListener(int token,
                                         CefRefPtr<CefBrowser> browser) {
  const unsigned int key = static_cast<unsigned int>(token);
  ExclusiveLock lock(mutex);
  // An instance whose start is under way is still found here. Since the move to `running` happens
  // under one lock, a listener cannot fall between the two lookups.
  auto starter = starters.find(key);
  if (starter != starters.end())
    starter->second->SetLogListener(browser);
  auto callbacks = running.find(key);
  if (callbacks != running.end())
    callbacks->second->SetLogListener(browser);
}

void GameController::LogRowsTaken(int token, CefRefPtr<CefBrowser> browser) {
  const unsigned int key = static_cast<unsigned int>(token);
  SharedLock lock(mutex);
  auto starter = starters.find(key);
  if (starter != starters.end())
    starter->second->OnLogRowsTaken(browser);
  auto callbacks = running.find(key);
  if (callbacks != running.end())
    callbacks->second->OnLogRowsTaken(browser);
}

CefRefPtr<CefDictionaryValue> GameController::PopPendingCrashList() {
  // Copying and clearing under one exclusive lock keeps a crash that arrives meanwhile from being
  // cleared undelivered. With none waiting, the result is an empty dictionary, not null.
  ExclusiveLock lock(mutex);
  CefRefPtr<CefDictionaryValue> crashes = CefDictionaryValue::Create();
  for (const auto& crash : pendingCrashes)
    crashes->SetDictionary(std::to_string(crash.first), crash.second);
  pendingCrashes.clear();
  return crashes;
}

void GameController::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  // One lock spans both maps, so an instance moving from `starters` to `running` cannot miss the
  // closed browser.
  ExclusiveLock lock(mutex);
  for (const auto& callbacks : running)
    callbacks.second->RemoveBrowser(browser);
  for (const auto& starter : starters)
    starter.second->OnBrowserClosed(browser);
}

bool GameController::CanClose() {
  SharedLock lock(mutex);
  // Starters that are merely prepared do not count. A waiting crash does: it makes this false
  // although IsGameUnderWay is false too, until PopPendingCrashList takes it.
  return running.empty() && pendingCrashes.empty() && starting.empty();
}

bool GameController::IsGameUnderWay() {
  SharedLock lock(mutex);
  return !running.empty() || !starting.empty();
}

size_t GameController::PendingCrashCount() {
  SharedLock lock(mutex);
  return pendingCrashes.size();
}
