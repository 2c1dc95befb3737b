#pragma once
// Clampdeck's windows on the passive model cell (model neuron "Passive" of area 21e-5 cm^2: G_L 10 nS,
// tau_m 21 ms) with warnings on stderr: the common start of the picture tools.
#include <QComboBox>
#include <cstdio>
#include <string>

#include "ClampdeckStart.h"
#include "DCUnit1.h"

inline TDCForm1& ShowOnPassiveModelCell(TClampdeck& clampdeck) {
  clampdeck.DCForm1->Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
  clampdeck.Show();
  TDCForm1& form = *clampdeck.DCForm1;
  form.ComboBox2->setCurrentIndex(0);  // "No DAQ-card": the model cell
  form.ComboBox5->setCurrentText(QStringLiteral("Passive"));
  form.DDSpinEdit42->SetValue(21);  // Area*10^5, cm^2
  return form;
}
