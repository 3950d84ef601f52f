/*
 * Checks ProcessArguments() from outside and from within. ArgumentsOfChild() spawns a helper
 * program with known arguments and reads back, through a pipe, the NUL-ended list the helper saw,
 * which must match what was passed. The last test calls the function in the test process itself,
 * where only the program name can be foretold.
 */
#include "platform_support/process_arguments.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifndef PRINT_ARGUMENTS_PROGRAM
#error "PRINT_ARGUMENTS_PROGRAM comes from platform/support/CMakeLists.txt"
#endif

extern char** environ;

namespace {

// What a program that prints its ProcessArguments() gives when started with
// `arguments` after its own path.
std::vector<std::string> ArgumentsOfChild(
    const std::vector<std::string>& arguments) {
  std::string program = PRINT_ARGUMENTS_PROGRAM;
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers reach into the strings of words, which must not change until the spawn is done;
  // argv has to end with a null.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(&word[0]);
  argv.push_back(nullptr);

  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Runs in the child in this order: the write end becomes stdout first, then both original
  // descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                        environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or read() below would never report the end of the
  // output.
  close(ends[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  // The pipe is emptied before waitpid(), so a child with more output than the pipe holds cannot
  // block while the parent waits for it.
  while ((n = read(ends[0], buffer, sizeof(buffer))) > 0)
    out.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::string> printed;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\0', start);
    // Two NULs in a row give an empty string, which is how the empty arguments in the cases come
    // back.
    printed.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return printed;
}

TEST(ProcessArgumentsTest, GivesTheProgramAndEveryArgumentAsStarted) {
  const std::vector<std::string> kCases[] = {
      {},
      {"one"},
      {"--type=renderer", "two words", "last"},
      {"", "after an empty one", ""},
      {"\xc3\xa9t\xc3\xa9", "tab\there", "=", "--"},
  };
  for (const std::vector<std::string>& arguments : kCases) {
    SCOPED_TRACE(arguments.size());
    std::vector<std::string> expected{PRINT_ARGUMENTS_PROGRAM};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(ArgumentsOfChild(arguments), expected);
  }
}

TEST(ProcessArgumentsTest, ThisProcessStartsWithItsProgram) {
  std::vector<std::string> arguments = platform_support::ProcessArguments();
  ASSERT_FALSE(arguments.empty());
  char self[4096] = {};
  // readlink() writes no terminating NUL; the zeroed buffer and the byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string name =
      std::string(self).substr(std::string(self).rfind('/') + 1);
  // The program may have been started by a relative or a full path, so only the ending is
  // compared. This check keeps the subtraction below from wrapping.
  ASSERT_GE(arguments[0].size(), name.size());
  EXPECT_EQ(arguments[0].substr(arguments[0].size() - name.size()), name);
}

}  // namespace
