// SPDX-License-Identifier: Apache-2.0
// Runs a fuzz target once on each input it is given, without libFuzzer: so
// that any build (the sanitizer builds among them, with either compiler)
// replays the corpus the fuzzer keeps. Takes the target's seeds, a folder
// that must hold at least one input (a folder left empty is a target that
// no test runs), then more files and folders of files; a further folder that
// is not there holds no input (a corpus not yet grown). Answers 0 once every
// input has run, 1 when the seeds hold none; a finding stops it as it would
// stop the fuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
// Only the targets that set something up define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

void replay(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
  // As libFuzzer does, an empty input too comes at an address.
  static const std::uint8_t nothing = 0;
  LLVMFuzzerTestOneInput(
      bytes.empty() ? &nothing : reinterpret_cast<const std::uint8_t *>(bytes.data()),
      bytes.size());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s SEEDS_FOLDER [FILE_OR_FOLDER...]\n", argv[0]);
    return 2;
  }
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  long inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
    const long before = inputs;
    if (std::filesystem::is_directory(path)) {
      for (const auto &entry : std::filesystem::directory_iterator(path)) {
        if (!entry.is_regular_file()) continue;
        replay(entry.path());
        ++inputs;
      }
    } else if (std::filesystem::is_regular_file(path)) {
      replay(path);
      ++inputs;
    }
    if (i == 1 && inputs == before) {
      std::fprintf(stderr,
                   "%s holds no seeds: each fuzz target's folder of fuzz/corpus holds inputs"
                   " (fuzz/make_seeds.py writes them)\n",
                   argv[1]);
      return 1;
    }
  }
  std::printf("%ld inputs replayed\n", inputs);
  return 0;
}
