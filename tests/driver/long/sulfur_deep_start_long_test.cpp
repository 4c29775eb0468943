// Find Init. Eq. on sulfur-bearing and deep columns of the basalt: 20 nodes
// from 1300 C at node 1 to 1050 C at node 20, H2O and S in every node, and
// a two-node column under the eight-component pyroxene model. Each column
// either books every node or fails with a message that names the node and
// the cause; the table says which, as measured, and is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

struct StartCase {
  std::string name;
  CrystalOption crystals;
  double pressureTop;  // bar
  double water, sulfur;  // wt%
  int nodes;
  double bottomT, topT;  // K
  int pyxModel;
  bool books;  // measured: Find Init. Eq. books the column
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// The outcome of one start: booked, or the node and cause of its failure.
struct StartOutcome {
  bool booked = false;
  std::string message, eventLog;
};

StartOutcome FindInitial(const StartCase& c) {
  testing::ProgramFolder folder("sulfur-deep-start");
  testing::Program p;
  Model& m = p.model;
  StartOutcome out;
  if (!StartUp(m, folder.path)) {
    ADD_FAILURE() << "start-up failed\n" << p.host.eventLog;
    return out;
  }
  testing::SetUpBasaltColumn(m, c.nodes, false, c.bottomT, c.topT,
                             testing::BasaltWithVolatiles(c.water, 0.0, c.sulfur).wt);
  if (c.pyxModel != 1) {
    m.settings.thermo.PyxModel = c.pyxModel;
    m.settings.thermo.SimpleModel(5) = false;
    ApplyActivityOptions(m);
  }
  m.settings.boundary.PressureTop = c.pressureTop;
  SetOption(m, c.crystals, true);
  if (c.crystals == CrystalOption::Drip) SetOption(m, MixingOption::Mix, true);
  const FindInitialResult r = CmdFindInitial(m, DefaultRunServices());
  out.booked = r.Succeeded;
  out.message = r.Message;
  out.eventLog = p.host.eventLog;
  return out;
}

class SulfurDeepStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(SulfurDeepStart, BooksOrNamesTheNodeAndCause) {
  const StartCase& c = GetParam();
  const StartOutcome o = FindInitial(c);
  // The failure as the event log tells it: the node and a cause.
  std::smatch failure;
  static const std::regex told("Find Init\\. Eq\\. failed at node (\\d+): ([^\\r\\n]+)");
  const bool namesNode = std::regex_search(o.eventLog, failure, told);
  std::printf("| %-34s | %s |\n", c.name.c_str(),
              o.booked ? "books" : ("fails: " + (namesNode ? failure[0].str() : o.message)).c_str());
  if (c.books) {
    EXPECT_TRUE(o.booked) << o.message << "\n" << o.eventLog;
    return;
  }
  ASSERT_FALSE(o.booked);
  ASSERT_TRUE(namesNode) << o.eventLog;
  const int node = std::stoi(failure[1].str());
  EXPECT_GE(node, 1);
  EXPECT_LE(node, c.nodes);
  // The command's closing message carries the same node and cause.
  EXPECT_NE(o.message.find("Node: " + failure[1].str() + ", " + failure[2].str()), std::string::npos)
      << o.message;
}

constexpr double kHot = 1573.15, kCold = 1323.15;  // 1300 C and 1050 C

std::string Wt(double x) {
  char s[16];
  std::snprintf(s, sizeof s, "%g", x);
  std::string t = s;
  for (char& ch : t)
    if (ch == '.') ch = '_';
  return t;
}

std::vector<StartCase> Cases() {
  std::vector<StartCase> cases;
  for (double w : {2.0, 3.0, 4.0})
    for (double s : {0.05, 0.1, 0.2})
      cases.push_back({"Drip1kbar_H2O" + Wt(w) + "_S" + Wt(s), CrystalOption::Drip, 1000.0, w, s, 20, kHot,
                       kCold, 1, true});
  // Every local-equilibrium column books. (Measured before the composition
  // fit of the low-Ca pyroxene found its composition without CCrTs: the dry
  // column with 0.4 wt% S at 1 kbar failed at node 18 ("Phase not
  // equilibrated"), and at 5 kbar the dry columns with 0.3 and 0.4 wt% S and
  // those with 1 wt% H2O and 0.2-0.4 wt% S at nodes 17, 18 or 20, the
  // low-Ca pyroxene left out although saturated.)
  for (double P : {1000.0, 5000.0})
    for (double w : {0.0, 1.0, 2.0, 4.0})
      for (double s : {0.1, 0.2, 0.3, 0.4})
        cases.push_back({"Local" + Wt(P / 1000.0) + "kbar_H2O" + Wt(w) + "_S" + Wt(s), CrystalOption::Local, P,
                         w, s, 20, kHot, kCold, 1, true});
  cases.push_back({"Local5kbar_H2O1_S0", CrystalOption::Local, 5000.0, 1.0, 0.0, 20, kHot, kCold, 1, true});
  cases.push_back({"Pyx3Local1kbar_H2O2_S0_1", CrystalOption::Local, 1000.0, 2.0, 0.1, 2, 1423.15, kCold, 3,
                   true});
  // The dry basalt with 0.2 wt% S at 1225 C alone.
  cases.push_back({"Local1kbar_1225C_H2O0_S0_2", CrystalOption::Local, 1000.0, 0.0, 0.2, 1, 1498.15, 1498.15, 1,
                   true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Columns, SulfurDeepStart, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zelvane
