#include "OnlineComp.h"

#include "Init_DC.h"

namespace OnlineComp {

using namespace Init_DC;

void OnlineCompInit() {
  EC.DelayLine.fill(0);
}

}  // namespace OnlineComp
