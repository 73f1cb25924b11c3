#include "offline/capture_benchmark.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/child_process.h"
#include "base/exit_codes.h"

extern char** environ;

namespace {

constexpr const char* SelfExecutable = "/proc/self/exe";
// Single runs vary by 10-20 % on a shared machine. Every run is repeated this many times,
// the rounds interleaved so that a slow spell hits all forms alike, and its fastest time counts.
constexpr int MeasureRounds = 5;

struct CaptureForm {
  const char* form;
  const char* target;  // inside the temporary folder
};
constexpr CaptureForm CaptureForms[] = {
    {".mp4", "capture.mp4"}, {".mkv", "capture.mkv"}, {".webm", "capture.webm"}, {"PNG folder", "frames"}};

// The options every child shares: the span, the size and the frame rate of this run.
std::vector<std::string> SpanArguments(const CaptureBenchmarkRequest& request) {
  std::vector<std::string> args;
  if (request.modeGiven) {
    args.insert(args.end(), {"--mode", std::to_string(request.width) + "x" + std::to_string(request.height) + "x" +
                                           std::to_string(request.colourBits)});
  }
  args.insert(args.end(), {"--from", std::to_string(request.fromMs), "--until", std::to_string(request.untilMs)});
  if (request.fps > 0) args.insert(args.end(), {"--fps", std::to_string(request.fps)});
  return args;
}

// Runs the player with `args` in the working directory (the data set's), standard output
// kept or silenced, standard error silenced; the wall time in `seconds`. False with the
// reason when it cannot start or does not end with 0.
bool TimeChild(const std::vector<std::string>& args, bool keepOutput, double& seconds, std::string& error) {
  std::vector<std::string> argv = {"vantrelline"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!keepOutput) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::fflush(stdout);
  const auto started = std::chrono::steady_clock::now();
  pid_t child = -1;
  const int result = posix_spawn(&child, SelfExecutable, &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    error = std::string("cannot start the player: ") + std::strerror(result);
    return false;
  }
  const int status = WaitForChild(child);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the run ended with " + (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                                       : std::string("a signal"));
    return false;
  }
  return true;
}

// Each run starts from an empty target, as a first capture does.
void RemoveCaptureOutput(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string MakeTemporaryFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vantrelline-capture-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// The benchmark's JSON object with `member` added as its last member.
std::string AddJsonMember(const std::string& json, const std::string& member) {
  const size_t close = json.rfind('}');
  if (close == std::string::npos) return json;
  size_t last = json.find_last_not_of(" \n", close - 1);
  return json.substr(0, last + 1) + ",\n" + member + "\n}\n";
}

}  // namespace

std::string FormatCaptureCostTable(const std::vector<CaptureCost>& costs) {
  std::string out = "\nrun                      wall s   vs benchmark\n";
  char line[120];
  for (const CaptureCost& cost : costs) {
    const std::string name = cost.form == "benchmark" ? cost.form : "capture " + cost.form;
    std::snprintf(line, sizeof line, "%-22s %8.1f %14.2f\n", name.c_str(), cost.seconds, cost.ratio);
    out += line;
  }
  return out;
}

std::string FormatCaptureCostJson(const std::vector<CaptureCost>& costs) {
  std::string out = "  \"capture\": [\n";
  char line[160];
  for (size_t i = 0; i < costs.size(); ++i) {
    std::snprintf(line, sizeof line, "    {\"form\": \"%s\", \"wall_seconds\": %.3f, \"ratio\": %.3f}%s\n",
                  costs[i].form.c_str(), costs[i].seconds, costs[i].ratio, i + 1 < costs.size() ? "," : "");
    out += line;
  }
  return out + "  ]";
}

int RunCaptureBenchmark(const CaptureBenchmarkRequest& request) {
  const std::string folder = MakeTemporaryFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "vantrelline: cannot make a temporary folder: %s\n", std::strerror(errno));
    return ExitOutputError;
  }
  const std::vector<std::string> span = SpanArguments(request);
  const std::string benchmarkJson = folder + "/benchmark.json";
  std::vector<CaptureCost> costs = {{"benchmark", 0, 1.0}};
  for (const CaptureForm& form : CaptureForms) costs.push_back({form.form, 0, 0});
  std::string error;
  bool ok = true;
  for (int round = 0; ok && round < MeasureRounds; ++round) {
    for (size_t run = 0; ok && run < costs.size(); ++run) {
      std::vector<std::string> args = span;
      if (run == 0) {
        args.insert(args.end(), {"--benchmark-json", benchmarkJson});
      } else {
        args.insert(args.end(), {"--capture", folder + "/" + CaptureForms[run - 1].target});
      }
      double seconds = 0;
      // The benchmark's own table is printed once, from the first round.
      ok = TimeChild(args, round == 0 && run == 0, seconds, error);
      if (!ok && run > 0) error = "capture " + costs[run].form + ": " + error;
      if (ok && (round == 0 || seconds < costs[run].seconds)) costs[run].seconds = seconds;
      if (run > 0) RemoveCaptureOutput(folder + "/" + CaptureForms[run - 1].target);
    }
  }
  for (CaptureCost& cost : costs) cost.ratio = cost.seconds / costs.front().seconds;
  if (ok) {
    std::fputs(FormatCaptureCostTable(costs).c_str(), stdout);
    std::fflush(stdout);
  }
  if (ok && !request.jsonPath.empty()) {
    std::ifstream in(benchmarkJson);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream out(request.jsonPath, std::ios::binary);
    out << AddJsonMember(text.str(), FormatCaptureCostJson(costs));
    if (!out.flush()) {
      ok = false;
      error = "cannot write " + request.jsonPath;
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (!ok) {
    std::fprintf(stderr, "vantrelline: --benchmark-capture: %s\n", error.c_str());
    return ExitOutputError;
  }
  return ExitSuccess;
}
