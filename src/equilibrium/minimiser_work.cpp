/*
 * Gives the minimiser's fixed-size vectors and square blocks their 1-based bounds once, at
 * construction; C, CT, Hess and their kept copies get no size here.
 */
#include "equilibrium/minimiser_work.h"

#include "state/limits.h"

namespace zelvane {

MinimiserWork::MinimiserWork() {
  for (auto* a : {&Nhat, &Nold, &NBest, &NBestTarget}) a->Resize(Bounds(1, kPointSize));
  // Potentials stop at 55 while points run to 65, so an index valid in Nhat can be out of range
  // here.
  Gv.Resize(Bounds(1, kMaxVariables));
  GvKeep.Resize(Bounds(1, kMaxVariables));
  Feasible.Resize(Bounds(1, kPointSize));
  DKeep.Resize(Bounds(1, kPointSize));
  HeldAtZero.Resize(Bounds(1, kPointSize));
  for (auto* a : {&Unbounded, &Active}) a->Resize(Bounds(1, kPointSize));
  FixedComp.Resize(Bounds(1, kMaxPinned));
  TargetPinned.Resize(Bounds(1, kNumOxides));
  LiquidBound.Resize(Bounds(1, kNumOxides));
  SetAside.Resize(Bounds(1, kNumOxides));
  RNorm.Resize(Bounds(1, 1));
  for (auto* a : {&Up, &HWork, &GWork}) a->Resize(Bounds(1, kPointSize));
  IP.Resize(Bounds(1, kPointSize));
  for (auto* a : {&MuDown, &MuUp, &B}) a->Resize(Bounds(1, kNumOxides), Bounds(1, kNumOxides));
  for (auto* a : {&MuEntry, &MuHere}) a->Resize(Bounds(1, kNumOxides));
  // ADown and AUp stay unsized, so they need a Resize before use.
  for (auto* a : {&X, &Xt, &A}) a->Resize(Bounds(1, kMaxEndMembers));
}

}  // namespace zelvane
