// Building the constant tables at start-up.
#include "database/database.h"
#include "numerics/searches.h"
#include "state/model.h"

namespace zelvane {

void BuildThermoTables(ThermoDatabase& db, ThermoOptions& options) {
  SetThermoConstants(db.species);
  ThermodynamicData(db.liquid);
  SetPhaseConstants(db.phases, db.species, options);  // copies SpeciesMW
  SetBigDConstants(db.trace);
}

void LoadDatabase(ThermoDatabase& db, ThermoOptions& options, ProgramValues& program,
                  const MachinePrecisionHook& machinePrecision) {
  // The database window's build.
  BuildThermoTables(db, options);

  // The machine precision, once, before any minimisation.
  if (machinePrecision) program.MachEps = machinePrecision();

  // The start-up builds the same tables again and adjusts them.
  BuildThermoTables(db, options);
  db.phases.NumEndMembers(4) = 3;  // the low-Ca pyroxene's simple set
  db.liquid.LiqW(liq::MgCr2O4, liq::H2O) = db.liquid.LiqW(liq::H2O, liq::MgCr2O4) = 60000;
  UpdatePhaseConstants(db, options);
}

void LoadDatabase(Model& model) {
  LoadDatabase(model.db, model.settings.thermo, model.program, [] { return MachinePrecision(); });
}

}  // namespace zelvane
