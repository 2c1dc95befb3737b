// Registration of the Hodgkin-Huxley sodium channels (transient and resurgent slots).
#include "Bazh_NaO.h"
#include "Bazh_NaRO.h"
#include "BrenkMS_NaO.h"
#include "BrenkMS_NaRO.h"
#include "Calmar_NaO.h"
#include "Calmar_NaRO.h"
#include "ChannelFamilies.h"
#include "ChannelRegistry.h"
#include "Chow_NaO.h"
#include "Chow_NaRO.h"
#include "Cum_NaO.h"
#include "Cum_NaRO.h"
#include "Fleid_NaO.h"
#include "Migli_NaO.h"
#include "Migli_NaRO.h"
#include "Naundorf_NaO.h"
#include "Shu_NaO.h"
#include "Shu_NaRO.h"
#include "White2_NaO.h"
#include "White_NaO.h"

// Registers eleven transient classes and then seven resurgent ones, each under a name that matches
// its class name letter for letter. The Fleid, Naundorf, White and White2 models have no resurgent
// entry, so a resurgent slot can only pick among the Calmar, Cummins, Migliore, BrenkMS, Chow, Shu
// and Bazhenov laws. A new class needs a line here and its header above.
void RegisterSodiumChannels() {
  RegisterChannel<TCalmarNa>("TCalmarNa");
  RegisterChannel<TCumNa>("TCumNa");
  RegisterChannel<TMigliNa>("TMigliNa");
  RegisterChannel<TBrenkMSNa>("TBrenkMSNa");
  RegisterChannel<TChowNa>("TChowNa");
  RegisterChannel<TShuNa>("TShuNa");
  RegisterChannel<TNaundorfNa>("TNaundorfNa");
  RegisterChannel<TWhiteNa>("TWhiteNa");
  RegisterChannel<TWhite2Na>("TWhite2Na");
  RegisterChannel<TFleidNa>("TFleidNa");
  RegisterChannel<TBazhNa>("TBazhNa");
  RegisterChannel<TCalmarNaR>("TCalmarNaR");
  RegisterChannel<TCumNaR>("TCumNaR");
  RegisterChannel<TMigliNaR>("TMigliNaR");
  RegisterChannel<TBrenkMSNaR>("TBrenkMSNaR");
  RegisterChannel<TChowNaR>("TChowNaR");
  RegisterChannel<TShuNaR>("TShuNaR");
  RegisterChannel<TBazhNaR>("TBazhNaR");
}
