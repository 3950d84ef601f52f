/*
 * Runs the launcher in this process under a benchmark's control and times the game both through it
 * and by direct spawning. RunLauncherWith starts the content server and the launcher, and a helper
 * thread posts the driving function to the UI thread. That function sends messages as a page
 * would, while a TimedPage records what comes back with its arrival time. FindGameProcess captures
 * the running game's command, which RunDirectly repeats without the launcher. Alternate
 * interleaves the two sides. Fail sets a flag that turns the final exit code into 1.
 */
#include "game_bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "content_server.h"
#include "fixtures.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_process_message.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_closure_task.h"
#include "launcher/LauncherExports.h"
#include "shared/ui/ClientHandler.h"

extern char** environ;

namespace game_bench {
namespace {

std::atomic<int> g_next_identifier(100000);
// Set by Fail and not reset, so one failure anywhere decides the result even when the launcher
// itself returns 0.
std::atomic<bool> g_failed(false);
std::string g_work_dir;

std::string Json(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// Going through the JSON writer escapes quotes, backslashes and control characters, so the result
// can be pasted into JSON text: a"b becomes "a\"b", outer quotes included.
std::string Quoted(const std::string& text) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  return Json(value);
}

// Reads to the end of the stream instead of asking for a size, because files under /proc report a
// size of 0. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace

// static
CefRefPtr<TimedPage> TimedPage::Create() {
  return new TimedPage(g_next_identifier++);
}

bool TimedPage::SendProcessMessage(CefProcessId /*target_process*/,
                                   CefRefPtr<CefProcessMessage> message) {
  if (!message)
    return false;
  Message record;
  // The time is taken before the lock, so waiting for another thread does not delay the stamp. The
  // arguments are copied so that later changes to the message leave the record alone.
  record.time = Clock::now();
  record.name = message->GetName().ToString();
  record.arguments = message->GetArgumentList()->Copy();
  std::lock_guard<std::mutex> hold(lock_);
  messages_.push_back(std::move(record));
  return true;
}

// The result is a separate vector in order of arrival, so a caller can walk it without the lock
// while more messages come in.
std::vector<TimedPage::Message> TimedPage::Messages(
    const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<Message> found;
  for (const Message& message : messages_) {
    if (message.name == name)
      found.push_back(message);
  }
  return found;
}

size_t TimedPage::Count(const std::string& name) const {
  std::lock_guard<std::mutex> hold(lock_);
  return std::count_if(messages_.begin(), messages_.end(),
                       [&](const Message& m) { return m.name == name; });
}

// Finds the earliest recorded log message with the text in column 4 of one of its rows. The time
// is the message's, so rows sent together share it. Without a match, *time is left as it was.
bool TimedPage::FirstRowWith(const std::string& text,
                             Clock::time_point* time) const {
  std::lock_guard<std::mutex> hold(lock_);
  for (const Message& message : messages_) {
    if (message.name != "game_instance_log")
      continue;
    // Slot 0 is not a row, so the search starts at slot 1.
    for (size_t i = 1; i < message.arguments->GetSize(); ++i) {
      CefRefPtr<CefListValue> row = message.arguments->GetList(i);
      if (row && row->GetString(4).ToString().find(text) != std::string::npos) {
        *time = message.time;
        return true;
      }
    }
  }
  return false;
}

std::vector<TimedPage::Message> TimedPage::Callbacks(
    const std::string& type) const {
  std::vector<Message> found;
  // Messages takes the lock itself. Holding it here as well would deadlock, since std::mutex is
  // not recursive.
  for (const Message& message : Messages("game_callback")) {
    if (message.arguments->GetString(1).ToString() == type)
      found.push_back(message);
  }
  return found;
}

void TimedPage::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  messages_.clear();
}

// Reports and marks the failure but does not stop anything, so the caller still has to return and
// the cleanup still runs.
void Fail(const std::string& why) {
  std::fprintf(stderr, "bench: %s\n", why.c_str());
  g_failed = true;
}

std::string WorkDir() {
  return g_work_dir;
}

int RunLauncherWith(std::function<void()> drive, int argc, char** argv) {
  tessaline_test::ContentServer server(tessaline_fixtures::kServerRoot);
  if (!server.Start()) {
    Fail("the content server did not start");
    return 1;
  }
  tessaline_fixtures::PointSettingsAt(server.BaseUrl());
  // The endpoint accepts every event, so that none waits on a name lookup.
  setenv("TESSALINE_ANALYTICS_URL", server.BaseUrl().c_str(), 1);
  // A writable array, because mkdtemp replaces the X characters in place.
  char work_template[] = "/tmp/game_bench.XXXXXX";
  if (!mkdtemp(work_template)) {
    Fail("no working directory");
    return 1;
  }
  g_work_dir = work_template;

  std::atomic<bool> stop{false};
  // RunLauncher keeps this thread busy until the launcher ends, so the posting is done from
  // another one. CefPostTask fails while the UI thread does not yet take tasks, hence the retry
  // every 5 ms.
  std::thread poster([&]() {
    auto task = [drive]() {
      if (!WaitUntil(
              []() {
                // Both are awaited because Send goes through the ClientHandler instance and
                // driving needs an open window.
                return ClientHandler::GetInstance() &&
                       !cef_test::ListWindows().empty();
              },
              std::chrono::seconds(30))) {
        Fail("the launcher window did not open");
        CloseAllWindows();
        return;
      }
      drive();
    };
    while (!stop && !CefPostTask(TID_UI, base::Bind(task)))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  SetBootstrapVersionInfo("bench", "0000000000000000000000000000000000000000",
                          "2000-01-01T00:00Z");
  const int result =
      RunLauncher(g_work_dir, tessaline_fixtures::kJava, "", argc, argv);
  // If the launcher returned before a post succeeded, the poster would retry forever and the join
  // would hang without this.
  stop = true;
  poster.join();
  server.Stop();
  if (result != 0 || g_failed) {
    // Has to be read before the folder is removed below. At most the last 4000 bytes are printed:
    // a log of 10000 bytes starts at offset 6000, a shorter one is shown whole.
    const std::string log = ReadAll(g_work_dir + "/launcher_log.txt");
    std::fprintf(stderr, "bench: the launcher's log ends:\n%s\n",
                 log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
  }
  std::error_code ignored;
  std::filesystem::remove_all(g_work_dir, ignored);
  return result == 0 && !g_failed ? 0 : 1;
}

// Takes the arguments as the text of a JSON list and moves each element to the same slot of the
// message, then hands it to the handler as if the renderer had sent it. Text that is not a list
// marks the run as failed; a message the handler declines just returns false.
bool Send(CefRefPtr<CefBrowser> page,
          const std::string& name,
          const std::string& arguments) {
  CefRefPtr<CefValue> parsed = CefParseJSON(arguments, JSON_PARSER_RFC);
  if (!parsed || parsed->GetType() != VTYPE_LIST) {
    Fail("bad arguments for " + name);
    return false;
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> list = parsed->GetList();
  for (size_t i = 0; i < list->GetSize(); ++i)
    message->GetArgumentList()->SetValue(i, list->GetValue(i));
  return ClientHandler::GetInstance()->OnProcessMessageReceived(
      page, PID_RENDERER,
      cef_test::MakeReceivedMessage(message,
                                    "orvanti://launcher/launcher.html"));
}

// Builds the argument list for a game start as JSON text. TESSALINE_VERSIONS_URL must be set,
// because a std::string cannot be made from a null pointer.
std::string AddGameArguments(const std::vector<std::string>& gameArguments,
                             bool plainOutput) {
  const std::string text = tessaline_fixtures::VersionJson(
      std::string(getenv("TESSALINE_VERSIONS_URL")));
  CefRefPtr<CefValue> version = CefParseJSON(text, JSON_PARSER_RFC);
  // This changes the parsed version alone; the text in the map keyed by version id still has its
  // "logging" entry.
  if (plainOutput)
    version->GetDictionary()->Remove("logging");
  CefRefPtr<CefValue> libraries = CefValue::Create();
  libraries->SetList(version->GetDictionary()->GetList("libraries")->Copy());
  std::string commandLine = "[";
  // A size above 1 means something follows the bracket, so the comma is due: two arguments give
  // ["a","b"], none gives [].
  for (const std::string& argument : gameArguments)
    commandLine += (commandLine.size() > 1 ? "," : "") + Quoted(argument);
  commandLine += "]";
  return "[0, {\"javaDir\": " + Quoted(tessaline_fixtures::kJava) +
         ", \"javaArgs\": \"-Xshare:auto\"}, {" +
         Quoted(tessaline_fixtures::kVersionId) + ": " + Quoted(text) + "}, " +
         Json(version) + ", " + Json(libraries) + ", " + commandLine +
         ", 0, false, false]";
}

bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
  return cef_test::RunUIUntil(done, timeout);
}

void CloseAllWindows() {
  for (const cef_test::WindowState& window : cef_test::ListWindows())
    cef_test::CloseWindowAsUser(window.browser);
}

// Has to be called while the game runs, since /proc forgets it afterwards. Looks at direct
// children of this process and returns an empty argv when none matches.
Command FindGameProcess() {
  Command command;
  const std::string self = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  if (!proc)
    return command;
  while (dirent* entry = readdir(proc)) {
    if (!isdigit(static_cast<unsigned char>(entry->d_name[0])))
      continue;
    const std::string dir = std::string("/proc/") + entry->d_name;
    // The parent is the field after the command in parentheses.
    const std::string stat = ReadAll(dir + "/stat");
    // The command name may itself hold spaces and parentheses, so the last one counts: from "812
    // (a) b) S 700" the scan reads state S and parent 700.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    char state = 0;
    int parent = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
        std::to_string(parent) != self) {
      continue;
    }
    // Only the Java process: the browser engine's helpers are children too.
    std::error_code error;
    const std::filesystem::path exe =
        std::filesystem::read_symlink(dir + "/exe", error);
    // The link under /proc names the resolved file, so the configured path is resolved too before
    // comparing. A process that ended meanwhile gives an error and is passed over.
    if (error ||
        exe != std::filesystem::canonical(tessaline_fixtures::kJava, error)) {
      continue;
    }
    const std::string cmdline = ReadAll(dir + "/cmdline");
    // Each argument ends in a zero byte, so "java\0-jar\0" yields two entries, and empty arguments
    // in between are kept.
    for (size_t start = 0; start < cmdline.size();) {
      const size_t end = cmdline.find('\0', start);
      command.argv.push_back(cmdline.substr(start, end - start));
      start = end == std::string::npos ? cmdline.size() : end + 1;
    }
    command.cwd = std::filesystem::read_symlink(dir + "/cwd", error).string();
    if (!command.argv.empty())
      break;
  }
  closedir(proc);
  return command;
}

std::string Describe(const Command& command) {
  std::string text = "(in " + command.cwd + ")";
  for (const std::string& argument : command.argv)
    text += " " + argument;
  return text;
}

// With a text, gives the seconds until it appears in the standard output; without one, the seconds
// until the process has ended. A failed spawn, an unclean exit or a text that never shows gives
// -1.
double RunDirectly(const Command& command, const std::string& untilText) {
  if (command.argv.empty())
    return -1;
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (untilText.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    if (pipe(out) != 0)
      return -1;
    // The child writes to the pipe as its standard output and drops both original descriptors, so
    // its exit can end the stream.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
  }
  if (!command.cwd.empty())
    posix_spawn_file_actions_addchdir_np(&actions, command.cwd.c_str());
  std::vector<char*> argv;
  // These pointers refer to the strings in command and stay valid through the spawn. The list
  // needs the null pointer at its end.
  for (const std::string& argument : command.argv)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or the read loop would never see the end of the
  // output.
  if (out[1] >= 0)
    close(out[1]);
  if (spawned != 0) {
    if (out[0] >= 0)
      close(out[0]);
    return -1;
  }
  double seconds = -1;
  if (!untilText.empty()) {
    std::string seen;
    char buffer[65536];
    ssize_t n;
    // Reading goes on after the text is found, so that the child does not block on a full pipe.
    // Output is gathered across reads because the text may be split between two of them.
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0) {
      if (seconds < 0) {
        seen.append(buffer, static_cast<size_t>(n));
        if (seen.find(untilText) != std::string::npos) {
          seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
      }
    }
    close(out[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (untilText.empty())
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // A time already taken is dropped when the process was killed by a signal or exited with another
  // status than 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return seconds;
}

bool Alternate(int runs,
               const std::function<double()>& launcherRound,
               const std::function<double()>& directRound,
               std::vector<double>* launcher,
               std::vector<double>* direct) {
  for (int i = 0; i < runs; ++i) {
    for (int side = 0; side < 2; ++side) {
      // Round 0 runs the launcher first and round 1 the direct side, so a drift in speed falls on
      // both. A negative time ends the whole comparison, which can leave the two vectors unequal
      // in length.
      const bool ours = (side == 0) == (i % 2 == 0);
      const double seconds = ours ? launcherRound() : directRound();
      if (seconds < 0)
        return false;
      (ours ? launcher : direct)->push_back(seconds);
    }
  }
  return true;
}

// Sorts its own copy, so the caller's order is kept. The samples 4, 1, 3, 2 give 2.5, and an empty
// set gives 0.
double Median(std::vector<double> samples) {
  if (samples.empty())
    return 0;
  std::sort(samples.begin(), samples.end());
  const size_t middle = samples.size() / 2;
  return samples.size() % 2 ? samples[middle]
                            : (samples[middle - 1] + samples[middle]) / 2;
}

}  // namespace game_bench
