#pragma once
// The main of a benchmark whose fixture works in a scratch directory it made current: runs the benchmarks,
// then leaves and removes that directory.
#include <benchmark/benchmark.h>

#include <filesystem>

inline int RunBenchmarksThenRemoveScratch(int argc, char** argv, bool (*scratchMade)()) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (scratchMade()) {
    const std::filesystem::path dir = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
  }
  return 0;
}
