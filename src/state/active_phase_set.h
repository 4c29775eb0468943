// The phase-table entries that follow the saturation state of a workspace.
//
// While it evaluates the solids against a liquid, the saturation test
// changes a few entries of what the solver sees of the phase table: after
// fitting their compositions it reduces the end-member counts of the
// pyroxenes (8 to 7 under the eight-component model) and of the spinel (8 to
// 5), and it names the stable polymorph of MgSiO3 and of silica at the T and
// P of the evaluation. These follow the last evaluation of one workspace,
// not the database, so they are kept here; the phase table keeps its built
// entries and those of the activity-model options.
//
// Every reader takes these entries through NumEndMembers(ws, p),
// EndMemberSpecies(ws, p, j) and PhaseAbbrev(ws, p): the workspace's value
// where it holds one, the table's otherwise. A reduced count applies only
// while the table holds the count it was reduced from, so a change of the
// activity-model options (which rewrites the table) ends it.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

struct ActivePhaseSet {
  ActivePhaseSet();
  Array1<int> ReducedCount;     // (1..38) end-members in use after a fit; 0: the table's count
  Array1<int> ReducedFrom;      // (1..38) the table's count that the reduction applies to
  int EnstatiteSpecies = 0;     // stable MgSiO3 polymorph (36, 37 or 38); 0: none chosen yet
  std::string EnstatiteAbbrev;  // "oen", "cen" or "pen"
  int SilicaSpecies = 0;        // stable silica polymorph (26, 27 or 28); 0: none chosen yet
  std::string SilicaAbbrev;     // "qtz", "trd" or "crs"
};

inline constexpr int kLowCaPyroxenePhase = 4;
inline constexpr int kSpinelPhase = 7;
inline constexpr int kSilicaPhase = 16;
inline constexpr int kGasPhase = 29;

// The end-member of the low-Ca pyroxene that is MgSiO3 in a set of `count`
// end-members: en of the three-member set, cen of the four-member set, en of
// the eight-member set (also while that set is reduced to seven).
int EnstatiteEndMember(int count);

// Number of end-members of phase p in use.
int NumEndMembers(const Workspace& ws, int p);
// Database species of end-member j of phase p.
int EndMemberSpecies(const Workspace& ws, int p, int j);
// Abbreviation of phase p (3 characters).
const std::string& PhaseAbbrev(const Workspace& ws, int p);

}  // namespace zelvane
