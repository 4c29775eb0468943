// The phase table: phases, their end-members with species, molar mass and
// composition in liquid components, and the trace-element symbols.
#include <array>
#include <string_view>

#include "database/database.h"

namespace zelvane {
namespace {

using namespace liq;

// Name, abbreviation, built end-member count and built choice of the simple
// activity model.
struct PhaseRow {
  std::string_view name, abbrev;
  int count;
  bool simple;
};

// clang-format off
constexpr std::array<PhaseRow, kNumPhases> kPhases{{
    {"Olivine", "ol", 2, false},  // 1
    {"Plagioclase", "pl", 2, true},  // 2
    {"AlkaliFeldspar", "af", 1, true},  // 3
    {"LowCaPyroxene", "opx", 3, false},  // 4
    {"HiCaPyroxene", "cpx", 2, true},  // 5
    {"Rhomb Oxide", "rox", 4, true},  // 6
    {"Spinel", "sp", 8, true},  // 7
    {"NephelineSS", "ne", 1, true},  // 8
    {"LeuciteSS", "le", 1, true},  // 9
    {"Melilite", "mel", 2, true},  // 10
    {"Garnet", "gnt", 3, true},  // 11
    {"Hem-Ilm", "rox", 2, true},  // 12
    {"Mt-Usp", "mt", 2, true},  // 13
    {"Nephaline(pure)", "ne", 1, true},  // 14
    {"Leucite (pure)", "le", 1, true},  // 15
    {"Silica", "qtz", 1, true},  // 16
    {"Ilmenite", "ilm", 1, true},  // 17
    {"Biotite", "bt", 2, true},  // 18
    {"Cummingtonite", "hb", 2, true},  // 19
    {"Aenigmatite", "ae", 1, true},  // 20
    {"Rutile", "rut", 1, true},  // 21
    {"Sphene", "sph", 1, true},  // 22
    {"Kalsilite", "kal", 1, true},  // 23
    {"Whitlockite", "wkt", 1, true},  // 24
    {"Apatite", "ap", 1, true},  // 25
    {"Corundum", "cor", 1, true},  // 26
    {"Perovskite", "per", 1, true},  // 27
    {"Muscovite", "mus", 1, true},  // 28
    {"Gas", "gas", 3, true},  // 29
    {"Troilite", "tro", 1, true},  // 30
    {"Pyrrhotite", "po", 1, true},  // 31
    {"Pyrite", "py", 1, true},  // 32
    {"Sulfide liquid", "ISL", 2, true},  // 33
    {"Graphite", "C", 1, true},  // 34
    {"Calcite", "cc", 1, true},  // 35
    {"Dolomite", "dol", 1, true},  // 36
    {"Anhydrite", "anh", 1, true},  // 37
    {"Liquid2", "lq2", 15, true},  // 38
}};
// clang-format on

// One coefficient: moles of liquid component k in one mole of end-member.
struct Coef {
  int k = 0;  // 0: no entry
  double v = 0;
};

// End-member j of phase p: abbreviation, species whose standard state it
// takes, and every non-zero coefficient. The liquid components are an
// algebraic basis, so coefficients may be fractional or negative; reduced and
// oxidised species exchange oxygen through Fe2O3, Fe2SiO4 and SiO2. Every row
// balances the elements of its formula.
struct EndMemberRow {
  int p, j;
  std::string_view abbrev;
  int species;
  Coef coefs[5];
};

// Rows beyond a phase's built count (plagioclase "or", the high-Ca pyroxene's
// "cen" and "fs", the gas rows SO2, CO and CH4) are written as well; they come
// into use when an activity-model option raises the count. The gas keeps its
// six species in this order whatever its count.
//
// Pyrite, FeS2 = 1.5 SiO2 + Fe2O3 - 1.5 Fe2SiO4 + 2 FeS: Fe 2 - 3 + 2 = 1,
// S 2, Si 1.5 - 1.5 = 0, O 3 + 3 - 6 = 0.
// clang-format off
constexpr EndMemberRow kEndMembers[] = {
    {1, 1, "fo", 8, {{Mg2SiO4, 1}}},  // forsterite Mg2SiO4
    {1, 2, "fa", 6, {{Fe2SiO4, 1}}},  // fayalite Fe2SiO4
    {2, 1, "an", 22, {{SiO2, 1}, {Al2O3, 1}, {CaSiO3, 1}}},  // anorthite CaAl2Si2O8
    {2, 2, "ab", 21, {{SiO2, 2.5}, {Al2O3, 0.5}, {Na2SiO3, 0.5}}},  // albite NaAlSi3O8
    {2, 3, "or", 23, {{SiO2, 2}, {KAlSiO4, 1}}},  // sanidine KAlSi3O8 (beyond the built count)
    {3, 1, "or", 23, {{SiO2, 2}, {KAlSiO4, 1}}},  // sanidine KAlSi3O8
    {4, 1, "en", 36, {{SiO2, 1}, {Mg2SiO4, 1}}},  // orthoenstatite Mg2Si2O6
    {4, 2, "fs", 39, {{SiO2, 1}, {Fe2SiO4, 1}}},  // ferrosilite Fe2Si2O6
    {4, 3, "CCrTs", 59, {{SiO2, 0.5}, {MgCr2O4, 1}, {Mg2SiO4, -0.5}, {CaSiO3, 1}}},  // Cr-diopside CaCr2SiO6
    {5, 1, "di", 63, {{SiO2, 0.5}, {Mg2SiO4, 0.5}, {CaSiO3, 1}}},  // diopside CaMgSi2O6
    {5, 2, "hd", 64, {{SiO2, 0.5}, {Fe2SiO4, 0.5}, {CaSiO3, 1}}},  // hedenbergite CaFeSi2O6
    {5, 3, "cen", 37, {{SiO2, 1}, {Mg2SiO4, 1}}},  // clinoenstatite Mg2Si2O6 (beyond the built count)
    {5, 4, "fs", 39, {{SiO2, 1}, {Fe2SiO4, 1}}},  // ferrosilite Fe2Si2O6 (beyond the built count)
    {6, 1, "ilm", 51, {{SiO2, -0.5}, {TiO2, 1}, {Fe2SiO4, 0.5}}},  // ilmenite FeTiO3
    {6, 2, "gkl", 33, {{SiO2, -0.5}, {TiO2, 1}, {Mg2SiO4, 0.5}}},  // geikielite MgTiO3
    {6, 3, "pph", 34, {{SiO2, -0.5}, {TiO2, 1}, {MnSi05O2, 1}}},  // pyrophanite MnTiO3
    {6, 4, "hm", 4, {{Fe2O3, 1}}},  // hematite Fe2O3
    {7, 1, "spn", 45, {{SiO2, -0.5}, {Al2O3, 1}, {Mg2SiO4, 0.5}}},  // spinel MgAl2O4
    {7, 2, "cmt", 30, {{MgCr2O4, 1}, {Fe2SiO4, 0.5}, {Mg2SiO4, -0.5}}},  // chromite FeCr2O4
    {7, 3, "usp", 32, {{SiO2, -1}, {TiO2, 1}, {Fe2SiO4, 1}}},  // ulvospinel Fe2TiO4
    {7, 4, "mt", 40, {{SiO2, -0.5}, {Fe2O3, 1}, {Fe2SiO4, 0.5}}},  // magnetite Fe3O4
    {7, 5, "hrcn", 31, {{SiO2, -0.5}, {Al2O3, 1}, {Fe2SiO4, 0.5}}},  // hercynite FeAl2O4
    {7, 6, "mgtnt", 56, {{SiO2, -1}, {TiO2, 1}, {Mg2SiO4, 1}}},  // Mg-titanate Mg2TiO4
    {7, 7, "mgfer", 57, {{SiO2, -0.5}, {Fe2O3, 1}, {Mg2SiO4, 0.5}}},  // Mg-ferrite MgFe2O4
    {7, 8, "mgcmt", 5, {{MgCr2O4, 1}}},  // picrochromite MgCr2O4
    {8, 1, "ne", 24, {{SiO2, 0.5}, {Al2O3, 0.5}, {Na2SiO3, 0.5}}},  // nepheline NaAlSiO4
    {9, 1, "lc", 25, {{SiO2, 1}, {KAlSiO4, 1}}},  // leucite KAlSi2O6
    {10, 1, "aker", 42, {{SiO2, -0.5}, {Mg2SiO4, 0.5}, {CaSiO3, 2}}},  // akermanite Ca2MgSi2O7
    {10, 2, "gehl", 43, {{SiO2, -1}, {Al2O3, 1}, {CaSiO3, 2}}},  // gehlenite Ca2Al2SiO7
    {11, 1, "gros", 44, {{Al2O3, 1}, {CaSiO3, 3}}},  // grossular Ca3Al2Si3O12
    {11, 2, "pyr", 53, {{SiO2, 1.5}, {Al2O3, 1}, {Mg2SiO4, 1.5}}},  // pyrope Mg3Al2Si3O12
    {11, 3, "alm", 54, {{SiO2, 1.5}, {Al2O3, 1}, {Fe2SiO4, 1.5}}},  // almandine Fe3Al2Si3O12
    {12, 1, "ilm", 51, {{SiO2, -0.5}, {TiO2, 1}, {Fe2SiO4, 0.5}}},  // ilmenite FeTiO3
    {12, 2, "hem", 4, {{Fe2O3, 1}}},  // hematite Fe2O3
    {13, 1, "mt", 40, {{SiO2, -0.5}, {Fe2O3, 1}, {Fe2SiO4, 0.5}}},  // magnetite Fe3O4
    {13, 2, "usp", 32, {{SiO2, -1}, {TiO2, 1}, {Fe2SiO4, 1}}},  // ulvospinel Fe2TiO4
    {14, 1, "ne", 24, {{SiO2, 0.5}, {Al2O3, 0.5}, {Na2SiO3, 0.5}}},  // nepheline NaAlSiO4
    {15, 1, "le", 25, {{SiO2, 1}, {KAlSiO4, 1}}},  // leucite KAlSi2O6
    {16, 1, "qtz", 26, {{SiO2, 1}}},  // alpha-quartz SiO2
    {17, 1, "ilm", 51, {{SiO2, -0.5}, {TiO2, 1}, {Fe2SiO4, 0.5}}},  // ilmenite FeTiO3
    {18, 1, "ph", 47, {{SiO2, 0.5}, {Mg2SiO4, 1.5}, {KAlSiO4, 1}, {H2O, 1}}},  // phlogopite KMg3AlSi3O10(OH)2
    {18, 2, "ann", 48, {{SiO2, 0.5}, {Fe2SiO4, 1.5}, {KAlSiO4, 1}, {H2O, 1}}},  // annite KFe3AlSi3O10(OH)2
    {19, 1, "cumm", 49, {{SiO2, 4.5}, {Mg2SiO4, 3.5}, {H2O, 1}}},  // cummingtonite Mg7Si8O22(OH)2
    {19, 2, "grun", 50, {{SiO2, 4.5}, {Fe2SiO4, 3.5}, {H2O, 1}}},  // grunerite Fe7Si8O22(OH)2
    {20, 1, "aenig", 55, {{SiO2, 2.5}, {TiO2, 1}, {Fe2SiO4, 2.5}, {Na2SiO3, 1}}},  // aenigmatite Na2Fe5TiSi6O20
    {21, 1, "rut", 2, {{TiO2, 1}}},  // rutile TiO2
    {22, 1, "sph", 41, {{TiO2, 1}, {CaSiO3, 1}}},  // sphene CaTiSiO5
    {23, 1, "kals", 11, {{KAlSiO4, 1}}},  // kalsilite KAlSiO4
    {24, 1, "whit", 12, {{Ca3PO42, 1}}},  // whitlockite Ca3(PO4)2
    {25, 1, "OH-ap", 35, {{SiO2, -0.5}, {CaSiO3, 0.5}, {Ca3PO42, 1.5}, {H2O, 0.5}}},  // hydroxyapatite Ca5(PO4)3OH
    {26, 1, "cor", 3, {{Al2O3, 1}}},  // corundum Al2O3
    {27, 1, "per", 29, {{SiO2, -1}, {TiO2, 1}, {CaSiO3, 1}}},  // perovskite CaTiO3
    {28, 1, "mu", 46, {{SiO2, 2}, {Al2O3, 1}, {KAlSiO4, 1}, {H2O, 1}}},  // muscovite KAl3Si3O10(OH)2
    {29, 1, "H2O", 13, {{H2O, 1}}},  // water H2O
    {29, 2, "CO2", 14, {{CO2, 1}}},  // carbon dioxide CO2
    {29, 3, "H2S", 69, {{SiO2, 0.5}, {Fe2SiO4, -0.5}, {H2O, 1}, {FeS, 1}}},  // hydrogen sulfide H2S
    {29, 4, "SO2", 70, {{SiO2, 3.5}, {Fe2O3, 3}, {Fe2SiO4, -3.5}, {FeS, 1}}},  // sulfur dioxide SO2 (beyond the built count)
    {29, 5, "CO", 71, {{SiO2, -1}, {Fe2O3, -1}, {Fe2SiO4, 1}, {CO2, 1}}},  // carbon monoxide CO (beyond the built count)
    {29, 6, "CH4", 73, {{SiO2, -4}, {Fe2O3, -4}, {Fe2SiO4, 4}, {H2O, 2}, {CO2, 1}}},  // methane CH4 (beyond the built count)
    {30, 1, "tro", 15, {{FeS, 1}}},  // troilite FeS
    {31, 1, "po", 65, {{FeS, 1}}},  // pyrrhotite FeS
    {32, 1, "py", 66, {{SiO2, 1.5}, {Fe2O3, 1}, {Fe2SiO4, -1.5}, {FeS, 2}}},  // pyrite FeS2
    {33, 1, "FeS", 67, {{FeS, 1}}},  // FeS liquid FeS
    {33, 2, "FeO", 68, {{SiO2, -0.5}, {Fe2SiO4, 0.5}}},  // FeO FeO
    {34, 1, "C", 72, {{SiO2, -2}, {Fe2O3, -2}, {Fe2SiO4, 2}, {CO2, 1}}},  // graphite C
    {35, 1, "cc", 74, {{SiO2, -1}, {CaSiO3, 1}, {CO2, 1}}},  // calcite CaCO3
    {36, 1, "dolo", 75, {{SiO2, -1.5}, {Mg2SiO4, 0.5}, {CaSiO3, 1}, {CO2, 2}}},  // dolomite CaMg(CO3)2
    {37, 1, "anhy", 76, {{SiO2, 3.5}, {Fe2O3, 4}, {Fe2SiO4, -4.5}, {CaSiO3, 1}, {FeS, 1}}},  // anhydrite CaSO4
};
// clang-format on

// The second liquid: end-member k is liquid component k.
constexpr std::array<std::string_view, kNumOxides> kLiquid2Abbrev{
    "Si", "Ti", "Al", "Fe3+", "Cr", "Fe", "Mn", "Mg", "Ca", "Na", "K", "P", "H", "C", "S"};

// The trace elements in the order of every trace-element array.
// clang-format off
constexpr std::array<std::string_view, kNumTrace> kTraceSymbols{
    "Cl", "F", "Sc", "Ti", "V", "Cr", "Co", "Ni", "Zn", "Rb",
    "Sr", "Y", "Zr", "Nb", "Cs", "Ba", "La", "Ce", "Nd", "Sm",
    "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "Pb", "Th", "U", "Re", "Os", "Ir", "Pt", "Au", "Cu",
};
// clang-format on

// Each phase's built rows are numbered 1..count (and beyond), in order.
constexpr bool EndMembersInOrder() {
  int p = 1, j = 0;
  for (const EndMemberRow& r : kEndMembers) {
    if (r.p == p && r.j == j + 1) {
      j = r.j;
    } else if (r.p == p + 1 && r.j == 1 && j >= kPhases[p - 1].count) {
      p = r.p;
      j = 1;
    } else {
      return false;
    }
  }
  return p == kNumPhases - 1 && j >= kPhases[p - 1].count;
}
static_assert(EndMembersInOrder());

}  // namespace

void SetBuiltSimpleModel(ThermoOptions& options) {
  for (int p = 1; p <= kNumPhases; ++p) options.SimpleModel(p) = kPhases[p - 1].simple;
}

void SetPhaseConstants(PhaseTable& t, const SpeciesTable& species, ThermoOptions& options) {
  SetBuiltSimpleModel(options);

  // Start from an empty table, so that a rebuild also clears what the
  // activity-model options and the minimiser wrote.
  t.EndMemberStoich.Fill(0);
  t.EndMemberMW.Fill(0);
  t.EndMemberSpecies.Fill(0);
  t.EndMemberAbbrev.Fill(FixedText("", kEndMemberAbbrevWidth));

  for (const EndMemberRow& r : kEndMembers) {
    for (const Coef& c : r.coefs)
      if (c.k != 0) t.EndMemberStoich(r.p, r.j, c.k) = c.v;
  }
  for (int k = 1; k <= kNumOxides; ++k) t.EndMemberStoich(kNumPhases, k, k) = 1;

  for (int p = 1; p <= kNumPhases; ++p) {
    t.PhaseName(p) = FixedText(kPhases[p - 1].name, kPhaseNameWidth);
    t.PhaseAbbrev(p) = FixedText(kPhases[p - 1].abbrev, kPhaseAbbrevWidth);
    t.NumEndMembers(p) = kPhases[p - 1].count;
  }

  for (const EndMemberRow& r : kEndMembers) {
    t.EndMemberMW(r.p, r.j) = species.SpeciesMW(r.species);
    t.EndMemberSpecies(r.p, r.j) = r.species;
    t.EndMemberAbbrev(r.p, r.j) = FixedText(r.abbrev, kEndMemberAbbrevWidth);
  }

  // The second liquid takes the liquid components at T and P (species 77..91)
  // with the molar masses of their standard-state species.
  for (int k = 1; k <= kNumOxides; ++k) {
    t.EndMemberMW(kNumPhases, k) = species.SpeciesMW(k);
    t.EndMemberSpecies(kNumPhases, k) = kNumDbSpecies + k;
    t.EndMemberAbbrev(kNumPhases, k) = FixedText(kLiquid2Abbrev[k - 1], kEndMemberAbbrevWidth);
  }

  for (int i = 1; i <= kNumTrace; ++i) t.TraceSymbol(i) = FixedText(kTraceSymbols[i - 1], kTraceSymbolWidth);
}

}  // namespace zelvane
