// Cost of answering a request for the web client's main script from the
// program's own table, against a plain copy of the same decompressed bytes:
//   built_in_files_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/built_in_files/built_in_content_address.hpp"
#include "core/built_in_files/generated_table.hpp"
#include "core/built_in_files/serve_built_in_content.hpp"

namespace quorin {
namespace {

constexpr std::string_view kMainScriptPrefix = "/assets/index-";
constexpr std::string_view kScriptSuffix = ".js";
constexpr std::string_view kWindowOrigin = "https://connect.quorin.test";
constexpr std::string_view kClientRoute = "/equipment/devices";

// The main script module: the largest "/assets/index-*.js" of the table.
const BuiltInFileEntry& main_script() {
  const BuiltInFileEntry* found = nullptr;
  for (const BuiltInFileEntry& slot : generated_built_in_files().slots) {
    if (slot.key.starts_with(kMainScriptPrefix) && slot.key.ends_with(kScriptSuffix) &&
        (found == nullptr || slot.size > found->size)) {
      found = &slot;
    }
  }
  if (found == nullptr) {
    throw std::runtime_error("no main script in the built-in file table");
  }
  return *found;
}

void report_size(benchmark::State& state, std::size_t bytes) {
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_ServeMainScript(benchmark::State& state) {
  const BuiltInFileEntry& script = main_script();
  const std::string address = std::string(kBuiltInContentAddress) + std::string(script.key);
  for (auto _ : state) {
    BuiltInResponse response = serve_built_in_content(generated_built_in_files(), address, kWindowOrigin);
    benchmark::DoNotOptimize(response.body.data());
  }
  report_size(state, script.size);
}
BENCHMARK(BM_ServeMainScript);

// The floor: a fresh buffer holding the same bytes, as a response needs one.
void BM_CopyMainScript(benchmark::State& state) {
  const BuiltInBytes source = *decompress_built_in_stream(main_script());
  for (auto _ : state) {
    BuiltInBytes copy(source.size());
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  report_size(state, source.size());
}
BENCHMARK(BM_CopyMainScript);

void BM_DecompressMainScript(benchmark::State& state) {
  const BuiltInFileEntry& script = main_script();
  for (auto _ : state) {
    auto bytes = decompress_built_in_stream(script);
    benchmark::DoNotOptimize(bytes->data());
  }
  report_size(state, script.size);
}
BENCHMARK(BM_DecompressMainScript);

// A client route: three missed look-ups, then the entry page as UTF-8 text.
void BM_ServeClientRoute(benchmark::State& state) {
  const std::string address = std::string(kBuiltInContentAddress) + std::string(kClientRoute);
  std::size_t bytes = 0;
  for (auto _ : state) {
    BuiltInResponse response = serve_built_in_content(generated_built_in_files(), address, kWindowOrigin);
    bytes = response.body.size();
    benchmark::DoNotOptimize(response.body.data());
  }
  report_size(state, bytes);
}
BENCHMARK(BM_ServeClientRoute);

void BM_FindEntry(benchmark::State& state) {
  const std::string key(main_script().key);
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_built_in_entry(generated_built_in_files(), key));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntry);

}  // namespace
}  // namespace quorin

BENCHMARK_MAIN();
