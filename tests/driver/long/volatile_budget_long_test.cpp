// Long runs of wet columns holding carbon dioxide or sulfur beside their
// water, every step of every pass wrapped: each changes the column's
// inventory per unit area by what it books as entered and left, within 1e-12
// of the inventory for every oxide of at least 0.1 wt% (Fe2O3 and FeO among
// them), for H2O, CO2 and S whatever their amount, for Cr2O3, Ni, La and the
// mass, and no node or step fails. The largest miss of each step is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>

#include "support/booked_run.h"

namespace zelvane {
namespace {

using testing::BasaltWithVolatiles;
using testing::StepBooks;
using testing::WetPile;

using VolatileRun = testing::BookedRun;

void RunAndCheck(const VolatileRun& r) {
  StepBooks books;
  testing::RunWithBooks(r, books);
}

// The set-up of the wet pile `w` of `bulk` with a 1240 C magma between its
// 1150 C ends.
std::function<void(Model&)> MagmaBetween(WetPile w, testing::BasaltBulk bulk) {
  w.bulk = bulk;
  w.magmaT = 1513.15;
  return [w](Model& m) { testing::SetUpWetPile(m, w); };
}

// The drip column: the wet pile at 1150 C with a 1240 C magma between,
// infiltrated by the listed basalt at 1200 C, with drip, mixing, growth from
// the top and diffusion.
VolatileRun DripColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes, MagmaBetween({"", CrystalOption::Drip, true, true, false}, bulk), [](Model& m) {
            testing::FindMagmaProperties(m, 20);
            SetOption(m, CrystalOption::Drip, true);
            SetOption(m, MixingOption::Mix, true);
            m.fields.MiscForm.tbInput(13).Set("0.99");
          }};
}

// The settling column: 1200 (or `bottomT` K) to 1150 C, the listed basalt,
// settling and mixing chosen before the initial state, growth from the top,
// diffusion.
VolatileRun SettlingColumn(const std::string& name, int passes, testing::BasaltBulk bulk,
                           double bottomT = 1473.15) {
  return {name, passes,
          [bulk, bottomT](Model& m) {
            testing::SetUpBasaltColumn(m, 20, false, bottomT, 1423.15, bulk.wt);
            testing::SetDiffusion(m, 1e-6);
            testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
            testing::SetUpInflation(m, false, 1e6);
            SetOption(m, CrystalOption::BottomAccum, true);
            SetOption(m, MixingOption::Mix, true);
          },
          [](Model& m) { testing::FindMagmaProperties(m, 20); }};
}

// A hot magma (nodes 7-19 at 1250 C) between the 1150 C pile and top node,
// infiltrated by the listed basalt at 1200 C, with settling, mixing, growth
// from the top and diffusion. The gas the magma gives off gathers in the
// pile-top node, a third of its mass with H2S among its species.
VolatileRun HotMagmaSettling(const std::string& name, int passes, testing::BasaltBulk bulk) {
  WetPile w{"", CrystalOption::BottomAccum, true, true, false};
  w.bulk = bulk;
  w.magmaT = 1523.15;
  return {name, passes,
          [w](Model& m) {
            testing::SetUpWetPile(m, w);
            SetOption(m, CrystalOption::BottomAccum, true);
            SetOption(m, MixingOption::Mix, true);
          },
          [](Model& m) { testing::FindMagmaProperties(m, 20); }};
}

// A 1350 C magma between 1120 C ends whose top cools by 5000 K a day, so
// that the top node crystallises and drips in the run, with mixing, growth
// from the top and diffusion: after the drip the new top node starts from
// the dripped node's warm start.
VolatileRun DripInTheRun(const std::string& name, int passes, testing::BasaltBulk bulk) {
  WetPile w{"", CrystalOption::Drip, true, true, false};
  w.bulk = bulk;
  w.magmaT = 1623.15;
  return {name, passes,
          [w](Model& m) {
            testing::SetUpWetPile(m, w);
            for (int n : {1, 2, 3, 4, 5, 6, 20}) m.col.InitialTemperature(n) = m.col.Temperature(n) = 1393.15;
            m.fields.MiscForm.tbInput(15).Set("1120");
            m.fields.MiscForm.tbInput(16).Set("1120");
          },
          [](Model& m) {
            testing::FindMagmaProperties(m, 20);
            SetOption(m, CrystalOption::Drip, true);
            SetOption(m, MixingOption::Mix, true);
            m.fields.MiscForm.tbInput(13).Set("0.99");
            m.fields.MiscForm.tbInput(4).Set("800");  // the top may cool to 800 C
            m.fields.MiscForm.tbInput(6).Set("-5000");
            m.settings.boundary.TopCoolRate = -5000.0 / 86400.0;
          }};
}

