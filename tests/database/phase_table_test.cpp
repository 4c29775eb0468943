// The phase table and the end-member sets of the activity-model options.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "database/database.h"

namespace zelvane {
namespace {

// The constructor's body runs after db and options are initialised, although they are declared
// below it. Each test makes its own Built, so changes to the tables or options do not reach
// another test.
struct Built {
  Built() { BuildThermoTables(db, options); }
  ThermoDatabase db;
  ThermoOptions options;
  const PhaseTable& t() const { return db.phases; }
};

// Sum over the liquid components of coefficient x molar mass of the
// component's standard-state species.
double StoichMass(const ThermoDatabase& db, int p, int j) {
  double m = 0;
  // Component k's molar mass is read from species k, so the numbers 1..15 serve both as component
  // and as species numbers here.
  for (int k = 1; k <= 15; ++k) m += db.phases.EndMemberStoich(p, j, k) * db.species.SpeciesMW(k);
  return m;
}

// The tabled molar masses of calcite (100.1794) and dolomite (184.5838) lie
// 0.09 g/mol per carbonate group above the mass of their compositions
// (100.0894 and 184.4038). They are kept as tabled; these are the only rows
// that differ.
double KnownExcess(int species) {
  switch (species) {
    case 74:
      return 0.09;
    case 75:
      return 0.18;
    default:
      return 0;
  }
}

// Every written row of phases 1..37: its molar mass is its species' and
// agrees with its composition in liquid components (the tabled molar masses
// carry four decimals, so sums of up to five terms agree to a few 1e-4).
void ExpectRowsBalanceMass(const ThermoDatabase& db, const std::string& when) {
  int rows = 0;
  for (int p = 1; p <= 37; ++p)
    for (int j = 1; j <= 15; ++j) {
      const int s = db.phases.EndMemberSpecies(p, j);
      // Species 0 marks a row that was never written. The loop runs over all 15 rows and not just
      // up to NumEndMembers, so rows stored beyond a phase's count are checked as well.
      if (s == 0) continue;
      ++rows;
      // Exact equality, because the row's mass is expected to be the species' own value; only the
      // sum over components below needs a tolerance.
      EXPECT_EQ(db.phases.EndMemberMW(p, j), db.species.SpeciesMW(s)) << when << " " << p << "," << j;
      EXPECT_NEAR(db.phases.EndMemberMW(p, j) - KnownExcess(s), StoichMass(db, p, j), 5e-4)
          << when << " phase " << p << " end-member " << j << " (" << db.phases.EndMemberAbbrev(p, j) << ")";
    }
  // Keeps the test from passing on an empty table. The built counts of phases 1..37 add up to 77 -
  // 15 = 62, so reaching 68 also requires rows beyond the counts, such as gas rows 4 to 6.
  EXPECT_GE(rows, 68) << when;
}

TEST(PhaseTable, CountsAsBuilt) {
  Built b;
  // Entry p - 1 belongs to phase p. The last entry, 15, is the second liquid, with one end-member
  // for each liquid component.
  const std::array<int, 38> counts = {2, 2, 1, 3, 2, 4, 8, 1, 1, 2, 3, 2, 2, 1, 1, 1, 1, 2, 2,
                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 2, 1, 1, 1, 1, 15};
  int total = 0;
  for (int p = 1; p <= 38; ++p) {
    EXPECT_EQ(b.t().NumEndMembers(p), counts[p - 1]) << p;
    total += b.t().NumEndMembers(p);
    EXPECT_EQ(b.t().PhaseName(p).size(), 15u);
    // Names are padded to 15 characters, so a name that was never filled in would still have the
    // right size; it has to differ from all blanks too.
    EXPECT_NE(b.t().PhaseName(p), std::string(15, ' ')) << p;
    for (int j = 1; j <= b.t().NumEndMembers(p); ++j) {
      EXPECT_GE(b.t().EndMemberSpecies(p, j), 1) << p << "," << j;
      EXPECT_LE(b.t().EndMemberSpecies(p, j), 91) << p << "," << j;
    }
  }
  EXPECT_EQ(total, 77);
  EXPECT_EQ(b.t().TraceSymbol.Upper(), 40);
  EXPECT_EQ(b.t().TraceSymbol(1), "Cl");
  EXPECT_EQ(b.t().TraceSymbol(34), "U ");
  EXPECT_EQ(b.t().TraceSymbol(35), "Re");
  EXPECT_EQ(b.t().TraceSymbol(40), "Cu");
  // Symbols are two characters wide, so one-letter ones carry a trailing blank, as "F " and "U "
  // do. A comparison with the bare letter would fail.
  for (int i = 1; i <= 40; ++i) EXPECT_EQ(b.t().TraceSymbol(i).size(), 2u) << i;
}

TEST(PhaseTable, FixedLengthTexts) {
  Built b;
  EXPECT_EQ(b.t().PhaseAbbrev(1), "ol ");
  EXPECT_EQ(b.t().PhaseAbbrev(33), "ISL");
  // Phases 6 and 12 share an abbreviation, so an abbreviation does not identify a phase; the phase
  // number does.
  EXPECT_EQ(b.t().PhaseAbbrev(6), b.t().PhaseAbbrev(12));
  EXPECT_EQ(b.t().PhaseName(1), "Olivine        ");
  EXPECT_EQ(b.t().PhaseName(14), "Nephaline(pure)");
  EXPECT_EQ(b.t().TraceSymbol(2), "F ");
  EXPECT_EQ(b.t().EndMemberAbbrev(10, 1), "aker ");
  EXPECT_EQ(b.t().EndMemberAbbrev(4, 3), "CCrTs");
  EXPECT_EQ(b.t().EndMemberAbbrev(38, 4), "Fe3+ ");
}

TEST(PhaseTable, BuiltSimpleModelChoice) {
  Built b;
  for (int p = 1; p <= 38; ++p) EXPECT_EQ(b.options.SimpleModel(p), p != 1 && p != 4) << p;
  // Both flags are set against their built values. SetPhaseConstants must put them back, which
  // shows that it writes to the options as well as to the tables.
  b.options.SimpleModel(2) = false;
  b.options.SimpleModel(4) = true;
  SetPhaseConstants(b.db.phases, b.db.species, b.options);
  EXPECT_TRUE(b.options.SimpleModel(2));
  EXPECT_FALSE(b.options.SimpleModel(4));
}

TEST(PhaseTable, MolarMassesBalanceTheCompositions) {
  Built b;
  ExpectRowsBalanceMass(b.db, "built");
  EXPECT_EQ(b.t().EndMemberMW(1, 1), b.db.species.SpeciesMW(8));

  ThermoOptions full = b.options;
  full.SimpleModel(2) = false;
  full.SimpleModel(29) = false;
  // Both models are applied in turn to the same database, so the rows of model 3 are written over
  // those of model 2 and any coefficient left behind would upset the mass balance.
  for (int model : {2, 3}) {
    full.PyxModel = model;
    UpdatePhaseConstants(b.db, full);
    ExpectRowsBalanceMass(b.db, "pyroxene model " + std::to_string(model));
  }
}

// Elements of the liquid components: Si Ti Al Fe Cr Mn Mg Ca Na K P H C S O.
using Elements = std::array<double, 15>;
// Row k - 1 holds component k, and the columns follow the element order above. Both orders matter,
// since RowElements multiplies by position alone. Fractions are allowed: MnSi.5O2 has half a
// silicon.
constexpr std::array<Elements, 15> kComponentElements = {{
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},    // SiO2
    {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},    // TiO2
    {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},    // Al2O3
    {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3},    // Fe2O3
    {0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4},    // MgCr2O4
    {1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},    // Fe2SiO4
    {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2},  // MnSi.5O2
    {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 4},    // Mg2SiO4
    {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3},    // CaSiO3
    {1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 3},    // Na2SiO3
    {1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4},    // KAlSiO4
    {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 2, 0, 0, 0, 8},    // Ca3(PO4)2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1},    // H2O
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2},    // CO2
    {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},    // FeS
}};

