// `pet_config` of an installed pet with a 10 MiB sprite sheet (the sheet read, checked and sent as
// Base64) beside `base64 -w0` of the same file and the in-process Base64 encoding alone, and the
// pet list with 10 installed pets (each folder read and checked in full) with sheets of 256 KiB and
// of 10 MiB. The sheets are a lossless WebP header followed by random bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "appearance/pet_config.h"
#include "appearance/pet_info.h"
#include "bench_files.h"
#include "common/base64.h"
#include "settings/settings.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

fs::path bench_root() {
  return bench::scratch_folder("pets");
}

std::string le32(std::uint32_t value) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<char>(value >> (8 * i));
  return out;
}

// A 1536 x 1728 lossless sheet of `size` bytes.
std::string sheet(std::size_t size) {
  const std::uint32_t bits = (1536 - 1) | ((1728 - 1) << 14);
  std::string bytes = "RIFF" + le32(static_cast<std::uint32_t>(size - 8)) + "WEBPVP8L" +
                      le32(static_cast<std::uint32_t>(size - 20)) + "\x2f" + le32(bits);
  std::mt19937 random(7);
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random()));
  return bytes;
}

void install(const fs::path& pets, const std::string& id, const std::string& bytes) {
  fs::create_directories(pets / id);
  std::ofstream(pets / id / "pet.json", std::ios::binary)
      << R"({"format":"tessary-pet","id":")" << id << R"(","displayName":"Pet )" << id
      << R"(","description":"A pet","spritesheetPath":"spritesheet.webp","creator":null})";
  std::ofstream(pets / id / "spritesheet.webp", std::ios::binary) << bytes;
}

// A pets folder of `count` pets with sheets of `size` bytes, made once per shape.
fs::path pets_folder(int count, std::size_t size) {
  const fs::path pets =
      bench_root() / ("pets-" + std::to_string(count) + "-" + std::to_string(size));
  if (!fs::exists(pets)) {
    const std::string bytes = sheet(size);
    for (int i = 0; i < count; ++i) install(pets, "pet-" + std::to_string(i), bytes);
  }
  return pets;
}

constexpr std::size_t kTenMiB = 10'485'760;

void BM_PetConfig10MiB(benchmark::State& state) {
  ::setenv("TESSARY_PETS_DIR", pets_folder(1, kTenMiB).c_str(), 1);
  Settings settings;
  settings.petReference = "local:pet-0";
  for (auto _ : state) {
    PetConfig config = pet_config_from(settings);
    if (!config.spritesheet) return state.SkipWithError("sheet not sent");
    benchmark::DoNotOptimize(config);
  }
}

void BM_Base64ToolBaseline(benchmark::State& state) {
  const fs::path file = pets_folder(1, kTenMiB) / "pet-0" / "spritesheet.webp";
  const std::string command = "base64 -w0 '" + file.string() + "' > /dev/null";
  for (auto _ : state) {
    if (!bench::run_tool({"sh", "-c", command})) return state.SkipWithError("base64 failed");
  }
}

// The encoding alone, the largest part of the work above.
void BM_Base64Encode10MiB(benchmark::State& state) {
  const std::string bytes = sheet(kTenMiB);
  for (auto _ : state) benchmark::DoNotOptimize(base64_encode(bytes));
}

void BM_ListPets(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  ::setenv("TESSARY_PETS_DIR", pets_folder(10, size).c_str(), 1);
  for (auto _ : state) {
    auto pets = all_pet_infos();
    if (pets.size() != 11) return state.SkipWithError("pets missing");
    benchmark::DoNotOptimize(pets);
  }
}

BENCHMARK(BM_PetConfig10MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64ToolBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode10MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPets)->Arg(262'144)->Arg(kTenMiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessary

int main(int argc, char** argv) {
  return tessary::bench::run_benchmarks(argc, argv, tessary::bench_root());
}