// The crystal-rich column with 8 wt% H2O under compaction, its pile top put
// at node 12 after the initial state.
VolatileRun VeryWetCompactingColumn(const std::string& name, int passes) {
  return {name, passes,
          [](Model& m) {
            testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, testing::BasaltWithWater(8.0).wt);
          },
          [](Model& m) {
            m.col.TopNode = 12;
            m.col.PileTop = 115.0;
          }};
}

// Compaction with drip (0.95) and growth from the centre, a 1240 C magma
// between 1150 C ends.
VolatileRun CompactingDripColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  WetPile w{"", CrystalOption::Drip, false, true, true};
  w.centreGrowth = true;
  return {name, passes, MagmaBetween(w, bulk), [](Model& m) {
            testing::FindMagmaProperties(m, 10);
            SetOption(m, CrystalOption::Drip, true);
            m.fields.MiscForm.tbInput(13).Set("0.95");
          }};
}

// Local equilibrium under infiltration by the listed basalt, a 1240 C magma
// between 1150 C ends.
VolatileRun LocalColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes, MagmaBetween({"", CrystalOption::Local, false, false, false}, bulk),
          [](Model& m) { SetOption(m, CrystalOption::Local, true); }};
}

const VolatileRun kRuns[] = {
    DripColumn("DripColumn2H2O05CO2", 200, BasaltWithVolatiles(2.0, 0.5, 0.0)),
    DripColumn("DripColumn2H2O02S", 200, BasaltWithVolatiles(2.0, 0.0, 0.2)),
    SettlingColumn("SettlingColumn4H2O02S", 200, BasaltWithVolatiles(4.0, 0.0, 0.2)),
    DripColumn("DripColumn4H2O1CO202S", 200, BasaltWithVolatiles(4.0, 1.0, 0.2)),
    DripColumn("DripColumn4H2O1CO201S", 200, BasaltWithVolatiles(4.0, 1.0, 0.1)),
    VeryWetCompactingColumn("CompactingColumn8H2OPileTop12", 1000),
    CompactingDripColumn("CompactingDripCentreGrowth4H2O1CO2", 1000, BasaltWithVolatiles(4.0, 1.0, 0.0)),
    LocalColumn("LocalInfiltration3H2O02S", 1000, BasaltWithVolatiles(3.0, 0.0, 0.2)),
    LocalColumn("LocalInfiltration3H2O05CO2", 1000, BasaltWithVolatiles(3.0, 0.5, 0.0)),
    HotMagmaSettling("HotMagmaSettling6H2O03S", 200, BasaltWithVolatiles(6.0, 0.0, 0.3)),
    HotMagmaSettling("HotMagmaSettling6H2O1CO203S", 200, BasaltWithVolatiles(6.0, 1.0, 0.3)),
    SettlingColumn("SettlingColumn1197C6H2O03S", 200, BasaltWithVolatiles(6.0, 0.0, 0.3), 1470.15),
    DripInTheRun("DripInTheRun2H2O01S", 200, BasaltWithVolatiles(2.0, 0.0, 0.1)),
};

class VolatileBudgetLong : public ::testing::TestWithParam<int> {};

TEST_P(VolatileBudgetLong, EveryStepKeepsTheBooks) { RunAndCheck(kRuns[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Runs, VolatileBudgetLong, ::testing::Range(0, static_cast<int>(std::size(kRuns))),
                         [](const ::testing::TestParamInfo<int>& i) { return kRuns[i.param].name; });

}  // namespace
}  // namespace zelvane
