// Contract of CefCommandLine: switch parsing, building and read-only lines.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_command_line.h"
#include "include/test/cef_test_log.h"
#include "src/common/command_line.h"

namespace {

std::vector<std::string> ToStrings(const std::vector<CefString>& in) {
  return std::vector<std::string>(in.begin(), in.end());
}

// The map comes back sorted by name, so command-line order is not compared here; the line and Argv
// checks cover that.
std::map<std::string, std::string> Switches(CefRefPtr<CefCommandLine> line) {
  CefCommandLine::SwitchMap map;
  line->GetSwitches(map);
  std::map<std::string, std::string> out;
  for (const auto& entry : map)
    out[entry.first.ToString()] = entry.second.ToString();
  return out;
}

std::vector<std::string> Arguments(CefRefPtr<CefCommandLine> line) {
  CefCommandLine::ArgumentList args;
  line->GetArguments(args);
  return ToStrings(args);
}

// The whole line as separate entries, the program first.
std::vector<std::string> Argv(CefRefPtr<CefCommandLine> line) {
  std::vector<CefString> argv;
  line->GetArgv(argv);
  return ToStrings(argv);
}

TEST(CommandLineTest, ParsesArgv) {
  struct Case {
    std::vector<const char*> argv;
    std::map<std::string, std::string> switches;
    std::vector<std::string> arguments;
    // The normalised form, not the input: "-single" comes back as "--single", and "--empty=" loses
    // its '='.
    std::string line;  // GetCommandLineString
  };
  const Case cases[] = {
      {{"/bin/prog"}, {}, {}, "/bin/prog"},
      {{"prog", "--type=renderer", "file"},
       {{"type", "renderer"}},
       {"file"},
       "prog --type=renderer file"},
      {{"prog", "--flag", "-single", "--empty="},
       {{"flag", ""}, {"single", ""}, {"empty", ""}},
       {},
       "prog --flag -single --empty"},
      // Names are lower-cased; values keep their case and later '='.
      {{"prog", "--Lang=En-GB", "--a=b=c"},
       {{"lang", "En-GB"}, {"a", "b=c"}},
       {},
       "prog --lang=En-GB --a=b=c"},
      // Switches after arguments are still switches and move before them.
      {{"prog", "one", "--late", "two"},
       {{"late", ""}},
       {"one", "two"},
       "prog --late one two"},
      // "-" is an argument; "--" ends switch parsing and is kept.
      {{"prog", "-", "--", "--not-a-switch", "-x"},
       {},
       {"-", "--", "--not-a-switch", "-x"},
       "prog - -- --not-a-switch -x"},
      // The last value of a repeated switch wins; both stay in argv.
      {{"prog", "--v=1", "--V=2"}, {{"v", "2"}}, {}, "prog --v=1 --v=2"},
  };
  for (const Case& c : cases) {
    // The expected line serves as the name of the case.
    SCOPED_TRACE(c.line);
    CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
    line->InitFromArgv(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_TRUE(line->IsValid());
    EXPECT_FALSE(line->IsReadOnly());
    EXPECT_EQ(c.argv[0], line->GetProgram().ToString());
    EXPECT_EQ(c.switches, Switches(line));
    // The flags are derived from the expected lists, so a line with just a program must report
    // neither switches nor arguments.
    EXPECT_EQ(!c.switches.empty(), line->HasSwitches());
    EXPECT_EQ(c.arguments, Arguments(line));
    EXPECT_EQ(!c.arguments.empty(), line->HasArguments());
    EXPECT_EQ(c.line, line->GetCommandLineString().ToString());
    for (const auto& entry : c.switches) {
      EXPECT_TRUE(line->HasSwitch(entry.first));
      EXPECT_EQ(entry.second, line->GetSwitchValue(entry.first).ToString());
    }
  }
}

// What the sub-process entry asks of a line: the process type.
TEST(CommandLineTest, SwitchLookups) {
  // The name is in upper case here and the lookups below use "type" and "Type", so case must not
  // matter at parsing or at lookup.
  const char* argv[] = {"helper", "--TYPE=renderer", "--flag"};
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromArgv(3, argv);
  EXPECT_TRUE(line->HasSwitch("type"));
  EXPECT_TRUE(line->HasSwitch("Type"));
  EXPECT_EQ("renderer", line->GetSwitchValue("type").ToString());
  EXPECT_TRUE(line->HasSwitch("flag"));
  // A switch without a value and a missing switch both give an empty string; HasSwitch is what
  // tells them apart.
  EXPECT_EQ("", line->GetSwitchValue("flag").ToString());
  EXPECT_FALSE(line->HasSwitch("missing"));
  EXPECT_EQ("", line->GetSwitchValue("missing").ToString());
}

// Builds a line piece by piece in an order that differs from the result: the argument is added
// first but must come out after the switches.
TEST(CommandLineTest, Building) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  EXPECT_EQ("", line->GetProgram().ToString());
  EXPECT_FALSE(line->HasSwitches());
  // The surrounding spaces must be trimmed, as the expected entry "/opt/app/helper" shows.
  line->SetProgram("  /opt/app/helper ");
  line->AppendArgument("page.html");
  line->AppendSwitch("launcherui");
  line->AppendSwitchWithValue("type", "renderer");
  // The leading dashes are taken as a prefix, not as part of the name, so they are not doubled and
  // the lookup works without them.
  line->AppendSwitch("--already-prefixed");
  // The wrapper is split at spaces, and the double space must not yield an empty entry. Its words
  // go in front, which makes "gdb" the program.
  line->PrependWrapper("gdb  --args");
  EXPECT_EQ(std::vector<std::string>({"gdb", "--args", "/opt/app/helper",
                                      "--launcherui", "--type=renderer",
                                      "--already-prefixed", "page.html"}),
            Argv(line));
  EXPECT_EQ("gdb", line->GetProgram().ToString());
  EXPECT_TRUE(line->HasSwitch("launcherui"));
  EXPECT_TRUE(line->HasSwitch("already-prefixed"));
  // Neither "--args" from the wrapper nor the former program counts as an argument of the line.
  EXPECT_EQ(std::vector<std::string>({"page.html"}), Arguments(line));

  // Taken before Reset to show that the copy has its own contents: it keeps all 7 entries while
  // the original is emptied.
  CefRefPtr<CefCommandLine> copy = line->Copy();
  line->Reset();
  // An empty line still has one entry, the empty program name.
  EXPECT_EQ(std::vector<std::string>({""}), Argv(line));
  EXPECT_FALSE(line->HasSwitches());
  EXPECT_EQ(7u, Argv(copy).size());
  EXPECT_FALSE(copy->IsReadOnly());
}

TEST(CommandLineTest, InitFromString) {
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  // Quotes keep spaces inside one entry and are then removed, while a backslash before a quote
  // keeps the quote as text. Runs of spaces, also at both ends, produce no empty entries.
  line->InitFromString(
      "  \"/opt/my app/prog\" --title=\"a \\\"b\\\"\" plain   last ");
  EXPECT_EQ(std::vector<std::string>(
                {"/opt/my app/prog", "--title=a \"b\"", "plain", "last"}),
            Argv(line));
  EXPECT_EQ("a \"b\"", line->GetSwitchValue("title").ToString());
  // Parsing again replaces the earlier contents instead of adding to them, even when the new
  // string is empty.
  line->InitFromString("");
  EXPECT_EQ(std::vector<std::string>({""}), Argv(line));
}

// Before CefInitialize hands it argv, the global line is the process's own.
// (Declared first: a test below replaces the global line.)
TEST(CommandLineTest, GlobalLineDefaultsToTheProcessArgv) {
  std::string program =
      CefCommandLine::GetGlobalCommandLine()->GetProgram().ToString();
  // Depends on the name of the test binary; renaming it means changing this text.
  EXPECT_NE(std::string::npos, program.find("cef_unittests")) << program;
}

TEST(CommandLineTest, GlobalLineIsReadOnly) {
  const char* argv[] = {"launcher", "--global-switch"};
  // Replaces the line for the whole process, and nothing here puts the old one back, so later
  // tests see "launcher".
  cef_internal::InitGlobalCommandLine(2, argv);
  CefRefPtr<CefCommandLine> global = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(global->IsReadOnly());
  EXPECT_TRUE(global->HasSwitch("global-switch"));
  {
    // Captures the log in this block, where both changes are expected to be refused with a
    // message.
    cef_test::ScopedLogCapture log;
    global->AppendSwitch("other");
    global->Reset();
    EXPECT_TRUE(log.Contains("read-only"));
  }
  // The refused calls must leave no trace: no switch was added, and Reset did not clear the
  // program.
  EXPECT_FALSE(global->HasSwitch("other"));
  EXPECT_EQ("launcher", global->GetProgram().ToString());

  // A copy of the read-only line can be changed, and the change must not reach the global line.
  CefRefPtr<CefCommandLine> copy = global->Copy();
  EXPECT_FALSE(copy->IsReadOnly());
  copy->AppendSwitch("other");
  EXPECT_TRUE(copy->HasSwitch("other"));
  EXPECT_FALSE(CefCommandLine::GetGlobalCommandLine()->HasSwitch("other"));
}

}  // namespace
