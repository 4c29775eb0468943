// Cooling paths of the minimiser's basalt under the activity models whose
// composition fits meet the edges of their composition space (the non-simple
// spinel, the quadrilateral and eight-component pyroxenes), shared by the
// default tests and the long ones.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/minimiser.h"
#include "equilibrium_fixture.h"
#include "state/workspace.h"

namespace zelvane {

class EdgeModelsPath : public EquilibriumTest {
 protected:
  // The options as the dialog sets them; phases 8, 9, 12, 13, 17 and 38
  // excluded as in the minimiser's tests.
  void Use(int pyxModel, bool simpleSpinel) {
    ThermoOptions& o = m.settings.thermo;
    o.PyxModel = pyxModel;
    o.SimpleModel(5) = pyxModel == 1;
    o.SimpleModel(7) = simpleSpinel;
    for (int p : {8, 9, 12, 13, 17, 38}) o.Excluded(p) = true;
    UpdatePhaseConstants(m.db, o);
    const double wt[15] = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0};
    Array1<double> oxides(Bounds(1, 15)), moles(Bounds(1, 15));
    for (int i = 1; i <= 15; ++i) oxides(i) = wt[i - 1];
    NormalizeOxides(ws, oxides);
    OxideMoles(ws, oxides, moles);
    MolesComponents(ws, moles, ws.eq.BulkMoles);
    ws.eq.HoldTP = true;
    ws.eq.FixedSMode = false;
  }
  void ColdStart() {
    EquilibriumState& eq = ws.eq;
    eq.NumStable = 0;
    eq.StablePhase.Fill(0);
    eq.Nsave.Fill(0.0);
    for (int i = 1; i <= 15; ++i) eq.Nsave(i) = eq.BulkMoles(i);
  }
  bool Present(int p) const {
    for (int i = 1; i <= ws.eq.NumStable; ++i)
      if (ws.eq.StablePhase(i) == p) return true;
    return false;
  }
  // Minimises at T (K) and P (bar) from the start in place; true when the
  // result holds: no flag and the bulk held (with `band`, also every present
  // phase within the band in which a phase stays, 100 J/mol).
  bool Minimise(double T, double P) {
    m.flags.ErrorFlag = false;
    CalcStablePhases(ws, T, P, false);
    if (m.flags.ErrorFlag) return false;
    for (int c = 1; c <= 15; ++c)
      if (!(std::abs(ws.eq.Nsave(c) + ws.eq.SolidMoles(c) - ws.eq.BulkMoles(c)) <= 1e-8)) return false;
    for (int i = 1; i <= ws.eq.NumStable && band; ++i)
      if (!(std::abs(ws.phase.PhaseAffinity(ws.eq.StablePhase(i))) < 100.0)) return false;
    return true;
  }
  bool band = true;
  // The lowest affinity (J/mol) of a phase that may form but is left out of
  // the result: below -20 a saturated phase is missing (the initial state's
  // own test of a node).
  double LeftOutAffinity() const {
    double lowest = 0.0;
    for (int p = 1; p <= kNumPhases; ++p)
      if (!Present(p) && !m.settings.thermo.Excluded(p)) lowest = std::min(lowest, ws.phase.PhaseAffinity(p));
    return lowest;
  }
  // The first phase, in phase order, that the result's saturation state
  // puts outside the minimiser's own thresholds, 0 for none: a phase present
  // at 100 J/mol or more from equilibrium (where a phase leaves), or one
  // absent that may form (not excluded, not barred by silica, ilmenite or
  // biotite present) supersaturated below -10 J/mol (where a phase enters).
  // Under the shared pyroxene models an absent pyroxene that reads its
  // present twin's affinity (within 0.5 J/mol) is that solution, present.
  int OffThresholds() const {
    const Array1<double>& a = ws.phase.PhaseAffinity;
    for (int p = 1; p <= kNumPhases; ++p) {
      if (Present(p)) {
        if (!(std::abs(a(p)) < 100.0)) return p;
        continue;
      }
      if (m.settings.thermo.Excluded(p)) continue;
      if ((p == 16 || p == 17 || p == 18) && (Present(16) || Present(17) || Present(18))) continue;
      const int twin = p == 4 ? 5 : p == 5 ? 4 : 0;
      if (m.settings.thermo.PyxModel != 1 && twin != 0 && Present(twin) && std::abs(a(p) - a(twin)) <= 0.5)
        continue;
      if (!(a(p) >= -10.0)) return p;
    }
    return 0;
  }
  // A phase name without the padding of its fixed-length text.
  std::string NameOf(int p) const {
    std::string name = ws.db.phases.PhaseName(p);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  // A 5 kbar path from `from` down in 5 K steps under `pyxModel`, simple
  // spinel: every point that converges lies within the thresholds, and
  // every other point is flagged with a report that names a phase its state
  // puts outside them. The temperatures of the flagged points, their
  // reports in `reports`. (From the
  // liquidus: 1627 K holds no phase, 1622 K spinel.)
  std::vector<double> ThresholdPath(int pyxModel, int points, double from = 1627.0) {
    Use(pyxModel, true);
    band = false;
    std::vector<double> flagged;
    reports.clear();
    tm.host.eventLog.clear();
    Path(from, 5.0, points, 5000.0, [&](double T, bool ok) {
      const std::string at = std::to_string(T) + " K, PyxModel " + std::to_string(pyxModel);
      const int p = OffThresholds();
      if (ok) {
        EXPECT_EQ(p, 0) << at << ": phase " << p << " at " << (p ? ws.phase.PhaseAffinity(p) : 0.0) << " J/mol";
      } else {
        flagged.push_back(T);
        reports.push_back(Log());
        EXPECT_TRUE(m.flags.ErrorFlag) << at;
        EXPECT_FALSE(Log().empty()) << at;
        // A report of the thresholds names a phase the state puts outside them.
        if (Log().find("Phase ") != std::string::npos) {
          ASSERT_NE(p, 0) << at << "\n" << Log();
          EXPECT_NE(Log().find("Phase " + NameOf(p) + " "), std::string::npos) << at << "\n" << Log();
        }
      }
      tm.host.eventLog.clear();
    });
    return flagged;
  }
  std::vector<std::string> reports;  // of ThresholdPath's flagged points
  // A cooling path, each point warm from the one before (cold after a
  // failure); the number of points that failed.
  template <class Each>
  int Path(double from, double step, int points, double P, Each each) {
    int failed = 0;
    bool warm = false;
    for (int k = 0; k < points; ++k) {
      const double T = from - step * k;
      if (!warm) ColdStart();
      warm = Minimise(T, P);
      if (!warm) ++failed;
      each(T, warm);
    }
    return failed;
  }
};

}  // namespace zelvane