// Adds up the elements of one end-member from its component coefficients. Fe3O4, for example, is
// Fe2O3 + 0.5 Fe2SiO4 - 0.5 SiO2: iron gives 2 + 1 = 3, silicon cancels, and oxygen gives 3 + 2 -
// 1 = 4.
Elements RowElements(const PhaseTable& t, int p, int j) {
  Elements e{};
  for (int k = 1; k <= 15; ++k)
    for (int x = 0; x < 15; ++x) e[x] += t.EndMemberStoich(p, j, k) * kComponentElements[k - 1][x];
  return e;
}

// The rows that trade oxygen through Fe2O3, Fe2SiO4 and SiO2 balance their
// formulas element by element.
TEST(PhaseTable, RedoxRowsBalanceTheirElements) {
  Built b;
  ThermoOptions full = b.options;
  full.SimpleModel(29) = false;
  UpdatePhaseConstants(b.db, full);
  // The enumerators index Elements directly, so they must keep the column order of
  // kComponentElements.
  enum { Si, Ti, Al, Fe, Cr, Mn, Mg, Ca, Na, K, P, H, C, S, O };
  struct Case {
    int p, j;
    const char* formula;
    std::vector<std::pair<int, double>> elements;
  };
  const Case cases[] = {
      {32, 1, "FeS2", {{Fe, 1}, {S, 2}}},
      {29, 3, "H2S", {{H, 2}, {S, 1}}},
      {37, 1, "CaSO4", {{Ca, 1}, {S, 1}, {O, 4}}},
      {29, 4, "SO2", {{S, 1}, {O, 2}}},
      {29, 5, "CO", {{C, 1}, {O, 1}}},
      {29, 6, "CH4", {{C, 1}, {H, 4}}},
      {34, 1, "C", {{C, 1}}},
      {33, 2, "FeO", {{Fe, 1}, {O, 1}}},
      {7, 4, "Fe3O4", {{Fe, 3}, {O, 4}}},
      {4, 3, "CaCr2SiO6", {{Ca, 1}, {Cr, 2}, {Si, 1}, {O, 6}}},
      {25, 1, "Ca5(PO4)3OH", {{Ca, 5}, {P, 3}, {O, 13}, {H, 1}}},
  };
  for (const Case& c : cases) {
    Elements want{};
    // Elements a case does not name stay zero and are compared too. This catches silicon or iron
    // that fails to cancel: CO, for instance, is CO2 - Fe2O3 + Fe2SiO4 - SiO2, where both must
    // vanish.
    for (auto [x, n] : c.elements) want[x] = n;
    const Elements got = RowElements(b.t(), c.p, c.j);
    for (int x = 0; x < 15; ++x) EXPECT_NEAR(got[x], want[x], 1e-12) << c.formula << " element " << x;
  }
}

