// Nanoseconds per access decision of the page-permission table.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"

namespace {

constexpr std::string_view kDomain = "quorin.test";
constexpr std::string_view kMainWindow = "main";

const quorin::PermissionTable& table() {
  static const quorin::PermissionTable instance = [] {
    auto built = quorin::PermissionTable::build(kDomain);
    if (!built) {
      std::cerr << built.error().text << '\n';
      std::abort();
    }
    return std::move(*built);
  }();
  return instance;
}

void decide(benchmark::State& state, std::string_view operation, std::string_view url, bool expected) {
  const quorin::PageOrigin origin = quorin::page_origin_of(url);
  if (table().allows(operation, kMainWindow, origin) != expected) {
    state.SkipWithError("unexpected decision");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(table().allows(operation, kMainWindow, origin));
  }
}

void BM_AdmittedTenantPage(benchmark::State& state) {
  decide(state, quorin::operations::kDesktopNotify, "https://t1.quorin.test/home?tab=1#top", true);
}
void BM_AdmittedBuiltInContent(benchmark::State& state) {
  decide(state, quorin::operations::kWindowMinimize, "quorin://localhost/index.html", true);
}
void BM_RefusedOtherDomain(benchmark::State& state) {
  decide(state, quorin::operations::kDesktopNotify, "https://t1.evil.example/home", false);
}
void BM_RefusedUnknownOperation(benchmark::State& state) {
  decide(state, quorin::operations::kWindowShow, "https://t1.quorin.test/home", false);
}

BENCHMARK(BM_AdmittedTenantPage);
BENCHMARK(BM_AdmittedBuiltInContent);
BENCHMARK(BM_RefusedOtherDomain);
BENCHMARK(BM_RefusedUnknownOperation);

}  // namespace

BENCHMARK_MAIN();
