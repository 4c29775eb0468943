// The species, liquid-interaction and BigD tables, and their loading at start-up.
#include <gtest/gtest.h>

#include <cmath>

#include "database/database.h"

namespace zelvane {
namespace {

// Pins the constants of the thermodynamic tables and the order in which start-up loads them. Each
// table test makes its own Built, whose members exist before the constructor body hands them to
// BuildThermoTables, so a test may overwrite its copy without touching another's. Some tests
// spot-check single cells; others sweep whole index ranges for symmetry, zeros or unwritten cells.
// The loading tests call LoadDatabase on a plain database and compare the result with a Built one.
struct Built {
  Built() { BuildThermoTables(db, options); }
  ThermoDatabase db;
  ThermoOptions options;
};

TEST(SpeciesTable, HoldsEverySpeciesAndComponent) {
  Built b;
  const SpeciesTable& t = b.db.species;
  // The tables are indexed from 1. These are ASSERTs so that wrong bounds end the test before the
  // loop below indexes outside the array.
  ASSERT_EQ(t.SpeciesName.Lower(), 1);
  ASSERT_EQ(t.SpeciesName.Upper(), 76);
  for (int n = 1; n <= 76; ++n) {
    EXPECT_FALSE(t.SpeciesName(n).empty()) << n;
    EXPECT_FALSE(t.SpeciesFormula(n).empty()) << n;
    EXPECT_GT(t.SpeciesMW(n), 0) << n;
  }
  for (int k = 1; k <= 15; ++k) {
    // Oxide names are padded with blanks to six characters, so a comparison must carry the blanks,
    // as "SiO2  " does in the next test.
    EXPECT_EQ(t.OxideName(k).size(), 6u) << k;
    EXPECT_GT(t.OxideMW(k), 0) << k;
    EXPECT_FALSE(t.LiqComponentName(k).empty()) << k;
  }
  EXPECT_EQ(t.SpeciesName(76), "Anhydrite");
  EXPECT_EQ(t.LiqComponentName(15), "FeS");
}

// The comparisons are exact to the character, trailing blanks included: changing any of these
// strings in the tables fails here.
TEST(SpeciesTable, NamesAndFormulasAsShown) {
  Built b;
  const SpeciesTable& t = b.db.species;
  EXPECT_EQ(t.SpeciesName(13), "H20");
  EXPECT_EQ(t.SpeciesFormula(13), "H2O");
  EXPECT_EQ(t.LiqComponentName(13), "H2O");
  EXPECT_EQ(t.OxideName(15), "S     ");
  EXPECT_EQ(t.OxideName(1), "SiO2  ");
  EXPECT_EQ(t.SpeciesFormula(37), "Mg2S2iO6");
  EXPECT_EQ(t.SpeciesFormula(58), "NaAlSi204");
  EXPECT_EQ(t.LiqComponentName(7), "MnSi.5O2");
}

TEST(SpeciesTable, SharedFormulasShareMolarMasses) {
  Built b;
  const SpeciesTable& t = b.db.species;
  for (int n : {26, 27, 28}) {
    EXPECT_EQ(t.SpeciesFormula(n), "SiO2");
    EXPECT_EQ(t.SpeciesMW(n), 60.0843);
  }
  EXPECT_EQ(t.SpeciesMW(1), 60.0843);
  for (int n : {15, 65, 67}) {
    EXPECT_EQ(t.SpeciesFormula(n), "FeS");
    EXPECT_EQ(t.SpeciesMW(n), 87.904);
  }
  // Liquid components and their standard-state species share the oxide's index
  // and, for the simple oxides, its molar mass.
  for (int k : {1, 2, 3, 4, 13, 14}) EXPECT_EQ(t.SpeciesMW(k), t.OxideMW(k)) << k;
}

TEST(SpeciesTable, ComputedEntries) {
  Built b;
  const SpeciesTable& t = b.db.species;
  // Sums and quotients carry rounding, so these entries are compared within a tolerance, where the
  // tabled literals above are compared exactly.
  EXPECT_NEAR(t.SpeciesMW(16), 104.755, 1e-12);
  EXPECT_NEAR(t.SpeciesMW(17), 104.985, 1e-12);
  // CH4 from C of graphite and H of water: 12.011 + 4 x 1.0079.
  EXPECT_NEAR(t.SpeciesMW(73), 16.0426, 1e-12);
  // The same mass by another route: H2O less its oxygen leaves two H, 18.0152 - 15.9994 = 2.0158,
  // and twice that plus 12.011 gives 16.0426. It ties the entry to species 72 and 13, so changing
  // one of them alone fails.
  EXPECT_NEAR(t.SpeciesMW(73), t.SpeciesMW(72) + 2 * (t.SpeciesMW(13) - 15.9994), 1e-12);
  EXPECT_NEAR(t.LiqSfus(15), 22.0313351, 1e-7);
  // MnSi.5O2: halves.
  EXPECT_NEAR(t.LiqSfus(7), 27.6, 1e-12);
  EXPECT_NEAR(t.LiqCpl(7), 121.55, 1e-12);
  EXPECT_NEAR(t.LiqVr(7), 2.844, 1e-12);
  // The tolerances shrink with the values. On the 7.3e-10 below, 1e-12 would let an error of 0.14
  // % pass, while 1e-22 holds it to about 1.4e-13 of the value.
  EXPECT_NEAR(t.LiqdVdT(7), 0.000292, 1e-15);
  EXPECT_NEAR(t.LiqdVdP(7), -1.395e-5, 1e-18);
  EXPECT_NEAR(t.Liqd2VdTdP(7), -1.15e-8, 1e-20);
  EXPECT_NEAR(t.Liqd2VdP2(7), 7.3e-10, 1e-22);
}

TEST(SpeciesTable, LambdaTransitionsOnlyWhereTabled) {
  Built b;
  const SpeciesTable& t = b.db.species;
  const int withLambda[] = {4, 11, 12, 24, 26, 27, 28, 29, 40, 57};
  int count = 0;
  for (int n = 1; n <= 76; ++n) {
    // All four parameters are looked at because one alone can be zero for a species that has a
    // transition: species 29 has no L1 and species 26 no Ht.
    const bool any =
        t.SpeciesTLambda(n) != 0 || t.SpeciesHt(n) != 0 || t.SpeciesL1(n) != 0 || t.SpeciesL2(n) != 0;
    if (any) ++count;
    EXPECT_EQ(any, std::find(std::begin(withLambda), std::end(withLambda), n) != std::end(withLambda)) << n;
  }
  // Guards the list itself: an eleventh species added to both the table and withLambda would pass
  // the loop but fail here.
  EXPECT_EQ(count, 10);
  EXPECT_EQ(t.SpeciesTLambda(29), 1530);
  EXPECT_EQ(t.SpeciesL1(29), 0);
  EXPECT_EQ(t.SpeciesHt(26), 0);  // quartz: a transition without enthalpy
}

TEST(SpeciesTable, FluidMixingParameters) {
  Built b;
  const SpeciesTable& t = b.db.species;
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(t.FluidK1(i, i), 1);
    EXPECT_EQ(t.FluidK2(i, i), 1);
    for (int j = 1; j <= 6; ++j) {
      EXPECT_EQ(t.FluidK1(i, j), t.FluidK1(j, i));
      EXPECT_EQ(t.FluidK2(i, j), t.FluidK2(j, i));
    }
  }
  EXPECT_EQ(t.FluidK1(2, 6), 0.8563);
  EXPECT_EQ(t.FluidK2(2, 6), 1);
  EXPECT_EQ(t.FluidK1(1, 2), 0.84);
  EXPECT_EQ(t.FluidK2(2, 1), 1.03);
  int nonUnit = 0;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) nonUnit += (t.FluidK1(i, j) != 1) + (t.FluidK2(i, j) != 1);
  // Each pair counts twice, as (i, j) and (j, i). Pair 1-2 differs from 1 in both tables and gives
  // 4, pair 2-6 only in FluidK1 and gives 2; the sum of 6 proves every other cell is 1.
  EXPECT_EQ(nonUnit, 6);
  EXPECT_EQ(t.FluidEpsK(1), 510);
  EXPECT_EQ(t.FluidSigma(6), 3.691);
}

