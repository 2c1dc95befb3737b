// Registration of the potassium, h, calcium, calcium-activated potassium, after-potential and persistent
// sodium channel classes.
#include "ADPO.h"
#include "AHPO.h"
#include "Bazh_KO.h"
#include "Brenk_HO.h"
#include "Brenk_KAO.h"
#include "Brenk_KDO.h"
#include "Brenk_KMO.h"
#include "Brenk_KO.h"
#include "Calmar_KO.h"
#include "ChannelFamilies.h"
#include "ChannelRegistry.h"
#include "Chow_KO.h"
#include "Cum_CaHO.h"
#include "Cum_CaTO.h"
#include "Cum_KAO.h"
#include "Cum_KDO.h"
#include "Cum_KO.h"
#include "Dest_CaHO.h"
#include "Dest_CaTO.h"
#include "Dest_KCaO.h"
#include "Dest_KMO.h"
#include "Dest_KO.h"
#include "Konon_NaPO.h"
#include "Migli_KO.h"
#include "Naundorf_KO.h"
#include "Shu_KO.h"
#include "White_AHPO.h"
#include "White_CaO.h"
#include "White_KO.h"

// Registers 27 classes, each under a string spelled exactly as its class name.
void RegisterPotassiumCalciumChannels() {
  // Potassium classes named by family; the Migliore, Naundorf and Shu ones are one-gate channels
  // in KSlot.
  RegisterChannel<TCalmarK>("TCalmarK");
  RegisterChannel<TDestexheK>("TDestexheK");
  RegisterChannel<TBrenkK>("TBrenkK");
  RegisterChannel<TMigliK>("TMigliK");
  RegisterChannel<TCumK>("TCumK");
  RegisterChannel<TChowK>("TChowK");
  RegisterChannel<TNaundorfK>("TNaundorfK");
  RegisterChannel<TWhiteK>("TWhiteK");
  RegisterChannel<TShuK>("TShuK");
  RegisterChannel<TBazhK>("TBazhK");

  // The KA, KM, KD and H classes of the Brenk, Cummins and Destexhe families.
  RegisterChannel<TBrenkKA>("TBrenkKA");
  RegisterChannel<TCumKA>("TCumKA");
  RegisterChannel<TBrenkKM>("TBrenkKM");
  RegisterChannel<TDestexheKM>("TDestexheKM");
  RegisterChannel<TBrenkKD>("TBrenkKD");
  RegisterChannel<TCumKD>("TCumKD");
  RegisterChannel<TBrenkH>("TBrenkH");

  // The CaT, CaH, White calcium and KCa classes.
  RegisterChannel<TDestexheCaT>("TDestexheCaT");
  RegisterChannel<TCumCaT>("TCumCaT");
  RegisterChannel<TDestexheCaH>("TDestexheCaH");
  RegisterChannel<TCumCaH>("TCumCaH");
  RegisterChannel<TWhiteCa>("TWhiteCa");
  RegisterChannel<TDestexheKCa>("TDestexheKCa");

  // The two AHP classes, the ADP class and the persistent sodium class.
  RegisterChannel<TAHP>("TAHP");
  RegisterChannel<TWhiteAHP>("TWhiteAHP");
  RegisterChannel<TADP>("TADP");
  RegisterChannel<TKononNaP>("TKononNaP");
}
