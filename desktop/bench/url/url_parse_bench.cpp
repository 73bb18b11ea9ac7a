// Nanoseconds per byte of our URL parser on ordinary addresses and on
// addresses of a mebibyte. run_url_bench.sh runs it beside the page engine's
// own parse of the same addresses (engine_url_bench).

#include <benchmark/benchmark.h>

#include "bench_addresses.hpp"
#include "core/url/url.hpp"

namespace {

void parse_set(benchmark::State& state, const quorin::bench::BenchAddress& set) {
  for (const auto& address : set.addresses) {
    if (!quorin::url::parse(address).ok()) {
      state.SkipWithError("an address does not parse");
      return;
    }
  }
  for (auto _ : state) {
    for (const auto& address : set.addresses) benchmark::DoNotOptimize(quorin::url::parse(address));
  }
  const auto bytes = static_cast<double>(quorin::bench::total_bytes(set));
  state.counters["ns_per_byte"] = benchmark::Counter(
      bytes * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const auto registered = [] {
  for (const auto& set : quorin::bench::bench_addresses()) {
    benchmark::RegisterBenchmark(("BM_UrlParse/" + set.name).c_str(), parse_set, set);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