TEST(LiquidInteractions, SymmetricWithZeroDiagonal) {
  Built b;
  const LiquidModelTable& t = b.db.liquid;
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(t.LiqW(i, i), 0) << i;
    // FeS, component 15, has no term in this matrix; its interactions are held in LiqWFeS.
    EXPECT_EQ(t.LiqW(i, 15), 0) << i;
    for (int j = 1; j <= 15; ++j) EXPECT_EQ(t.LiqW(i, j), t.LiqW(j, i)) << i << "," << j;
  }
  for (int i = 1; i <= 15; ++i) {
    // Component 14 interacts with component 13 alone, so that row is skipped here and its value
    // checked below.
    if (i != 13) {
      EXPECT_EQ(t.LiqW(i, 14), 0) << i;
    }
  }
  EXPECT_EQ(t.LiqW(13, 14), 9210);
  EXPECT_EQ(t.LiqW(1, 2), 26267);
  EXPECT_EQ(t.LiqW(4, 6), -179065);
  EXPECT_EQ(t.LiqW(5, 13), 0);  // the builder's value; start-up overrides it
  EXPECT_EQ(t.LiqW(12, 13), 43451);
  EXPECT_EQ(t.LiqW(3, 10), -130785);
}

TEST(LiquidInteractions, WaterAndSulfideTerms) {
  Built b;
  const LiquidModelTable& t = b.db.liquid;
  EXPECT_EQ(t.LiqWH2O(1, 12), 0);
  EXPECT_EQ(t.LiqWH2O(0, 4), -600000);
  EXPECT_EQ(t.LiqWH2O(1, 1), 723);
  EXPECT_EQ(t.LiqWFeS(0, 4), -360000);
  EXPECT_EQ(t.LiqWFeS(0, 11), 4500);
  // The first index of these two tables starts at 0. Row 2 of LiqWH2O and row 1 of LiqWFeS hold
  // zeros for every component.
  for (int k = 1; k <= 15; ++k) {
    EXPECT_EQ(t.LiqWH2O(2, k), 0);
    EXPECT_EQ(t.LiqWFeS(1, k), 0);
  }
  for (int k = 13; k <= 15; ++k) {
    EXPECT_EQ(t.LiqWH2O(0, k), 0);
    EXPECT_EQ(t.LiqWH2O(1, k), 0);
    EXPECT_EQ(t.LiqWFeS(0, k), 0);
  }
}

