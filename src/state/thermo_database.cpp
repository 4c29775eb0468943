/*
 * Gives the database tables their index ranges, with one range for arrays that describe the same
 * thing, so that a single species, oxide or phase number finds all its properties.
 */
#include "state/thermo_database.h"

namespace zelvane {

SpeciesTable::SpeciesTable() {
  const auto sp = Bounds(1, kNumDbSpecies);
  // A braced list of pointers needs one element type, so the string arrays are sized apart from
  // the double ones.
  for (auto* a : {&SpeciesName, &SpeciesFormula}) a->Resize(sp);
  for (auto* a :
       {&SpeciesMW, &SpeciesHf, &SpeciesS0, &SpeciesV0, &SpeciesK0, &SpeciesK1, &SpeciesK2, &SpeciesK3,
        &SpeciesV1, &SpeciesV2, &SpeciesV3, &SpeciesV4, &SpeciesTLambda, &SpeciesHt, &SpeciesL1, &SpeciesL2})
    a->Resize(sp);
  const auto ox = Bounds(1, kNumOxides);
  OxideName.Resize(ox);
  LiqComponentName.Resize(ox);
  for (auto* a : {&OxideMW, &LiqVr, &LiqTfus, &LiqSfus, &LiqCpl, &LiqdVdT, &LiqdVdP, &Liqd2VdTdP, &Liqd2VdP2})
    a->Resize(ox);
  const auto gas = Bounds(1, kMaxGasSpecies);
  FluidEpsK.Resize(gas);
  FluidSigma.Resize(gas);
  FluidK1.Resize(gas, gas);
  FluidK2.Resize(gas, gas);
}

// The rows of LiqWH2O and LiqWFeS start at 0, unlike their oxide columns, which start at 1.
LiquidModelTable::LiquidModelTable() {
  LiqW.Resize(Bounds(1, kNumOxides), Bounds(1, kNumOxides));
  LiqWH2O.Resize(Bounds(0, 2), Bounds(1, kNumOxides));
  LiqWFeS.Resize(Bounds(0, 1), Bounds(1, kNumOxides));
}

PhaseTable::PhaseTable() {
  const auto ph = Bounds(1, kNumPhases);
  const auto em = Bounds(1, kMaxEndMembers);
  PhaseName.Resize(ph);
  PhaseAbbrev.Resize(ph);
  NumEndMembers.Resize(ph);
  EndMemberAbbrev.Resize(ph, em);
  EndMemberSpecies.Resize(ph, em);
  EndMemberMW.Resize(ph, em);
  // Indexed by phase, then end member, then liquid component, the last over the oxide range.
  EndMemberStoich.Resize(ph, em, Bounds(1, kNumOxides));
  TraceSymbol.Resize(Bounds(1, kNumTrace));
}

TraceTables::TraceTables() {
  PartitionD.Resize(Bounds(1, kNumTrace), Bounds(1, kNumPhases));
  BigDA.Resize(Bounds(1, 9), Bounds(1, 42));
  BigDB.Resize(Bounds(1, 9), Bounds(1, 42));
}

}  // namespace zelvane
