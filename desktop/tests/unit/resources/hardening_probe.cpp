// A small program built with the same hardening as the shell, so that the image
// checks have something to look at whose code certainly uses a stack buffer, a
// fortifiable libc call and library templates.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr std::size_t kBufferSize = 64;
}

// Not static: with exports switched on it would show in the dynamic symbol table.
extern "C" int quorin_probe_copy(const char* text) {
  char buffer[kBufferSize];
  std::strcpy(buffer, text);  // length unknown at compile time: checked copy
  return std::printf("%s\n", buffer);
}

int main(int argc, char** argv) {
  // The standard library's templates keep default visibility under
  // -fvisibility=hidden, so only the link decides whether their instances
  // end up exported.
  const std::vector<std::string> words(argv, argv + argc);
  return quorin_probe_copy(words.size() > 1 ? words[1].c_str() : "probe") < 0;
}
