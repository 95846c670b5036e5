// The skin list with 20 installed skins (each folder read and checked in full), and the import of a
// skin pack of about 8 MiB beside `unzip -q` of the same pack. Each installed skin carries the
// built-in paper artwork rasterised by rsvg-convert; the pack holds a 4 MiB sidebar.png (random
// image data, stored) and about 4 MiB of unused bytes between its entries, made by a Python script.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appearance/skin_commands.h"
#include "bench_files.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Fixed colour table spliced unchanged into every manifest, so the installed skins and the packed
// one all carry the same set of keys.
constexpr std::string_view kColors =
    R"({"windowBackground":"#F5F7FB","contentBackground":"#F5F7FB","sidebarStart":"#FFFFFF",)"
    R"("sidebarEnd":"#FFFFFF","toolbarBackground":"#FFFFFF","cardBackground":"#F5F7FB",)"
    R"("cardBorder":"#E2E8F2","primaryText":"#182033","secondaryText":"#6E7585",)"
    R"("accent":"#2563EB","secondaryAccent":"#7C3AED","success":"#16A34A","danger":"#DC2626",)"
    R"("warning":"#EA580C","info":"#2563EB","purple":"#7C3AED","teal":"#0F766E"})";

// Builds a skin manifest as raw JSON text. The id is inserted without escaping, so it must not
// hold quotes or backslashes. For "skin-100" the name becomes "Skin skin-100".
std::string manifest(const std::string& id) {
  return R"({"format":"tessary-skin","schemaVersion":1,"id":")" + id + R"(","name":"Skin )" + id +
         R"(","description":"A skin","localizedNames":{"zh-Hans":"皮肤"},"appearance":"light",)"
         R"("artwork":"sidebar.png","colors":)" +
         std::string(kColors) + "}";
}

// Python script run as python3 -c with the zip path and the manifest text as arguments. Its
// PNG-shaped file is exactly 4194304 bytes: the header, plus an IDAT chunk of data + 12 bytes
// sized so that, with the 12-byte IEND chunk, the total is 4 MiB. After the deflated manifest it
// writes 8388608 − 4194304 − 8192 = 4186112 zero bytes and moves zipfile's start_dir past them, so
// sidebar.png is stored after the gap and the pack comes to about 8 MiB.
constexpr std::string_view kMakePack = R"(import os, struct, sys, zipfile
path, manifest = sys.argv[1], sys.argv[2]
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + b'\0\0\0\0'
ihdr = struct.pack('>IIBBBBB', 512, 768, 8, 6, 0, 0, 0)
head = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr)
png = head + chunk(b'IDAT', os.urandom(4194304 - len(head) - 24)) + chunk(b'IEND', b'')
with zipfile.ZipFile(path, 'w') as z:
    z.writestr(zipfile.ZipInfo('manifest.json'), manifest, zipfile.ZIP_DEFLATED)
    z.fp.write(b'\0' * (8388608 - len(png) - 8192))
    z.start_dir = z.fp.tell()
    z.writestr(zipfile.ZipInfo('sidebar.png'), png, zipfile.ZIP_STORED)
)";

fs::path bench_root() {
  return bench::scratch_folder("skins");
}

// Writes in binary mode so the text's bytes, UTF-8 included, reach the file unchanged.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// 20 installed skins in <root>/listed.
bool make_listed_skins() {
  const fs::path skins = bench_root() / "listed";
  const fs::path png = bench_root() / "paper.png";
  // The SVG is found relative to this source file's compiled-in path, so the benchmark needs that
  // source tree present where it runs.
  const fs::path svg = fs::path(__FILE__).parent_path() / "../web/images/ts-paper.svg";
  // Rasterised once; the resulting PNG is then copied into each skin folder.
  if (!bench::run_tool({"rsvg-convert", "--format", "png", "--output", png.string(), svg.string()}))
    return false;
  for (int i = 0; i < 20; ++i) {
    // Ids run from skin-100 to skin-119, all the same width.
    const std::string id = "skin-" + std::to_string(100 + i);
    fs::create_directories(skins / id);
    write_text(skins / id / "manifest.json", manifest(id));
    // copy_file with default options fails if sidebar.png is already there, so the listed folder
    // must start without these skins.
    fs::copy_file(png, skins / id / "sidebar.png");
  }
  return true;
}

const fs::path& pack() {
  // Built once per process by the static initialiser and shared by both pack benchmarks. An empty
  // path marks a failed build, which callers test with empty().
  static const fs::path path = [] {
    fs::path zip = bench_root() / "skin.tsskin";
    if (!bench::run_tool(
            {"python3", "-c", std::string(kMakePack), zip.string(), manifest("packed")})) {
      return fs::path();
    }
    return zip;
  }();
  return path;
}

void BM_ListSkins(benchmark::State& state) {
  // Static, so the 20 skins are made only once even when the benchmark runs several times.
  static const bool made = make_listed_skins();
  if (!made) return state.SkipWithError("skins not made");
  ::setenv("TESSARY_SKINS_DIR", (bench_root() / "listed").c_str(), 1);
  std::size_t count = 0;
  for (auto _ : state) {
    auto skins = list_skins("en");
    // The counter reports the size from the last iteration.
    count = skins.size();
    benchmark::DoNotOptimize(skins);
  }
  state.counters["skins"] = static_cast<double>(count);
}

void BM_ImportSkin(benchmark::State& state) {
  if (pack().empty()) return state.SkipWithError("pack not made");
  const fs::path skins = bench_root() / "imported";
  ::setenv("TESSARY_SKINS_DIR", skins.c_str(), 1);
  for (auto _ : state) {
    state.PauseTiming();
    // Each import starts with no imported folder; the removal happens outside the timed part.
    fs::remove_all(skins);
    state.ResumeTiming();
    auto skin = import_skin(pack(), "en");
    if (!skin) return state.SkipWithError(skin.error().c_str());
  }
  // Reported in MiB, about 8 for the pack the script builds.
  state.counters["pack_MiB"] = static_cast<double>(fs::file_size(pack())) / (1024.0 * 1024.0);
  fs::remove_all(skins);
}

void BM_UnzipBaseline(benchmark::State& state) {
  if (pack().empty()) return state.SkipWithError("pack not made");
  const fs::path out = bench_root() / "unzipped";
  for (auto _ : state) {
    state.PauseTiming();
    // Each unzip extracts into an empty folder, removed while timing is paused.
    fs::remove_all(out);
    state.ResumeTiming();
    if (!bench::run_tool({"unzip", "-q", pack().string(), "-d", out.string()})) {
      return state.SkipWithError("unzip failed");
    }
  }
  fs::remove_all(out);
}

BENCHMARK(BM_ListSkins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnzipBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::bench::run_benchmarks(argc, argv, tessary::bench_root());
}
