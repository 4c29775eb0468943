// A wet magma above a crystal pile, as the budget tests run it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/inflation_magma.h"
#include "support/listed_infiltrant_run.h"
#include "support/scripted_host.h"

namespace zelvane::testing {

struct WetPile {
  const char* name;
  CrystalOption crystals;
  bool mixing, growth, compaction;
  BasaltBulk bulk = BasaltWithWater(4.0);
  double magmaT = 1613.15;  // K
  bool centreGrowth = false;
};


// 20 nodes of 10 cm of the basalt with 4 wt% H2O (or `bulk`) at 1 kbar: the
// pile (nodes 1-6) and the top node at 1150 C hold crystals and gas, the
// magma between at 1340 C (or `magmaT`) holds liquid and gas alone. Diffusion of the liquid's
// oxides and trace elements; under infiltration the basalt as a user types
// it (98.67 wt%) enters at 1200 C; growth fills the column from the top
// with a more primitive basalt at 1200 C. The initial state is found with
// the crystals kept where they are, then the user picks the crystal
// option, the mixing and a drip fraction of 0.99.
inline void SetUpWetPile(Model& m, const WetPile& w) {
  SetUpBasaltColumn(m, 20, w.compaction, 1423.15, 1423.15, w.bulk.wt);
  for (int n = 7; n <= 19; ++n) m.col.InitialTemperature(n) = m.col.Temperature(n) = w.magmaT;
  SetDiffusion(m, 1e-6);
  if (!w.compaction) testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
  if (w.growth) testing::SetUpInflation(m, w.centreGrowth, 1e6);
}

// The 20-node basalt column with `water` wt% H2O typed from 1197 C at node
// 1 to 1150 C at the top, under compaction, with crystal settling and
// mixing chosen before its initial state: the top node's crystals settle
// and the magma above the pile mixes.
inline void SetUpSettledWetMagma(Model& m, double water) {
  SetUpBasaltColumn(m, 20, true, 1197.0 + kKelvin, 1150.0 + kKelvin, BasaltWithWater(water).wt);
  SetOption(m, CrystalOption::BottomAccum, true);
  SetOption(m, MixingOption::Mix, true);
}

// The same column under infiltration by the listed basalt at 1200 C, with
// diffusion of the liquid's oxides and trace elements, `bulk` in place of
// the basalt with water and, with `growth`, the column growing from the top
// (Find Properties to be run once the initial state is found).
inline void SetUpSettledInfiltratedMagma(Model& m, const BasaltBulk& bulk, bool growth) {
  SetUpBasaltColumn(m, 20, false, 1197.0 + kKelvin, 1150.0 + kKelvin, bulk.wt);
  SetDiffusion(m, 1e-6);
  SetListedInfiltrant(m, kColumnBasalt, 1473.15);
  if (growth) SetUpInflation(m, false, 1e6);
  SetOption(m, CrystalOption::BottomAccum, true);
  SetOption(m, MixingOption::Mix, true);
}

// A report in an event log that a run must never write: a negative amount
// kept where none may stand. Empty when there is none, else its line.
inline std::string UnwantedReport(const std::string& log) {
  for (const char* text : {"Negative", "kept in subroutine"}) {
    const std::size_t at = log.find(text);
    if (at == std::string::npos) continue;
    const std::size_t from = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
    return log.substr(from, log.find('\n', at) - from);
  }
  return {};
}

// Runs `passes` passes of the started model one at a time; each must end
// at its iteration limit one pass on, with no node or step failed, no error
// or kept negative reported and no question asked.
inline void RunPassesOneByOne(Program& p, const RunServices& s, int passes) {
  Model& m = p.model;
  for (int pass = 1; pass <= passes; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(m.run.Iteration, iteration + 1);
    ASSERT_EQ(p.host.eventLog.find("Itr"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(p.host.eventLog.find("rror"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(UnwantedReport(p.host.eventLog), "") << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_TRUE(p.host.questions.empty()) << "pass " << pass << ": " << p.host.questions.front().text;
  }
}

}  // namespace zelvane::testing
