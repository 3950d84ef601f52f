// CefCommandLine over a plain argv model: argv_[0] is the program, then the
// switches (in the order added), then the arguments from begin_args_ on.

#include "src/common/command_line.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "platform_support/process_arguments.h"

namespace {

// The first word equal to this ends switch parsing in InitFromWords; it is itself kept as an
// argument.
const char kSwitchTerminator[] = "--";

size_t SwitchPrefixLength(const std::string& arg) {
  // The longer prefix is tested first; otherwise "--foo" would count as prefix "-" and leave a
  // dash in the key.
  if (arg.compare(0, 2, "--") == 0)
    return 2;
  if (arg.compare(0, 1, "-") == 0)
    return 1;
  return 0;
}

std::string ToLowerASCII(std::string text) {
  // The cast to unsigned char is required: std::tolower is undefined for negative values, which
  // bytes above 0x7F can be as plain char.
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string TrimWhitespace(const std::string& text) {
  const char kSpace[] = " \t\n\r\f\v";
  size_t first = text.find_first_not_of(kSpace);
  // Text of white space only ends here, so the search from the end below is sure to find a
  // character.
  if (first == std::string::npos)
    return std::string();
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Splits `arg` into its switch (prefix kept) and value when it is a switch.
bool IsSwitch(const std::string& arg, std::string* name, std::string* value) {
  size_t prefix = SwitchPrefixLength(arg);
  // A bare "-" or "--" has no name after its prefix and is treated as an argument.
  if (prefix == 0 || prefix == arg.size())
    return false;
  // Only the first "=" splits: "--a=b=c" gives name "--a" and value "b=c". Without one, substr
  // takes the whole word as the name and the value is empty.
  size_t equals = arg.find('=', prefix);
  *name = arg.substr(0, equals);
  *value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
  return true;
}

// Words separated by white space; "double quotes" group, and inside or
// outside them a backslash makes the next '"' or '\' literal.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // Tracked apart from the text of `word`, so that a quoted empty word survives: a "" b gives
  // three words, the middle one empty.
  bool in_word = false;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // A backslash before any other character, or at the end of the line, is ordinary text, so
    // C:\dir keeps its backslash.
    if (c == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '"' || line[i + 1] == '\\')) {
      word += line[++i];
      in_word = true;
    } else if (c == '"') {
      // Quotes are dropped and may start in mid-word: --x="a b" becomes the single word --x=a b.
      quoted = !quoted;
      in_word = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (in_word)
        words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no white space after it to push it. An unclosed quote simply runs to the end
  // of the line.
  if (in_word)
    words.push_back(word);
  return words;
}

// The parsed state, without locking of its own. It keeps 1 <= begin_args <= argv.size(), so
// argv[0] exists and the argument range is valid; whoever inserts ahead of the arguments must
// advance begin_args by the same count.
struct CommandLineData {
  std::vector<std::string> argv{std::string()};
  std::map<std::string, std::string> switches;
  size_t begin_args = 1;

  void Reset() { *this = CommandLineData(); }

  void SetProgram(const std::string& program) {
    argv[0] = TrimWhitespace(program);
  }

  // `name` may carry a prefix; the key never does.
  void AppendSwitch(const std::string& name, const std::string& value) {
    size_t prefix = SwitchPrefixLength(name);
    std::string key = ToLowerASCII(name.substr(prefix));
    // A repeated switch overwrites its value here but is added to argv again: after "--a=1 --a=2"
    // the lookup gives 2 while argv lists both.
    switches[key] = value;
    // The caller's prefix is kept, with "--" as the default: "-Foo" with value "1" is stored as
    // "-foo=1". An empty value drops the "=".
    std::string text =
        (prefix == 0 ? std::string("--") : name.substr(0, prefix)) + key;
    if (!value.empty())
      text += "=" + value;
    // Inserting at begin_args puts the switch after earlier switches and before the arguments,
    // which move up by one.
    argv.insert(argv.begin() + begin_args++, text);
  }

  void InitFromWords(const std::vector<std::string>& words) {
    Reset();
    if (words.empty())
      return;
    SetProgram(words[0]);
    bool parse_switches = true;
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& arg = words[i];
      // Once false this stays false, so everything after "--" is an argument. The words app a
      // --b=1 -- --c give argv app, --b=1, a, --, --c with begin_args 2.
      parse_switches = parse_switches && arg != kSwitchTerminator;
      std::string name, value;
      if (parse_switches && IsSwitch(arg, &name, &value))
        AppendSwitch(name, value);
      else
        argv.push_back(arg);
    }
  }
};

// A null `argv` yields no words; a null entry becomes an empty word so that later positions do not
// shift.
std::vector<std::string> WordsFromArgv(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv; ++i)
    words.push_back(argv[i] ? argv[i] : "");
  return words;
}

// Allocated once and never deleted, so it remains usable while static objects are destroyed at
// exit.
std::mutex& GlobalMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

// Null until first asked for or set.
CommandLineData*& GlobalData() {
  static CommandLineData* data = nullptr;
  return data;
}

// Each object owns a private copy of the data, guarded by mutex_. Changing a read-only object logs
// an error and leaves the data as it was.
class CefCommandLineImpl : public CefCommandLine {
 public:
  CefCommandLineImpl(const CommandLineData& data, bool read_only)
      : data_(data), read_only_(read_only) {}

