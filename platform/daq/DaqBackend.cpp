#include "DaqBackend.h"

#include <atomic>

#include "NoCard.h"

namespace Daq {

namespace {
// Read by the acquisition thread, set by the GUI thread between traces.
std::atomic<Backend*> current{nullptr};
}  // namespace

Backend& CurrentBackend() {
  Backend* b = current.load(std::memory_order_acquire);
  return b ? *b : NoCard();
}

void SetCurrentBackend(Backend* backend) {
  current.store(backend, std::memory_order_release);
}

}  // namespace Daq
