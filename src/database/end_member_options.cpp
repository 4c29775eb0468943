// The end-member sets that follow the activity-model options.
#include <array>
#include <initializer_list>
#include <string_view>

#include "database/database.h"

namespace zelvane {
namespace {

using namespace liq;

// The liquid components of the coefficient columns below (MnSi.5O2, Ca3(PO4)2
// and H2O are 0 in every row).
constexpr int kColumns[] = {SiO2, TiO2, Al2O3, Fe2O3, MgCr2O4, Fe2SiO4, Mg2SiO4, CaSiO3, Na2SiO3, KAlSiO4};
constexpr int kNumColumns = sizeof(kColumns) / sizeof(kColumns[0]);

// Abbreviation, species and coefficients by the columns above.
struct OptionRow {
  std::string_view abbrev;
  int species;
  double c[kNumColumns];
};

enum Row { an, ab, or_, en, fs, CCrTs, di, hd, cen, Albf, buf, ess, jd, kNumRows };

// clang-format off
//                   SiO2    TiO2   Al2O3   Fe2O3 MgCr2O4 Fe2SiO4 Mg2SiO4  CaSiO3 Na2SiO3 KAlSiO4
constexpr std::array<OptionRow, kNumRows> kRows{{
    {"an",    22, {     1,      0,      1,      0,      0,      0,      0,      1,      0,      0}},  // Anorthite
    {"ab",    21, {   2.5,      0,    0.5,      0,      0,      0,      0,      0,    0.5,      0}},  // Albite(mon)
    {"or",    23, {     2,      0,      0,      0,      0,      0,      0,      0,      0,      1}},  // Sanidine
    {"en",    36, {     1,      0,      0,      0,      0,      0,      1,      0,      0,      0}},  // Orthoenstatite
    {"fs",    39, {     1,      0,      0,      0,      0,      1,      0,      0,      0,      0}},  // Ferrosilite
    {"CCrTs", 59, {   0.5,      0,      0,      0,      1,      0,   -0.5,      1,      0,      0}},  // Cr-Diopside
    {"di",    63, {   0.5,      0,      0,      0,      0,      0,    0.5,      1,      0,      0}},  // Diopside
    {"hd",    64, {   0.5,      0,      0,      0,      0,    0.5,      0,      1,      0,      0}},  // Hedenbergite
    {"cen",   37, {     1,      0,      0,      0,      0,      0,      1,      0,      0,      0}},  // Clinoenstatite
    {"Al-bf", 18, { -0.25,    0.5,    0.5,      0,      0,      0,   0.25,      1,      0,      0}},  // Al-Buffonite
    {"buf",   19, { -0.25,    0.5,      0,    0.5,      0,      0,   0.25,      1,      0,      0}},  // Buffonite
    {"ess",   20, {     0,      0,    0.5,    0.5,      0,      0,      0,      1,      0,      0}},  // Essenite
    {"jd",    58, {   1.5,      0,    0.5,      0,      0,      0,      0,      0,    0.5,      0}},  // Jadeite
}};
// clang-format on

constexpr bool RowsNamed() {
  constexpr std::string_view names[kNumRows] = {"an", "ab",  "or",    "en",  "fs",  "CCrTs", "di",
                                                "hd", "cen", "Al-bf", "buf", "ess", "jd"};
  for (int r = 0; r < kNumRows; ++r)
    if (kRows[r].abbrev != names[r]) return false;
  return true;
}
static_assert(RowsNamed());

// Writes row `r` as end-member j of phase p: abbreviation, species, molar
// mass and the coefficients of liquid components 1..13 (CO2 and FeS are not
// touched).
void WriteRow(ThermoDatabase& db, int p, int j, Row r) {
  PhaseTable& t = db.phases;
  const OptionRow& row = kRows[r];
  t.EndMemberAbbrev(p, j) = FixedText(row.abbrev, kEndMemberAbbrevWidth);
  t.EndMemberSpecies(p, j) = row.species;
  t.EndMemberMW(p, j) = db.species.SpeciesMW(row.species);
  for (int k = SiO2; k <= H2O; ++k) t.EndMemberStoich(p, j, k) = 0;
  for (int i = 0; i < kNumColumns; ++i) t.EndMemberStoich(p, j, kColumns[i]) = row.c[i];
}

void WriteSet(ThermoDatabase& db, int p, std::initializer_list<Row> rows) {
  int j = 0;
  for (Row r : rows) WriteRow(db, p, ++j, r);
}

constexpr int kPlagioclase = 2, kAlkaliFeldspar = 3, kLowCaPyroxene = 4, kHiCaPyroxene = 5, kGas = 29;

}  // namespace

void UpdatePhaseConstants(ThermoDatabase& db, const ThermoOptions& options) {
  PhaseTable& t = db.phases;

  // Feldspars: plagioclase keeps its rows (an, ab, or) and changes its count.
  if (options.SimpleModel(kPlagioclase)) {
    t.NumEndMembers(kPlagioclase) = 2;
    WriteSet(db, kAlkaliFeldspar, {or_});
    t.NumEndMembers(kAlkaliFeldspar) = 1;
  } else {
    t.NumEndMembers(kPlagioclase) = 3;
    WriteSet(db, kAlkaliFeldspar, {an, ab, or_});
    t.NumEndMembers(kAlkaliFeldspar) = 3;
  }

  // Pyroxenes: the two differ only in the enstatite row of the 8-component set.
  switch (options.PyxModel) {
    case 1:
      WriteSet(db, kLowCaPyroxene, {en, fs, CCrTs});
      t.NumEndMembers(kLowCaPyroxene) = 3;
      WriteSet(db, kHiCaPyroxene, {di, hd, cen, fs});
      t.NumEndMembers(kHiCaPyroxene) = 2;
      break;
    case 2:
      WriteSet(db, kLowCaPyroxene, {di, hd, cen, fs});
      t.NumEndMembers(kLowCaPyroxene) = 4;
      WriteSet(db, kHiCaPyroxene, {di, hd, cen, fs});
      t.NumEndMembers(kHiCaPyroxene) = 4;
      break;
    case 3:
      WriteSet(db, kLowCaPyroxene, {di, hd, Albf, buf, ess, jd, en, fs});
      t.NumEndMembers(kLowCaPyroxene) = 8;
      WriteSet(db, kHiCaPyroxene, {di, hd, Albf, buf, ess, jd, cen, fs});
      t.NumEndMembers(kHiCaPyroxene) = 8;
      break;
    default:
      break;
  }

  // Gas: the simple model uses the first three rows (H2O, CO2, H2S).
  t.NumEndMembers(kGas) = options.SimpleModel(kGas) ? 3 : 6;
}

}  // namespace zelvane
