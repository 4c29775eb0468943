// Builders of the built-in thermodynamic database.
//
// The constant tables of ThermoDatabase are written by four builders, always
// in this order: SetThermoConstants (oxides, species, liquid components and
// the fluid equation of state), ThermodynamicData (liquid interactions),
// SetPhaseConstants (phases, end-members, trace-element symbols; it copies
// species molar masses, so the species table comes first) and
// SetBigDConstants. Each writes constants only and gives the same contents on
// every run. Start-up runs them through LoadDatabase.
//
// After start-up the tables are read-only except for: the end-member sets that
// follow the activity-model options (UpdatePhaseConstants), the pyroxene and
// silica entries the minimiser sets to the stable polymorph, LiqW(5, 13) and
// LiqW(13, 5), and the partition-coefficient table PartitionD.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "state/settings.h"
#include "state/thermo_database.h"

namespace zelvane {

// Liquid components (and the oxides that share their index), as the
// stoichiometric tables name them: liq::MnSi05O2 is MnSi.5O2, liq::Ca3PO42 is
// Ca3(PO4)2.
namespace liq {
enum Component : int {
  SiO2 = 1,
  TiO2,
  Al2O3,
  Fe2O3,
  MgCr2O4,
  Fe2SiO4,
  MnSi05O2,
  Mg2SiO4,
  CaSiO3,
  Na2SiO3,
  KAlSiO4,
  Ca3PO42,
  H2O,
  CO2,
  FeS
};
}  // namespace liq

// Field widths of the fixed-length texts of the tables.
inline constexpr std::size_t kOxideNameWidth = 6;
inline constexpr std::size_t kPhaseNameWidth = 15;
inline constexpr std::size_t kPhaseAbbrevWidth = 3;
inline constexpr std::size_t kEndMemberAbbrevWidth = 5;
inline constexpr std::size_t kTraceSymbolWidth = 2;

// A fixed-length text: padded on the right with blanks to `width`, a longer
// text cut to `width`.
std::string FixedText(std::string_view text, std::size_t width);

// A fixed-length text without its padding: the blanks on its right removed.
std::string UnpaddedText(std::string_view text);

// An oxide's name for messages (its OxideName without the padding), or
// "oxide <k>" before the tables are built.
std::string OxideText(const SpeciesTable& species, int oxide);

// Oxide names and molar masses, the 76 database species, the 15 liquid
// components and the constants of the fluid equation of state.
void SetThermoConstants(SpeciesTable& t);

// LiqW, LiqWH2O and LiqWFeS. LiqW(5, 13) is 0 here; start-up sets it.
void ThermodynamicData(LiquidModelTable& t);

// The 38 phases with their end-members, the 40 trace-element symbols and the
// built default of SimpleModel (written into `options`). Needs a filled
// SpeciesMW. Restores the built counts and rows.
void SetPhaseConstants(PhaseTable& t, const SpeciesTable& species, ThermoOptions& options);
// The built default of SimpleModel alone: false for olivine (1) and the
// low-Ca pyroxene (4), true for the other 36 phases.
void SetBuiltSimpleModel(ThermoOptions& options);

// The A and B coefficients of the BigD partition-coefficient model, mineral
// rows 1..8 and element columns 12..42.
void SetBigDConstants(TraceTables& t);

// The default partition coefficients: 32 elements (Sc .. U) in 11 phases of
// PartitionD. No other cell is touched.
void SetTormaneCoefs(TraceTables& t);

// The trace element (1..40) whose coefficient the BigD model derives from
// BigD element column `column` (12..42); 0 outside that range. Eu has two
// columns (29, 30); Tb has none.
int BigDElement(int column);

// Installs the end-member sets chosen by the activity-model options:
// feldspars by SimpleModel(2), pyroxenes by PyxModel (1..3; any other value
// leaves them as they are), the gas count by SimpleModel(29). Each row it
// writes gets abbreviation, species, molar mass and the coefficients of
// liquid components 1..13. Idempotent; never fails.
void UpdatePhaseConstants(ThermoDatabase& db, const ThermoOptions& options);

// The four builders in their order (the database window's build).
void BuildThermoTables(ThermoDatabase& db, ThermoOptions& options);

// Computes the machine precision. Supplied by the start-up (the numerical
// methods own it); an empty hook leaves MachEps as it is.
using MachinePrecisionHook = std::function<double()>;

// The start-up's database sequence: the four builders, the machine precision
// into program.MachEps, the four builders again, NumEndMembers(4) = 3,
// LiqW(5, 13) = LiqW(13, 5) = 60000 (MgCr2O4-H2O), then the activity-model
// options (UpdatePhaseConstants).
void LoadDatabase(ThermoDatabase& db, ThermoOptions& options, ProgramValues& program,
                  const MachinePrecisionHook& machinePrecision);

struct Model;
// The same sequence for the whole model, with the machine precision of the
// numerical methods.
void LoadDatabase(Model& model);

}  // namespace zelvane