  bool IsValid() override { return true; }
  bool IsReadOnly() override { return read_only_; }

  CefRefPtr<CefCommandLine> Copy() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is writable even when the source is read-only, which is how to get an editable
    // version of the global command line.
    return new CefCommandLineImpl(data_, false);
  }

  void InitFromArgv(int argc, const char* const* argv) override {
    std::vector<std::string> words = WordsFromArgv(argc, argv);
    std::lock_guard<std::mutex> lock(mutex_);
    if (CanModify())
      data_.InitFromWords(words);
  }

  void InitFromString(const CefString& command_line) override {
    std::vector<std::string> words = SplitCommandLine(command_line.ToString());
    std::lock_guard<std::mutex> lock(mutex_);
    if (CanModify())
      data_.InitFromWords(words);
  }

  void Reset() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (CanModify())
      data_.Reset();
  }

  void GetArgv(std::vector<CefString>& argv) override {
    std::lock_guard<std::mutex> lock(mutex_);
    argv.assign(data_.argv.begin(), data_.argv.end());
  }

  CefString GetCommandLineString() override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string line = data_.argv[0];
    for (size_t i = 1; i < data_.argv.size(); ++i)
      line += " " + data_.argv[i];
    return line;
  }

  CefString GetProgram() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_.argv[0];
  }

  void SetProgram(const CefString& program) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (CanModify())
      data_.SetProgram(program.ToString());
  }

  bool HasSwitches() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return !data_.switches.empty();
  }

  bool HasSwitch(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only case is normalized: names are looked up without a prefix, so "Foo" finds "--foo" but
    // "--foo" finds nothing.
    return data_.switches.count(ToLowerASCII(name.ToString())) != 0;
  }

  CefString GetSwitchValue(const CefString& name) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = data_.switches.find(ToLowerASCII(name.ToString()));
    // A missing switch and one without a value both give an empty string; HasSwitch tells them
    // apart.
    return it == data_.switches.end() ? std::string() : it->second;
  }

  void GetSwitches(SwitchMap& switches) override {
    std::lock_guard<std::mutex> lock(mutex_);
    switches.clear();
    for (const auto& entry : data_.switches)
      switches[entry.first] = entry.second;
  }

  void AppendSwitch(const CefString& name) override {
    // Forwards without locking, because the callee takes mutex_, which is not recursive.
    AppendSwitchWithValue(name, CefString());
  }

  void AppendSwitchWithValue(const CefString& name,
                             const CefString& value) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (CanModify())
      data_.AppendSwitch(name.ToString(), value.ToString());
  }

  bool HasArguments() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_.argv.size() > data_.begin_args;
  }

  void GetArguments(ArgumentList& arguments) override {
    std::lock_guard<std::mutex> lock(mutex_);
    arguments.assign(data_.argv.begin() + data_.begin_args, data_.argv.end());
  }

  void AppendArgument(const CefString& argument) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The text is not examined: "--x" added here remains an argument and HasSwitch does not report
    // it.
    if (CanModify())
      data_.argv.push_back(argument.ToString());
  }

  void PrependWrapper(const CefString& wrapper) override {
    std::vector<std::string> words;
    std::string text = wrapper.ToString();
    size_t start = 0;
    // Splits on spaces only, with no quote handling. With "<=", an empty remainder still gets one
    // pass, and start then moves past the end to stop the loop.
    while (start <= text.size()) {
      size_t end = text.find(' ', start);
      if (end == std::string::npos)
        end = text.size();
      std::string word = TrimWhitespace(text.substr(start, end - start));
      if (!word.empty())
        words.push_back(word);
      start = end + 1;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (words.empty() || !CanModify())
      return;
    // The wrapper goes in front of the old program, so GetProgram now returns its first word.
    // Prepending "wrap -x" to a bare "app" gives wrap, -x, app and moves begin_args from 1 to 3.
    data_.argv.insert(data_.argv.begin(), words.begin(), words.end());
    data_.begin_args += words.size();
  }

 private:
  // Called with mutex_ held.
  bool CanModify() {
    if (read_only_)
      LOG(ERROR) << "CefCommandLine: this command line is read-only";
    return !read_only_;
  }

  std::mutex mutex_;
  CommandLineData data_;
  const bool read_only_;

  IMPLEMENT_REFCOUNTING(CefCommandLineImpl);
};

}  // namespace

namespace cef_internal {

void InitGlobalCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> words = WordsFromArgv(argc, argv);
  std::lock_guard<std::mutex> lock(GlobalMutex());
  if (!GlobalData())
    GlobalData() = new CommandLineData();
  // InitFromWords resets first, so a second call replaces the earlier command line rather than
  // merging with it.
  GlobalData()->InitFromWords(words);
}

}  // namespace cef_internal

// static
CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new CefCommandLineImpl(CommandLineData(), false);
}

// static
CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  std::lock_guard<std::mutex> lock(GlobalMutex());
  // Falls back to the process's own arguments when nothing was set before; a later
  // InitGlobalCommandLine still replaces them.
  if (!GlobalData()) {
    GlobalData() = new CommandLineData();
    GlobalData()->InitFromWords(platform_support::ProcessArguments());
  }
  // A snapshot: later InitGlobalCommandLine calls do not change it.
  return new CefCommandLineImpl(*GlobalData(), true);
}
