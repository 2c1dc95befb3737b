// Clampdeck: the dynamic-clamp acquisition program.
#include "ClampdeckStart.h"

int main(int argc, char** argv) {
  return ClampdeckStart(argc, argv);
}
