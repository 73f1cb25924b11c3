// Child processes: a program looked up on PATH, started with an argument list (no shell)
// and one end of a pipe to its standard input or from its standard output, and waited for.
//
// Units: pids and file descriptors as the system gives them; results 0 or an errno value.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The full path of `program` along PATH ("/usr/bin:/bin" when PATH is unset), or empty when
// it is not there.
std::string FindOnPath(const std::string& program);

// Starts `program` (a full path) with `arguments` (argv[0] first) and no shell. The child's
// standard input (childFd 0) or output (childFd 1) is one end of a new pipe; the other end is
// returned in parentEnd. `silenceErrors` sends the child's standard error to /dev/null.
// Returns 0 or the error number.
int SpawnWithPipe(const std::string& program, const std::vector<std::string>& arguments, int childFd,
                  bool silenceErrors, pid_t& child, int& parentEnd);

// Waits for the child to end (through interrupted waits) and returns its wait status.
int WaitForChild(pid_t child);
