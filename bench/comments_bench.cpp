// A comments reply of as many comments as a page may hold (about 550 KB), from the body to the
// reply JSON the pages get (check the reply and find the list, read every comment, write the page),
// beside nlohmann's parse alone and Python's json.loads alone and its whole conversion
// (bench/comments_bench.py), in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "archiving/comment_page.h"
#include "archiving/comment_reply_scan.h"
#include "archiving/sorted_json.h"

namespace {

namespace fs = std::filesystem;
using namespace tessary;

// Two levels above this file, the base from which the Python script's path is formed.
const fs::path kSourceDir = fs::path(__FILE__).parent_path().parent_path();

// A reply shaped as the API sends it: comments with users, avatars, counts, sub-comments.
std::string realistic_reply(std::size_t count) {
  std::string comments;
  for (std::size_t n = 0; n < count; ++n) {
    if (n) comments += ',';
    // Per-comment ids with a running number inside, e.g. n = 0 gives "665000000a1b2c3d4".
    const std::string id = "66" + std::to_string(5000000 + n) + "a1b2c3d4";
    // like_count and sub_comment_count are sent as strings (n % 997 and n % 7) while time is a
    // number that rises by 1000 per comment, as the replies this mirrors do.
    comments +=
        R"({"id":")" + id + R"(","note_id":"6650a0b1000000001e03a1f2","content":"第)" +
        std::to_string(n) +
        R"(条评论：这张照片拍得真好看，请问是在哪里拍的？[笑哭R] 求地址！","like_count":")" +
        std::to_string(n % 997) + R"(","liked":false,"time":)" +
        std::to_string(1716563140000 + n * 1000) +
        R"(,"ip_location":"上海","status":0,"sub_comment_count":")" + std::to_string(n % 7) +
        R"(","sub_comment_cursor":"","sub_comment_has_more":false,"at_users":[],)"
        R"("show_tags":["is_author"],"user":{"userid":"5e1f)" +
        std::to_string(n) + R"(","nickname":"小红薯)" + std::to_string(n) +
        R"(","image":"http://sns-avatar-qc.xhscdn.com/avatar/1040g2jo31)" + std::to_string(n) +
        R"(?imageView2/2/w/120/format/jpg","red_id":"9)" + std::to_string(n) +
        R"("},"sub_comments":[]})";
  }
  return R"({"code":200,"message":"Request successful.","data":{"code":0,"success":true,)"
         R"("msg":"成功","data":{"cursor":"6650b1c2000000001e03a1f2","has_more":true,)"
         R"("time":1716563140,"user_id":"5e1f","comments":[)" +
         comments + "]}}}";
}

// Built once and shared, so the string's construction is never timed; it holds kMaxPageComments
// comments.
const std::string& reply() {
  static const std::string text = realistic_reply(kMaxPageComments);
  return text;
}

// Filled by Recorder during the run and read afterwards by compare_with_python.
std::map<std::string, double>& cpp_ms() {
  static std::map<std::string, double> m;
  return m;
}

void BM_CommentReply(benchmark::State& state) {
  std::size_t comments = 0;
  for (auto _ : state) {
    auto scan = scan_comment_reply(reply());
    // Counts the comments the scan found, reported from the last iteration.
    comments = scan->list->count;
    auto out = comment_page(reply(), scan->list, 0, 0);
    benchmark::DoNotOptimize(out);
  }
  state.counters["comments"] = static_cast<double>(comments);
  // Iterations times reply size lets the library report throughput in bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BM_CommentReply)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    SortedJson value = SortedJson::parse(reply());
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_NlohmannParseOnly)->Unit(benchmark::kMillisecond);

class Recorder : public benchmark::ConsoleReporter {
 public:
  // Stores each run's adjusted real time (in milliseconds, the unit both benchmarks set) under its
  // name, then prints as usual.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) cpp_ms()[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

void compare_with_python() {
  const fs::path file = fs::temp_directory_path() / "tessary-comments-bench.json";
  std::ofstream(file, std::ios::binary) << reply();
  const std::string command = "/usr/bin/python3 '" +
                              (kSourceDir / "bench/comments_bench.py").string() + "' '" +
                              file.string() + "' 20";
  // If the script cannot be started, only the C++ line below is printed; output lines longer than
  // 511 characters arrive in pieces, each with its own prefix.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe) {
    std::cout << "\n";
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) std::cout << "python " << line;
    ::pclose(pipe);
  }
  // operator[] inserts 0 for a benchmark that did not run, e.g. one left out by a filter, so its
  // time shows as 0.00.
  std::printf("C++    body to reply %.2f ms, nlohmann parse alone %.2f ms\n",
              cpp_ms()["BM_CommentReply"], cpp_ms()["BM_NlohmannParseOnly"]);
  fs::remove(file);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Any argument the library did not take ends the program with status 1 before anything runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::cout << "reply: " << reply().size() << " bytes\n";
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  // Runs after Shutdown so the C++ times are all recorded before the comparison line.
  compare_with_python();
  return 0;
}