TEST(BigDConstants, SpotValuesAndUnwrittenCells) {
  Built b;
  const TraceTables& t = b.db.trace;
  EXPECT_EQ(t.BigDA(1, 16), 11230);
  EXPECT_EQ(t.BigDB(1, 16), -5.7);
  EXPECT_EQ(t.BigDB(4, 12), -20);
  EXPECT_EQ(t.BigDA(3, 34), 15247.5);
  EXPECT_EQ(t.BigDB(8, 42), -1.61);
  for (int c = 1; c <= 42; ++c) {
    EXPECT_EQ(t.BigDA(9, c), 0);
    EXPECT_EQ(t.BigDB(9, c), 0);
  }
  // Columns 1 to 11 exist in the arrays but hold no constants. The data fill rows 1 to 8 of
  // columns 12 to 42, 8 x 31 = 248 cells in each table.
  for (int m = 1; m <= 9; ++m)
    for (int c = 1; c <= 11; ++c) {
      EXPECT_EQ(t.BigDA(m, c), 0);
      EXPECT_EQ(t.BigDB(m, c), 0);
    }
  // The B table has no zero cell, so a zero marks a cell left unwritten.
  int zeroB = 0;
  for (int m = 1; m <= 8; ++m)
    for (int c = 12; c <= 42; ++c) zeroB += t.BigDB(m, c) == 0;
  EXPECT_EQ(zeroB, 0);
}

TEST(BigDConstants, ElementColumns) {
  Built b;
  const PhaseTable& p = b.db.phases;
  // The mapping is not one to one: columns 29 and 30 both lead to Eu. Symbols are two characters
  // wide, hence "U " with its blank.
  const std::pair<int, const char*> cases[] = {{12, "Co"}, {13, "Sc"}, {16, "Ni"}, {29, "Eu"}, {30, "Eu"},
                                               {31, "Gd"}, {32, "Dy"}, {39, "Ta"}, {42, "U "}};
  for (const auto& [column, symbol] : cases) EXPECT_EQ(p.TraceSymbol(BigDElement(column)), symbol) << column;
  // Just outside columns 12 to 42 the result is 0, which is no element's index.
  EXPECT_EQ(BigDElement(11), 0);
  EXPECT_EQ(BigDElement(43), 0);
  for (int c = 12; c <= 42; ++c) EXPECT_NE(BigDElement(c), 23) << "Tb has no column";
}

