#pragma once
// A fresh main window over freshly reset acquisition globals, with its warnings and hooks recorded.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <memory>
#include <string>
#include <vector>

#include "DCUnit1.h"
#include "EngineSinks.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "recordings/AcqStateReset.h"

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    Measurement::Choices = {};
    form = std::make_unique<TDCForm1>();
    form->Hooks.Warning = [this](const std::string& w) { warnings.push_back(w); };
    form->Hooks.DynVcInit = [this] { calls.push_back("DynVcInit"); };
    form->Hooks.DynVcRestore = [this] { calls.push_back("DynVcRestore"); };
    form->Hooks.ClearLogPlot = [this] { calls.push_back("ClearLogPlot"); };
  }
  void TearDown() override {
    form.reset();
    EngineSinks::Reset();
  }

  // The rig chosen in the form ("Brasko") applied, as the first show does.
  void StartUp() { form->ApplyRigDefaults(); }

  std::unique_ptr<TDCForm1> form;
  std::vector<std::string> warnings;
  std::vector<std::string> calls;
};