TEST(PhaseTable, SecondLiquidIsTheLiquidComponents) {
  Built b;
  const char* abbrev[] = {"Si", "Ti", "Al", "Fe3+", "Cr", "Fe", "Mn", "Mg",
                          "Ca", "Na", "K",  "P",    "H",  "C",  "S"};
  for (int k = 1; k <= 15; ++k) {
    // Component 1 is species 77 and component 15 is species 91, the upper bound used in
    // CountsAsBuilt. The masses below are nevertheless compared with species k.
    EXPECT_EQ(b.t().EndMemberSpecies(38, k), 76 + k);
    EXPECT_EQ(b.t().EndMemberMW(38, k), b.db.species.SpeciesMW(k));
    EXPECT_EQ(b.t().EndMemberAbbrev(38, k), FixedText(abbrev[k - 1], 5));
    // The coefficients form an identity matrix: each end-member is exactly one unit of its own
    // component.
    for (int c = 1; c <= 15; ++c) EXPECT_EQ(b.t().EndMemberStoich(38, k, c), k == c ? 1 : 0);
  }
  EXPECT_EQ(b.t().EndMemberMW(38, 1), 60.0843);
}

TEST(PhaseTable, GasRowsKeepTheirOrder) {
  Built b;
  const int species[] = {13, 14, 69, 70, 71, 73};
  const char* abbrev[] = {"H2O", "CO2", "H2S", "SO2", "CO", "CH4"};
  for (int j = 1; j <= 6; ++j) {
    EXPECT_EQ(b.t().EndMemberSpecies(29, j), species[j - 1]);
    EXPECT_EQ(b.t().EndMemberAbbrev(29, j), FixedText(abbrev[j - 1], 5));
    EXPECT_EQ(b.t().EndMemberMW(29, j), b.db.species.SpeciesMW(species[j - 1]));
  }
  // Only the first three gases count as built, although all six rows are filled. Switching off the
  // simple model for phase 29 raises the count without needing new rows.
  EXPECT_EQ(b.t().NumEndMembers(29), 3);
}

