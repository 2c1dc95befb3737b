// Tracedeck: the offline viewer of recordings.
#include "viewer/TracedeckStart.h"

int main(int argc, char** argv) {
  return TracedeckStart(argc, argv);
}
