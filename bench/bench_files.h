#pragma once
// What the benchmarks that work on files share: a scratch folder for the run, removed at the end,
// and running a tool (zip, unzip) to measure beside.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tessary::bench {

// The run's scratch folder under the system's temporary folder, made at the first call.
inline const std::filesystem::path& scratch_folder(std::string_view name) {
  static const std::filesystem::path root = [name] {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tessary-" + std::string(name) + "-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  return root;
}

// Runs a program found on PATH, in `folder` when one is given; true when it exits with 0.
inline bool run_tool(std::vector<std::string> args, const std::filesystem::path& folder = {}) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  int status = 0;
  const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                   ::waitpid(pid, &status, 0) == pid && status == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

// A memory figure of /proc/self/status in MiB: "VmRSS:" now, "VmHWM:" the peak since the last
// reset_peak() (a best-effort reset).
inline double status_mib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(key)) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return 0;
}
inline void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the registered benchmarks, then removes the scratch folder.
inline int run_benchmarks(int argc, char** argv, const std::filesystem::path& scratch) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return 0;
}

}  // namespace tessary::bench
