// A column of the minimiser tests' basalt set up as a user would in a fresh
// program folder: the phases a user excludes with it, no farfield, 10 cm
// nodes at 1 kbar at the top, a temperature profile and trace elements of 1.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>

#include "driver/startup.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "support/scripted_host.h"

namespace zelvane::testing {

// The basalt (wt%), SiO2 .. S, and the phases a user would exclude with it:
// nepheline and leucite solid solutions, Hem-Ilm, Mt-Usp, ilmenite and the
// second liquid.
inline constexpr double kColumnBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                             11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};
inline constexpr int kColumnExcluded[] = {8, 9, 12, 13, 17, 38};

// A fresh program folder under the temporary folder, removed again.
struct ProgramFolder {
  explicit ProgramFolder(const std::string& name)
      : path(std::filesystem::temp_directory_path() /
             ("zelvane-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~ProgramFolder() { std::filesystem::remove_all(path); }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  std::filesystem::path path;
};

// The column's basalt with `water` wt% H2O, the other oxides as they are.
struct BasaltBulk {
  double wt[15];
};
inline BasaltBulk BasaltWithWater(double water) {
  BasaltBulk b{};
  for (int k = 0; k < 15; ++k) b.wt[k] = kColumnBasalt[k];
  b.wt[12] = water;  // H2O, the 13th oxide
  return b;
}

// The column's basalt with `water` wt% H2O, `co2` wt% CO2 and `s` wt% S.
inline BasaltBulk BasaltWithVolatiles(double water, double co2, double s) {
  BasaltBulk b = BasaltWithWater(water);
  b.wt[kCO2 - 1] = co2;
  b.wt[kS - 1] = s;
  return b;
}

// A model driven by the scripted host, as the program drives it.
struct Program {
  Program() : model(host) { host.flags = &model.flags; }
  ScriptedHost host;
  Model model;
};

// Sets up a started model `m` with a column of `nodes` nodes of 10 cm of
// `bulk`, from `bottomT` K at node 1 to `topT` K at the top node (linear),
// under infiltration (flux 1e-7 cm/s) or compaction, an entropy error limit
// of 50 and a save interval of 2, with the phases `excluded` excluded beside
// those a first start excludes.
inline void SetUpBasaltColumn(Model& m, int nodes, bool compaction, double bottomT, double topT,
                              const double (&bulk)[15] = kColumnBasalt,
                              std::span<const int> excluded = kColumnExcluded) {
  m.settings.thermo.PyxModel = 1;
  for (int ph : excluded) SetExcludeCheck(m, ph, kChecked);
  SetOption(m, compaction ? RunConstraintOption::Compact : RunConstraintOption::Infiltrate, true);
  auto& misc = m.fields.MiscForm.tbInput;
  misc(8).Set("50");  // entropy error limit
  misc(11).Set("2");  // save interval
  misc(14).Set("0");  // no farfield
  misc(15).Set(GeneralText(topT - kKelvin));
  misc(16).Set(GeneralText(bottomT - kKelvin));
  m.settings.boundary.PressureTop = 1000.0;
  m.settings.infiltration.FluxRate = 1e-7;
  m.col.NumNodes = nodes;
  m.col.ColumnLengthV = 10.0 * nodes;
  m.col.ColumnLength = 10.0 * nodes;
  DimensionArrays(m);
  m.col.NodeSpacing = 10.0;
  for (int n = 1; n <= nodes; ++n) {
    const double T = nodes > 1 ? bottomT + (topT - bottomT) * (n - 1) / (nodes - 1) : bottomT;
    m.col.InitialTemperature(n) = m.col.Temperature(n) = T;
    for (int k = 1; k <= kNumOxides; ++k) m.col.InputBulkOxide(n, k) = bulk[k - 1];
    for (int e = 1; e <= kNumTrace; ++e) m.col.TraceBulkInit(n, e) = 1.0;
  }
}

// Diffusion coefficients of the liquid oxides (SiO2 closing the liquids)
// and of the trace elements.
inline void SetDiffusion(Model& m, double D) {
  for (int k = 1; k <= kNumOxides; ++k) m.settings.diffusion.MassD(k, k) = k == kSiO2 ? 0.0 : D;
  m.settings.diffusion.MBOxide = kSiO2;
  m.fields.SetupDiffusionForm.txtbxOxide(31).Set(GeneralText(D));
}

}  // namespace zelvane::testing
