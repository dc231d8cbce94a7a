/*
 * Starts a program with its standard output going to a file and its standard error to a pipe, and
 * gathers both with the exit status. The waiting methods read the pipe into one shared result, and
 * its end tells them that the process is done. As one stream goes to a file, a program that prints
 * a lot cannot block while the other is being read.
 */
#include "tests/support/command_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string_view>
#include <vector>

namespace trellion {

std::ostream& operator<<(std::ostream& out, const CommandResult& result) {
  return out << "exit status " << result.status << "\n" << result.out << result.err;
}

// Beside the host's folder, not in the temporary folder that the command shares, since making it there would sweep
// what a killed command left, which it is for the commands to sweep.
CommandProcess::CommandProcess(const TestHost& host, const StringArray& arguments, StringView program)
    : capture_(ParentPath(host.Folder())) {
  std::vector<std::string> words{std::filesystem::read_symlink("/proc/self/exe").parent_path() / ToUtf8(program)};
  for (const String& argument : arguments) words.push_back(ToUtf8(argument));
  // Taken once `words` is complete, since adding a word can move the strings that these pointers
  // point into.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Through the environment, as a user would set it once for every command: the option is refused by the commands that
  // take no workspace.
  std::string workspace = "TRELLION_WORKSPACE=" + ToUtf8(host.options.workspace);
  std::vector<char*> environment;
  for (char** each = environ; *each; ++each)
    if (host.options.workspace.empty() || !std::string_view(*each).starts_with("TRELLION_WORKSPACE="))
      environment.push_back(*each);
  if (!host.options.workspace.empty()) environment.push_back(workspace.data());
  environment.push_back(nullptr);

  int ends[2];
  // Both ends close in the child as the program starts; the copy made for its standard error below
  // stays open.
  EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, ToUtf8(host.Folder()).c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, ToUtf8(JoinPath(capture_.Path(), u"out")).c_str(),
                                   O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  if (posix_spawn(&process_, argv[0], &actions, nullptr, argv.data(), environment.data()) != 0) {
    process_ = -1;
    ADD_FAILURE() << "Cannot start " << argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the writing end too, reading would never come to the end of the pipe.
  close(ends[1]);
  notices_ = ends[0];
}

CommandProcess::~CommandProcess() {
  Signal(SIGKILL);
  if (process_ > 0) Wait();
  close(notices_);
}

// Searches all that was read so far, so a text that arrived earlier or was split over two reads is
// found.
bool CommandProcess::AwaitNotice(std::string_view text) {
  while (result_.err.find(text) == std::string::npos)
    if (!ReadMoreNotices()) return false;
  return true;
}

void CommandProcess::Signal(int signal) const {
  // The check matters: kill with -1 would signal every process that this one may signal.
  if (process_ > 0) kill(process_, signal);
}

// Reads to the end before reaping, as a child blocked on a full pipe would never exit. The ID is
// cleared first, so a second call returns the stored result and no later signal hits a reused ID.
// A process ended by SIGKILL gives 128 + 9 = 137.
CommandResult CommandProcess::Wait() {
  while (ReadMoreNotices()) continue;
  if (int status = 0; process_ > 0 && waitpid(std::exchange(process_, -1), &status, 0) > 0)
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ReadFile(JoinPath(capture_.Path(), u"out"), &result_.out);
  return result_;
}

CommandResult CommandProcess::Wait(std::chrono::seconds most) {
  using std::chrono::steady_clock;
  const steady_clock::time_point deadline = steady_clock::now() + most;
  for (pollfd notices{notices_, POLLIN, 0};;) {
    // Worked out anew on each round, so that a process that keeps writing cannot put off the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    if (left <= 0) {
      Signal(SIGKILL);
      break;
    }
    // Standard error ends with the process.
    if (poll(&notices, 1, static_cast<int>(left)) > 0 && !ReadMoreNotices()) break;
  }
  return Wait();
}

bool CommandProcess::ReadMoreNotices() {
  char buffer[4096];
  const ssize_t count = read(notices_, buffer, sizeof buffer);
  if (count > 0) result_.err.append(buffer, static_cast<std::size_t>(count));
  return count > 0;
}

}  // namespace trellion
