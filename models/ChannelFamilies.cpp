#include "ChannelFamilies.h"

void RegisterAllChannelFamilies() {
  // Each family adds one declaration in ChannelFamilies.h and one call line here.
  RegisterSodiumChannels();
  RegisterPotassiumCalciumChannels();
  RegisterMarkovSodiumChannels();
}
