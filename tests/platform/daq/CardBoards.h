#pragma once
// Boards of the card tests, as their drivers test a command of their analog inputs (the constants are the
// drivers' own), for the simulated comedi core (ComediCoreModel::Board).
#include "ComediCoreModel.h"

namespace CardCases {

using Core = Daq::ComediCoreModel;

// ni_pcimio.c's PCI-MIO-16XE-50 under ni_mio_common.c: a scan timer and a conversion timer on a 50 ns
// timebase, conversions of at least 50 us.
inline Core::Board NiPciMio16Xe50() {
  Core::Board b;
  b.startSources = TRIG_NOW | TRIG_INT | TRIG_EXT;
  b.scanBeginSources = TRIG_TIMER | TRIG_EXT;
  b.convertSources = TRIG_TIMER | TRIG_EXT;
  b.conversionNs = 50000;
  b.scanTimebaseNs = b.convertTimebaseNs = 50;
  b.longestScanNs = 50ull * 0xffffff;
  b.longestConvertNs = 50ull * 0xffff;
  return b;
}
// cb_pcidas.c's PCI-DAS1602/16: scans that follow conversions timed by an 8254 cascade at 10 MHz (or bursts
// at a scan timer), conversions of at least 5 us.
inline Core::Board PciDas1602_16() {
  Core::Board b;
  b.startSources = TRIG_NOW | TRIG_EXT;
  b.scanBeginSources = TRIG_FOLLOW | TRIG_TIMER | TRIG_EXT;
  b.convertSources = TRIG_TIMER | TRIG_NOW | TRIG_EXT;
  b.followOrBurst = true;
  b.conversionNs = 5000;
  b.timer = Core::Board::Timer::Cascade8254;
  b.scanTimebaseNs = b.convertTimebaseNs = 100;
  return b;
}
// das16.c's CIO-DAS16/330 without burst mode: scans only follow conversions, timed by an 8254 cascade at its
// default 1 MHz; conversions of at least 3.03 us.
inline Core::Board CioDas16_330() {
  Core::Board b;
  b.startSources = TRIG_NOW;
  b.scanBeginSources = TRIG_FOLLOW;
  b.convertSources = TRIG_TIMER | TRIG_EXT;
  b.followOrBurst = true;
  b.conversionNs = 3030;
  b.timer = Core::Board::Timer::Cascade8254;
  b.scanTimebaseNs = b.convertTimebaseNs = 1000;
  return b;
}
// dt3000.c's DT3001: counted acquisitions only; a scan timer of 100 ns steps and a conversion timer of 50 ns
// steps, a scan no shorter than one conversion of 3 us.
inline Core::Board Dt3001() {
  Core::Board b;
  b.scanBeginSources = TRIG_TIMER;
  b.convertSources = TRIG_TIMER;
  b.stopSources = TRIG_COUNT;
  b.conversionNs = 3000;
  b.scanAtLeastOneConversion = true;
  b.scanTimebaseNs = 100;
  b.convertTimebaseNs = 50;
  b.longestScanNs = 100ull * 16 * 65535;
  b.longestConvertNs = 50ull * 16 * 65535;
  return b;
}
}  // namespace CardCases
