// Cost of one page-permission decision at steady state, the way the bridge
// takes it: the page's verdict kept for the address the page view reports
// (compared with that address on every call), then the look-up. Counts heap
// allocations per decision as well; the goal is none. The classification
// that a new address costs once is measured beside it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>

#include "core/permissions/operations.hpp"
#include "core/permissions/permission_table.hpp"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Every heap allocation of the process passes here. GCC takes the free() in
// the matching deletes for a mismatch with the built-in new; it is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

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

void decide(benchmark::State& state, std::string_view operation, const std::string& address, bool expected) {
  quorin::PageVerdictCache cache;
  if (table().allows(operation, kMainWindow, cache.verdict_for(table(), address)) != expected) {
    state.SkipWithError("unexpected decision");
    return;
  }
  const std::uint64_t allocations_before = allocations.load();
  for (auto _ : state) {
    const quorin::PageVerdict& page = cache.verdict_for(table(), address);
    benchmark::DoNotOptimize(table().allows(operation, kMainWindow, page));
  }
  state.counters["allocations_per_decision"] =
      static_cast<double>(allocations.load() - allocations_before) / static_cast<double>(state.iterations());
}

void classify(benchmark::State& state, const std::string& address) {
  for (auto _ : state) benchmark::DoNotOptimize(quorin::PageVerdict::classify(table(), address));
}

const std::string kTenantPage = "https://t1.quorin.test/equipment/devices?page=2#top";
const std::string kBuiltInPage = "quorin://localhost/index.html";
const std::string kOtherPage = "https://t1.evil.example/home";
const std::string kMebibytePage = "https://t1.quorin.test/" + std::string(1 << 20, 'a');

void BM_DecideAdmittedTenantPage(benchmark::State& state) {
  decide(state, quorin::operations::kDesktopNotify, kTenantPage, true);
}
void BM_DecideAdmittedBuiltInContent(benchmark::State& state) {
  decide(state, quorin::operations::kWindowMinimize, kBuiltInPage, true);
}
void BM_DecideRefusedOtherDomain(benchmark::State& state) {
  decide(state, quorin::operations::kDesktopNotify, kOtherPage, false);
}
void BM_DecideRefusedUnknownOperation(benchmark::State& state) {
  decide(state, quorin::operations::kWindowShow, kTenantPage, false);
}
void BM_DecideMebibyteAddress(benchmark::State& state) {
  decide(state, quorin::operations::kDesktopNotify, kMebibytePage, true);
}
void BM_ClassifyTenantPage(benchmark::State& state) { classify(state, kTenantPage); }
void BM_ClassifyMebibyteAddress(benchmark::State& state) { classify(state, kMebibytePage); }

BENCHMARK(BM_DecideAdmittedTenantPage);
BENCHMARK(BM_DecideAdmittedBuiltInContent);
BENCHMARK(BM_DecideRefusedOtherDomain);
BENCHMARK(BM_DecideRefusedUnknownOperation);
BENCHMARK(BM_DecideMebibyteAddress);
BENCHMARK(BM_ClassifyTenantPage);
BENCHMARK(BM_ClassifyMebibyteAddress);

}  // namespace

BENCHMARK_MAIN();
