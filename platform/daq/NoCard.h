#pragma once
// The backend of a machine without a card driver: nothing can be opened, every call fails.
#include "DaqBackend.h"

namespace Daq {

// Status of every call of the "no card" backend.
constexpr std::int32_t kNoCardStatus = -100;

class NoCardBackend final : public Backend {
 public:
  bool CardPresent() const override { return false; }
  std::string_view Description() const override;

  DAQ_BACKEND_OPERATIONS(, override);
};

// The process-wide instance behind CurrentBackend() when no other backend is set.
NoCardBackend& NoCard();

}  // namespace Daq
