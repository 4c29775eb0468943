/*
 * Answers phase-table lookups from the workspace's own entries first and from the database table
 * otherwise. A zero number or an empty abbreviation means there is no such entry, so a new set
 * passes every lookup through to the table.
 */
#include "state/active_phase_set.h"

#include "state/limits.h"
#include "state/workspace.h"

namespace zelvane {

ActivePhaseSet::ActivePhaseSet() {
  ReducedCount.Resize(Bounds(1, kNumPhases));
  ReducedFrom.Resize(Bounds(1, kNumPhases));
}

int EnstatiteEndMember(int count) {
  if (count <= 3) return 1;
  if (count <= 4) return 3;
  return 7;
}

int NumEndMembers(const Workspace& ws, int p) {
  const int table = ws.db.phases.NumEndMembers(p);
  const int reduced = ws.phaseSet.ReducedCount(p);
  // A count of 7 reduced from 8 holds while the table says 8; if the table changes to 4, 4 is
  // returned.
  return reduced > 0 && ws.phaseSet.ReducedFrom(p) == table ? reduced : table;
}

int EndMemberSpecies(const Workspace& ws, int p, int j) {
  const ActivePhaseSet& s = ws.phaseSet;
  if (p == kSilicaPhase && j == 1 && s.SilicaSpecies > 0) return s.SilicaSpecies;
  if (p == kLowCaPyroxenePhase && s.EnstatiteSpecies > 0 &&
      j == EnstatiteEndMember(ws.db.phases.NumEndMembers(p)))
    return s.EnstatiteSpecies;
  return ws.db.phases.EndMemberSpecies(p, j);
}

const std::string& PhaseAbbrev(const Workspace& ws, int p) {
  const ActivePhaseSet& s = ws.phaseSet;
  if (p == kSilicaPhase && !s.SilicaAbbrev.empty()) return s.SilicaAbbrev;
  if (p == kLowCaPyroxenePhase && !s.EnstatiteAbbrev.empty()) return s.EnstatiteAbbrev;
  return ws.db.phases.PhaseAbbrev(p);
}

}  // namespace zelvane
