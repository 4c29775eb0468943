// The rules by which phases enter and leave the assemblage.
#include <initializer_list>

#include "equilibrium/minimiser.h"
#include "equilibrium_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// Checks the choice of the phase to add, the choice of the phase to drop and the limit on
// assemblage size, with no minimisation run. Each test writes affinities, amounts and counters
// straight into the workspace, then calls one rule. PhaseToEnter answers with a phase number,
// PhaseToRemove with a position in StablePhase, and both answer 0 for none.
class AssemblageRulesTest : public EquilibriumTest {
 protected:
  AssemblageRulesTest() {
    // A large positive affinity keeps every phase out, so a test lowers just its candidates; a
    // present phase needs a small value too, or the removal rule would pick it.
    for (int p = 1; p <= kNumPhases; ++p) ws.phase.PhaseAffinity(p) = 1e6;
  }
  void SetAssemblage(std::initializer_list<int> phases) {
    // Entries beyond NumStable keep their old values, and repeated phases are accepted.
    ws.eq.NumStable = 0;
    for (int p : phases) ws.eq.StablePhase(++ws.eq.NumStable) = p;
  }
  Array1<double>& aff = ws.phase.PhaseAffinity;
};

TEST_F(AssemblageRulesTest, TheMostSupersaturatedPhaseEnters) {
  EXPECT_EQ(PhaseToEnter(ws), 0);
  aff(5) = -9.99;  // not below the threshold
  EXPECT_EQ(PhaseToEnter(ws), 0);
  aff(7) = -50.0;
  aff(2) = -120.0;
  EXPECT_EQ(PhaseToEnter(ws), 2);
}

TEST_F(AssemblageRulesTest, EqualAffinitiesLetTheLowerPhaseNumberIn) {
  aff(9) = -300.0;
  aff(3) = -300.0;
  aff(20) = -300.0;
  EXPECT_EQ(PhaseToEnter(ws), 3);
}

TEST_F(AssemblageRulesTest, ExcludedRemovedAndPresentPhasesStayOut) {
  // The three strongest candidates are each barred for a different reason: 1 is present, 2
  // excluded, 11 just removed. Phase 12 wins at -200.
  aff(1) = -500.0;
  aff(2) = -400.0;
  aff(11) = -300.0;
  aff(12) = -200.0;
  SetAssemblage({1});
  m.settings.thermo.Excluded(2) = true;
  ws.gmin.LastRemoved = 11;
  EXPECT_EQ(PhaseToEnter(ws), 12);
}

TEST_F(AssemblageRulesTest, SilicaIlmeniteAndBiotiteExcludeEachOther) {
  for (int p : {16, 17, 18}) {
    for (int q : {16, 17, 18}) {
      // Clears the -100 left by the previous q.
      for (int r = 1; r <= kNumPhases; ++r) aff(r) = 1e6;
      aff(q) = -100.0;
      SetAssemblage({p});
      EXPECT_EQ(PhaseToEnter(ws), 0) << p << " " << q;
    }
  }
  SetAssemblage({16});
  aff(17) = -100.0;
  aff(1) = -20.0;
  EXPECT_EQ(PhaseToEnter(ws), 1);
  // Phase 18 still stands at -100 from the loop, so 17 wins a tie by its lower number.
  SetAssemblage({2});
  EXPECT_EQ(PhaseToEnter(ws), 17);
}

TEST_F(AssemblageRulesTest, APhaseLeavesFarFromEquilibriumOrWithTooLittle) {
  SetAssemblage({1, 2, 7});
  for (int p : {1, 2, 7}) {
    aff(p) = 5.0;
    for (int j = 1; j <= NumEndMembers(ws, p); ++j) ws.eq.PhaseMoles(p, j) = 0.01;
  }
  ws.gmin.ChangeCount = 1;
  EXPECT_EQ(PhaseToRemove(ws), 0);
  aff(7) = -100.0;  // |affinity| >= 100
  // Phase 7 is third in the list, hence 3.
  EXPECT_EQ(PhaseToRemove(ws), 3);
  // Just under the limit, so phase 2 can leave only for its amount.
  aff(2) = 99.99;
  for (int j = 1; j <= NumEndMembers(ws, 2); ++j) ws.eq.PhaseMoles(2, j) = 0.0;
  ws.eq.PhaseMoles(2, 1) = 0.99e-7;  // less than 1e-7 mol: the first found leaves
  EXPECT_EQ(PhaseToRemove(ws), 2);
  ws.eq.PhaseMoles(2, 1) = 1e-7;
  EXPECT_EQ(PhaseToRemove(ws), 3);
}

TEST_F(AssemblageRulesTest, NoPhaseLeavesAfterTwentyAssemblagePasses) {
  SetAssemblage({1});
  aff(1) = 1000.0;
  ws.gmin.ChangeCount = 21;
  EXPECT_EQ(PhaseToRemove(ws), 0);
  ws.gmin.ChangeCount = 20;
  EXPECT_EQ(PhaseToRemove(ws), 1);
}

TEST_F(AssemblageRulesTest, ThePhaseRemovedLastReadsAnAffinityOf100) {
  SetAssemblage({1});
  aff(1) = 5.0;
  ws.eq.PhaseMoles(1, 1) = 1.0;
  aff(9) = -4000.0;
  ws.gmin.LastRemoved = 9;
  ws.gmin.ChangeCount = 1;
  EXPECT_EQ(PhaseToRemove(ws), 0);
  // The call overwrites the stored -4000 even though it removes nothing.
  EXPECT_EQ(aff(9), 100.0);
}

TEST_F(AssemblageRulesTest, TheAssemblageHoldsFifteenPhasesAnd55Variables) {
  SetAssemblage({38, 38});  // 15 + 30 variables
  EXPECT_EQ(NumEndMembers(ws, 38), 15);
  EXPECT_TRUE(AssemblageHasRoom(ws, 16));
  ws.eq.StablePhase(++ws.eq.NumStable) = 1;  // 47 + 2 + ... up to 55
  // 15 + 2 * 15 + 2 = 47 variables leave 8, too few for the 15 of phase 38.
  int room = 55 - 47;
  EXPECT_EQ(AssemblageHasRoom(ws, 7), NumEndMembers(ws, 7) <= room);
  EXPECT_FALSE(AssemblageHasRoom(ws, 38));
  // 15 one-member phases: 30 variables, but no 16th phase.
  SetAssemblage({16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16});
  EXPECT_TRUE(AssemblageHasRoom(ws, 17));
  ws.eq.StablePhase(++ws.eq.NumStable) = 17;
  EXPECT_FALSE(AssemblageHasRoom(ws, 21));
}

}  // namespace
}  // namespace zelvane
