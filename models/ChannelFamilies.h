#pragma once
// One registration function per channel family; each family adds its declaration here and one call line in
// RegisterAllChannelFamilies (ChannelFamilies.cpp). See ChannelRegistry.h.

// Registers every channel family; called once by the registry on its first lookup.
void RegisterAllChannelFamilies();

// Families (one line each):
void RegisterSodiumChannels();  // transient and resurgent Hodgkin-Huxley sodium
void RegisterPotassiumCalciumChannels();  // potassium, h, calcium, KCa, after-potential, persistent sodium
// Markov sodium: TBrenkNa, TBrenkNaR, TMilescuNa, TMilescuNaR.
void RegisterMarkovSodiumChannels();
