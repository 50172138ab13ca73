// Runs a fuzz target's input function once for each file named on the
// command line, and for every file below each directory named, without
// libFuzzer: any compiler with sanitizers can replay a corpus this way.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

static std::vector<std::string> inputs_below(const std::string& name) {
  std::vector<std::string> paths;
  std::error_code error;
  if (!std::filesystem::is_directory(name, error)) return {name};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(name, error))
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  return paths;
}

int main(int argc, char** argv) {
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::string& path : inputs_below(argv[i])) {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "%s: can't read %s\n", argv[0], path.c_str());
        return 1;
      }
      const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>()};
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++replayed;
    }
  }
  std::printf("%s: %d inputs replayed\n", argv[0], replayed);
  return 0;
}
