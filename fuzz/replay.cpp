// SPDX-License-Identifier: Apache-2.0
// Runs a fuzz target once on each input it is given, without libFuzzer: so
// that any build (the sanitizer builds among them, with either compiler)
// replays the corpus the fuzzer keeps. Takes files and folders of files; a
// folder that is not there holds no input (a corpus not yet grown). Answers 0
// once every input has run; a finding stops it as it would stop the fuzzer.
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
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  long inputs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path = argv[i];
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
  }
  std::printf("%ld inputs replayed\n", inputs);
  return 0;
}