TEST(DefaultPartitionCoefficients, WriteTheir352CellsOnly) {
  Built b;
  TraceTables& t = b.db.trace;
  // The fill must come before the call: -1 marks the cells that SetTormaneCoefs leaves alone,
  // which zeros from the build could not show apart from written zeros.
  t.PartitionD.Fill(-1);
  SetTormaneCoefs(t);
  int written = 0;
  for (int e = 1; e <= 40; ++e)
    for (int p = 1; p <= 38; ++p)
      if (t.PartitionD(e, p) != -1) {
        ++written;
        EXPECT_TRUE(e >= 3 && e <= 34) << e << "," << p;
      }
  // The loop below rules out 27 of the 38 phases, and the check above leaves elements 3 to 34. As
  // 11 phases x 32 elements = 352, the count also proves that no cell inside that block is
  // skipped.
  EXPECT_EQ(written, 352);
  for (int p : {3,  8,  9,  10, 11, 14, 15, 16, 17, 20, 21, 22, 23, 24,
                26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38})
    for (int e = 1; e <= 40; ++e) EXPECT_EQ(t.PartitionD(e, p), -1) << e << "," << p;
  for (int e = 3; e <= 34; ++e) EXPECT_EQ(t.PartitionD(e, 6), t.PartitionD(e, 12)) << e;

  EXPECT_EQ(t.PartitionD(8, 1), 10);
  EXPECT_EQ(t.PartitionD(11, 2), 3.2487);
  EXPECT_EQ(t.PartitionD(21, 2), 0.71);
  EXPECT_EQ(t.PartitionD(17, 25), 12);
  EXPECT_EQ(t.PartitionD(24, 1), 0.00007);
  EXPECT_EQ(t.PartitionD(6, 7), 500);
  EXPECT_EQ(t.PartitionD(1, 1), -1);
  EXPECT_EQ(t.PartitionD(40, 2), -1);
}

// A build has to overwrite rather than add to what the tables hold, because start-up runs it twice
// on the same database.
TEST(DatabaseLoading, BuildingAgainstGivesTheSameTables) {
  Built b;
  const ThermoDatabase first = b.db;
  const ThermoOptions firstOptions = b.options;
  BuildThermoTables(b.db, b.options);
  EXPECT_TRUE(b.db == first);
  EXPECT_TRUE(b.options.SimpleModel == firstOptions.SimpleModel);
}

TEST(DatabaseLoading, StartUpSequence) {
  ThermoDatabase db;
  ThermoOptions options;
  ProgramValues program;
  int calls = 0;
  // The hook runs between the two builds, and its return value becomes MachEps. Damaging two cells
  // inside it shows that the second build really follows the call.
  LoadDatabase(db, options, program, [&] {
    ++calls;
    // The first build is complete when the machine precision is computed.
    EXPECT_EQ(db.species.SpeciesMW(1), 60.0843);
    EXPECT_EQ(db.trace.BigDA(1, 16), 11230);
    // Whatever happens to the tables here, the second build restores them.
    db.liquid.LiqW(1, 2) = 0;
    db.phases.EndMemberMW(1, 1) = 0;
    return 2.220446049250313e-16;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(program.MachEps, 2.220446049250313e-16);
  EXPECT_EQ(db.liquid.LiqW(1, 2), 26267);
  EXPECT_EQ(db.phases.EndMemberMW(1, 1), db.species.SpeciesMW(8));
  EXPECT_EQ(db.phases.NumEndMembers(4), 3);
  // Start-up sets this pair after the last build, which would otherwise put back 0. Both orders of
  // the indices are written, keeping the matrix symmetric.
  EXPECT_EQ(db.liquid.LiqW(5, 13), 60000);
  EXPECT_EQ(db.liquid.LiqW(13, 5), 60000);
  EXPECT_EQ(db.liquid.LiqW(13, 14), 9210);

  // Apart from the MgCr2O4-H2O pair the result is the built tables with the
  // default activity-model options applied, which they already hold.
  Built b;
  db.liquid.LiqW(5, 13) = db.liquid.LiqW(13, 5) = 0;
  EXPECT_TRUE(db == b.db);
}

TEST(DatabaseLoading, EmptyHookLeavesMachineEpsilon) {
  ThermoDatabase db;
  ThermoOptions options;
  ProgramValues program;
  program.MachEps = 1e-10;
  // Without a hook MachEps keeps the caller's value, and the 60000 of the pair 5-13 is still
  // applied, so that step does not depend on the hook.
  LoadDatabase(db, options, program, {});
  EXPECT_EQ(program.MachEps, 1e-10);
  EXPECT_EQ(db.liquid.LiqW(5, 13), 60000);
}

// The text is filled with blanks on the right up to the width or cut from the right beyond it; one
// that fits exactly, such as the 15 characters here, comes back unchanged.
TEST(FixedText, PadsAndCuts) {
  EXPECT_EQ(FixedText("ol", 3), "ol ");
  EXPECT_EQ(FixedText("", 2), "  ");
  EXPECT_EQ(FixedText("Nephaline(pure)", 15), "Nephaline(pure)");
  EXPECT_EQ(FixedText("abcdef", 5), "abcde");
}

}  // namespace
}  // namespace zelvane
