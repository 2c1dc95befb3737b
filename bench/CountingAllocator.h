#pragma once
// Replaces the global operator new and delete of a benchmark program with ones that count allocations, so a
// benchmark can show that its timed loop allocates nothing. The replacements are definitions: include this in
// exactly one source file of the program.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace CountingAllocator {

inline std::atomic<std::uint64_t> allocations{0};

// Allocations made through operator new since the program started.
inline std::uint64_t Count() {
  return allocations.load(std::memory_order_relaxed);
}

// Out of line, so that the compiler does not pair the replaced operator new with free() and warn.
[[gnu::noinline]] inline void Release(void* p) noexcept {
  std::free(p);
}

}  // namespace CountingAllocator

void* operator new(std::size_t size) {
  CountingAllocator::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  CountingAllocator::allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
  CountingAllocator::Release(p);
}
void operator delete[](void* p) noexcept {
  CountingAllocator::Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  CountingAllocator::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  CountingAllocator::Release(p);
}