// --- end-member sets of the activity-model options

std::vector<std::string> Abbrevs(const PhaseTable& t, int p, int n) {
  std::vector<std::string> v;
  // The caller chooses n, which may exceed the phase's count; this is how the tests read rows that
  // are stored but not in use.
  for (int j = 1; j <= n; ++j) v.push_back(t.EndMemberAbbrev(p, j));
  return v;
}

std::vector<std::string> Padded(std::initializer_list<const char*> list) {
  std::vector<std::string> v;
  // Stored abbreviations are five characters wide, so the expected ones are padded in the same way
  // before they are compared.
  for (const char* s : list) v.push_back(FixedText(s, 5));
  return v;
}

TEST(ActivityModelOptions, DefaultOptionsLeaveTheBuiltTable) {
  Built b;
  // A full copy taken before the update, so the comparison covers the whole database and not just
  // the pyroxene rows. Applying model 1 to freshly built tables must change nothing.
  const ThermoDatabase built = b.db;
  ThermoOptions opts = b.options;
  opts.PyxModel = 1;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_TRUE(b.db == built);
}

TEST(ActivityModelOptions, PyroxeneSets) {
  struct Case {
    int model;
    // The counts are separate from the lists because a list may be longer: under model 1 phase 5
    // counts two end-members, while four rows are stored and checked.
    int lowCount, hiCount;
    std::vector<std::string> low, hi;
    std::vector<int> lowSpecies, hiSpecies;
  };
  const Case cases[] = {
      {1,
       3,
       2,
       Padded({"en", "fs", "CCrTs"}),
       Padded({"di", "hd", "cen", "fs"}),
       {36, 39, 59},
       {63, 64, 37, 39}},
      {2,
       4,
       4,
       Padded({"di", "hd", "cen", "fs"}),
       Padded({"di", "hd", "cen", "fs"}),
       {63, 64, 37, 39},
       {63, 64, 37, 39}},
      {3,
       8,
       8,
       Padded({"di", "hd", "Al-bf", "buf", "ess", "jd", "en", "fs"}),
       Padded({"di", "hd", "Al-bf", "buf", "ess", "jd", "cen", "fs"}),
       {63, 64, 18, 19, 20, 58, 36, 39},
       {63, 64, 18, 19, 20, 58, 37, 39}},
  };
  for (const Case& c : cases) {
    // Fresh tables for each model, so rows left by the previous case cannot make this one pass.
    Built b;
    ThermoOptions opts = b.options;
    opts.PyxModel = c.model;
    UpdatePhaseConstants(b.db, opts);
    const PhaseTable& t = b.t();
    EXPECT_EQ(t.NumEndMembers(4), c.lowCount) << c.model;
    EXPECT_EQ(t.NumEndMembers(5), c.hiCount) << c.model;
    EXPECT_EQ(Abbrevs(t, 4, int(c.low.size())), c.low) << c.model;
    EXPECT_EQ(Abbrevs(t, 5, int(c.hi.size())), c.hi) << c.model;
    for (std::size_t j = 1; j <= c.lowSpecies.size(); ++j) {
      EXPECT_EQ(t.EndMemberSpecies(4, j), c.lowSpecies[j - 1]) << c.model << " " << j;
      EXPECT_EQ(t.EndMemberMW(4, j), b.db.species.SpeciesMW(c.lowSpecies[j - 1]));
    }
    for (std::size_t j = 1; j <= c.hiSpecies.size(); ++j) {
      EXPECT_EQ(t.EndMemberSpecies(5, j), c.hiSpecies[j - 1]) << c.model << " " << j;
      EXPECT_EQ(t.EndMemberMW(5, j), b.db.species.SpeciesMW(c.hiSpecies[j - 1]));
    }
  }
}

