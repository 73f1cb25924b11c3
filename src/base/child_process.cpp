/*
 * Runs a program without a shell, with one pipe between it and the caller. A bare name is first
 * resolved to a full path, the spawn hands back a pid and the caller's pipe end, and the wait
 * reaps that pid. The caller owns the returned descriptor.
 */
#include "base/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= gives a trailing colon its empty last entry, which means the current directory: "/bin:"
  // tries "/bin", then ".".
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

int SpawnWithPipe(const std::string& program, const std::vector<std::string>& arguments, int childFd,
                  bool silenceErrors, pid_t& child, int& parentEnd) {
  int fds[2];
  // Both ends close on exec; the copy that dup2 puts on childFd lacks the flag, so it survives
  // into the program.
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  const int childEnd = childFd == STDIN_FILENO ? fds[0] : fds[1];
  parentEnd = childFd == STDIN_FILENO ? fds[1] : fds[0];
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, childFd);
  if (silenceErrors) posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent's copy of the child's end goes next, or a reader of parentEnd would never see end
  // of file.
  posix_spawn_file_actions_destroy(&actions);
  ::close(childEnd);
  if (result != 0) {
    ::close(parentEnd);
    parentEnd = -1;
  }
  return result;
}

int WaitForChild(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