TEST(ActivityModelOptions, EightComponentRowsAndTheirCoefficients) {
  Built b;
  ThermoOptions opts = b.options;
  opts.PyxModel = 3;
  UpdatePhaseConstants(b.db, opts);
  const PhaseTable& t = b.t();
  // The last "fs": SiO2 1, Fe2SiO4 1.
  for (int k = 1; k <= 15; ++k)
    EXPECT_EQ(t.EndMemberStoich(4, 8, k), (k == liq::SiO2 || k == liq::Fe2SiO4) ? 1 : 0) << k;
  // Al-bf: -0.25 SiO2 + 0.5 TiO2 + 0.5 Al2O3 + 0.25 Mg2SiO4 + CaSiO3.
  EXPECT_EQ(t.EndMemberStoich(4, 3, liq::SiO2), -0.25);
  EXPECT_EQ(t.EndMemberStoich(4, 3, liq::TiO2), 0.5);
  EXPECT_EQ(t.EndMemberStoich(4, 3, liq::Al2O3), 0.5);
  EXPECT_EQ(t.EndMemberStoich(4, 3, liq::Mg2SiO4), 0.25);
  EXPECT_EQ(t.EndMemberStoich(4, 3, liq::CaSiO3), 1);
  // Element balance of the four added rows.
  struct Case {
    int j;
    Elements want;
  };
  //                   Si Ti   Al   Fe   Cr Mn Mg   Ca Na K P H C S O
  const Case cases[] = {{3, {1, 0.5, 1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 0, 0, 6}},
                        {4, {1, 0.5, 0, 1, 0, 0, 0.5, 1, 0, 0, 0, 0, 0, 0, 6}},
                        {5, {1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 6}},
                        {6, {2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 6}}};
  for (const Case& c : cases) {
    // Row 3 worked through: silicon is -0.25 + 0.25 + 1 = 1, aluminium 0.5 * 2 = 1, magnesium 0.25
    // * 2 = 0.5, and oxygen -0.5 + 1 + 1.5 + 1 + 3 = 6.
    const Elements got = RowElements(t, 4, c.j);
    for (int x = 0; x < 15; ++x) EXPECT_NEAR(got[x], c.want[x], 1e-12) << "row " << c.j << " element " << x;
  }
  // The two pyroxenes differ only in the enstatite row.
  for (int j = 1; j <= 8; ++j) {
    // Row 7 is "en" (species 36) in phase 4 and "cen" (species 37) in phase 5, so it is left out
    // of the comparison.
    if (j == 7) continue;
    EXPECT_EQ(t.EndMemberSpecies(4, j), t.EndMemberSpecies(5, j)) << j;
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(t.EndMemberStoich(4, j, k), t.EndMemberStoich(5, j, k));
  }
}

TEST(ActivityModelOptions, OtherPyroxeneModelsLeaveThePyroxenes) {
  for (int model : {0, 4, 255}) {
    Built b;
    ThermoOptions opts = b.options;
    // Model 3 is applied first so that the table differs from the built one. A value outside 1..3
    // that fell back to the built rows would then show up as a change.
    opts.PyxModel = 3;
    UpdatePhaseConstants(b.db, opts);
    const ThermoDatabase before = b.db;
    opts.PyxModel = model;
    UpdatePhaseConstants(b.db, opts);
    EXPECT_TRUE(b.db == before) << model;
  }
}

TEST(ActivityModelOptions, SwitchingBackKeepsUnusedRows) {
  Built b;
  ThermoOptions opts = b.options;
  opts.PyxModel = 3;
  UpdatePhaseConstants(b.db, opts);
  opts.PyxModel = 1;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_EQ(b.t().NumEndMembers(4), 3);
  EXPECT_EQ(b.t().NumEndMembers(5), 2);
  // Model 1 rewrites rows 1 to 3 of phase 4 and 1 to 4 of phase 5; the rest still hold model 3's
  // end-members. Code that reads the table must therefore stop at NumEndMembers.
  EXPECT_EQ(Abbrevs(b.t(), 4, 8), Padded({"en", "fs", "CCrTs", "buf", "ess", "jd", "en", "fs"}));
  EXPECT_EQ(Abbrevs(b.t(), 5, 8), Padded({"di", "hd", "cen", "fs", "ess", "jd", "cen", "fs"}));
}

TEST(ActivityModelOptions, FeldsparSets) {
  Built b;
  ThermoOptions opts = b.options;
  // The flag of phase 2 governs both feldspars: phase 2 goes from two end-members to three and
  // phase 3 from one to three, with identical rows.
  opts.SimpleModel(2) = false;
  UpdatePhaseConstants(b.db, opts);
  const PhaseTable& t = b.t();
  EXPECT_EQ(t.NumEndMembers(2), 3);
  EXPECT_EQ(t.NumEndMembers(3), 3);
  EXPECT_EQ(Abbrevs(t, 3, 3), Padded({"an", "ab", "or"}));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(t.EndMemberSpecies(3, j), t.EndMemberSpecies(2, j));
    EXPECT_EQ(t.EndMemberMW(3, j), t.EndMemberMW(2, j));
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(t.EndMemberStoich(3, j, k), t.EndMemberStoich(2, j, k)) << j << k;
  }
  EXPECT_EQ(t.EndMemberSpecies(3, 1), 22);
  EXPECT_EQ(t.EndMemberSpecies(3, 2), 21);
  EXPECT_EQ(t.EndMemberSpecies(3, 3), 23);

  // t refers to the table inside b.db, so it shows the result of this second update without being
  // fetched again.
  opts.SimpleModel(2) = true;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_EQ(t.NumEndMembers(2), 2);
  EXPECT_EQ(t.NumEndMembers(3), 1);
  EXPECT_EQ(t.EndMemberAbbrev(3, 1), "or   ");
  EXPECT_EQ(t.EndMemberSpecies(3, 1), 23);
  // Two SiO2 and one KAlSiO4 give three silicon and eight oxygen. Row 1 held "an" until this
  // update, so the zeros below check that its coefficients were cleared and not merely added to.
  EXPECT_EQ(t.EndMemberStoich(3, 1, liq::SiO2), 2);
  EXPECT_EQ(t.EndMemberStoich(3, 1, liq::KAlSiO4), 1);
  EXPECT_EQ(t.EndMemberStoich(3, 1, liq::Al2O3), 0);
  EXPECT_EQ(t.EndMemberStoich(3, 1, liq::CaSiO3), 0);
}

TEST(ActivityModelOptions, GasCount) {
  Built b;
  ThermoOptions opts = b.options;
  opts.SimpleModel(29) = false;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_EQ(b.t().NumEndMembers(29), 6);
  opts.SimpleModel(29) = true;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_EQ(b.t().NumEndMembers(29), 3);
  // Row 6 is still filled after the count has dropped back to 3, so the option changes how many
  // gases are used and not what is stored.
  EXPECT_EQ(b.t().EndMemberAbbrev(29, 6), "CH4  ");
  EXPECT_EQ(b.t().EndMemberMW(29, 4), b.db.species.SpeciesMW(70));
}

TEST(ActivityModelOptions, CarbonDioxideAndSulfideColumnsAreNotRewritten) {
  Built b;
  // Marker values are planted in rows that model 2 rewrites. The CO2 and FeS markers must survive,
  // while the H2O one must become 0, which proves that the row really was rewritten.
  b.db.phases.EndMemberStoich(4, 1, liq::CO2) = 7;
  b.db.phases.EndMemberStoich(5, 3, liq::FeS) = 9;
  b.db.phases.EndMemberStoich(4, 1, liq::H2O) = 5;
  ThermoOptions opts = b.options;
  opts.PyxModel = 2;
  UpdatePhaseConstants(b.db, opts);
  EXPECT_EQ(b.t().EndMemberStoich(4, 1, liq::CO2), 7);
  EXPECT_EQ(b.t().EndMemberStoich(5, 3, liq::FeS), 9);
  EXPECT_EQ(b.t().EndMemberStoich(4, 1, liq::H2O), 0);
}

TEST(ActivityModelOptions, RebuildingRestoresTheBuiltTable) {
  Built b;
  const ThermoDatabase built = b.db;
  ThermoOptions opts = b.options;
  opts.PyxModel = 3;
  opts.SimpleModel(2) = false;
  opts.SimpleModel(29) = false;
  UpdatePhaseConstants(b.db, opts);
  // These two edits are made directly to the table, so the rebuild has to restore more than the
  // option-dependent end-member rows.
  b.db.phases.PhaseAbbrev(4) = "pen";
  b.db.phases.EndMemberSpecies(16, 1) = 28;
  // Without a real difference at this point, the equality after the rebuild would prove nothing.
  ASSERT_FALSE(b.db == built);
  // The options passed in still ask for model 3 and the full feldspar and gas sets, yet the result
  // must equal the first build, including rows beyond the counts. To apply options,
  // UpdatePhaseConstants has to be called afterwards.
  SetPhaseConstants(b.db.phases, b.db.species, opts);
  EXPECT_TRUE(b.db == built);
}

}  // namespace
}  // namespace zelvane
