/*
 * Sizes the per-node arrays for a node count and lays the temperature profile around the column.
 * DimensionArrays checks the count, resizes the assemblage and column arrays, hands the two
 * temperature arrays to DimensionFarfield, then resizes the iteration-0 profiles.
 * DimensionFarfield can also be called alone, and then leaves the other arrays as they are. With a
 * valid count, both leave the run marked as needing a new initial state.
 */
#include "state/column_arrays.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "files/text_forms.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

// Runs one step of the farfield sizing; a step that fails is skipped.
template <class F>
void Step(F&& f) {
  try {
    f();
  } catch (const SysError&) {
  }
}

// A farfield temperature text in °C; a text that is not a number counts as
// the fallback the settings dialog puts in place of a refused entry.
double FarfieldCelsius(const std::string& text) { return ParseNumber(text).value_or(300.0); }

}  // namespace

int FarfieldSlabs(const std::string& thicknessText) {
  const auto v = ParseNumber(thicknessText);
  if (!v) return 0;
  const double r = std::nearbyint(*v);
  if (r < 0) return 0;
  // The clamp comes before the cast, so a text such as 1e12 gives the limit and not an int
  // overflow.
  if (r > kMaxFarfieldSlabs) return kMaxFarfieldSlabs;
  return static_cast<int>(r);
}

void DimensionArrays(ColumnState& col, NodeAssemblage& nodes, InitProfile& init, RunVariables& run,
                     int numGasSpecies, const FarfieldFields& farfield) {
  const int N = col.NumNodes;
  if (!ValidNodeCount(N))
    throw ModelError("The number of nodes must lie between 1 and " + std::to_string(kMaxNodes) + ".");
  const auto nodesB = Bounds(1, N);
  const auto ox = Bounds(1, kNumOxides);
  const auto tr = Bounds(1, kNumTrace);
  const auto slots = Bounds(1, kNumSlots);

  nodes.Xstable.Resize(nodesB, Bounds(0, kSolutionSize));
  nodes.PhaseList.Resize(nodesB, Bounds(0, kMaxAssemblage));
  nodes.PhaseCount.Resize(nodesB);

  col.Pressure.Resize(nodesB);
  for (auto* a : {&col.BulkOxide, &col.LiqOxide, &col.SolidOxide}) a->Resize(nodesB, ox);
  col.PhaseMass.Resize(nodesB, slots);
  for (auto* a : {&col.MassSolid, &col.MassLiq, &col.CpBulk}) a->Resize(nodesB);
  col.FLiq.Resize(Bounds(0, N));
  for (auto* a : {&col.STotal, &col.SLiq, &col.SSolid, &col.VLiquid, &col.VSolid, &col.LiqDensity,
                  &col.SolidDensity, &col.LiqViscosity, &col.GridPoint, &col.SGas, &col.RhoGas, &col.MassGas})
    a->Resize(nodesB);
  col.TraceGas.Resize(nodesB, tr);
  col.GasCompMass.Resize(nodesB, Bounds(1, numGasSpecies));
  col.LogFO2.Resize(nodesB);
  col.PhaseComp.Resize(nodesB, Bounds(1, kNumCompIndex));
  col.FluidizationRatio.Resize(nodesB);

  DimensionFarfield(col, run, farfield);

  init.InitFLiq.Resize(nodesB);
  init.InitLiqOxide.Resize(nodesB, ox);
  init.InitSolidOxide.Resize(nodesB, ox);
  for (auto* a :
       {&init.InitMgBulk, &init.InitMgLiq, &init.InitMgSolid, &init.InitLiqDensity, &init.InitSolidDensity,
        &init.InitSLiq, &init.InitSSolid, &init.InitSTotal, &init.InitVLiquid})
    a->Resize(nodesB);
  init.InitPhaseMass.Resize(nodesB, slots);
  init.InitTraceLiq.Resize(nodesB, tr);
  init.InitTraceSolid.Resize(nodesB, tr);
  init.InitLiqViscosity.Resize(nodesB);
  init.InitTraceGas.Resize(nodesB, tr);
  for (auto* a : {&init.InitMassGas, &init.InitRhoGas, &init.InitLogFO2}) a->Resize(nodesB);

  col.dVCorrection.Resize(nodesB);
  col.PendingThickness.Resize(nodesB);
}

void DimensionFarfield(ColumnState& col, RunVariables& run, const FarfieldFields& farfield) {
  const int N = col.NumNodes;
  if (!ValidNodeCount(N)) return;
  Array1<double>& T = col.Temperature;
  Array1<double>& Ti = col.InitialTemperature;

  // The Resize below zeroes both arrays, so their values are set aside first. The cap at N keeps m
  // within the save buffers, and m is 0 when there is nothing to save.
  int m = Ti.Empty() ? 0 : std::min(Ti.Upper(), N);
  std::array<double, kMaxNodes + 1> saveT{}, saveTInit{};
  for (int i = 1; i <= m; ++i) {
    Step([&] { saveT[static_cast<std::size_t>(i)] = T(i); });
    Step([&] { saveTInit[static_cast<std::size_t>(i)] = Ti(i); });
  }

  const int c = FarfieldSlabs(farfield.Thickness);
  // Each slab is one column length: with N = 100 and c = 1 the bounds are -100..200, the column
  // keeping 1..100.
  const int lb = c == 0 ? 1 : -c * N;
  const int ub = c == 0 ? N : (c + 1) * N;
  T.Resize(Bounds(lb, ub));
  Ti.Resize(Bounds(lb, ub));

  for (int i = 1; i <= N; ++i) {
    if (i <= m) {
      T(i) = saveT[static_cast<std::size_t>(i)];
      Ti(i) = saveTInit[static_cast<std::size_t>(i)];
    } else {
      // Added nodes copy node m. With m = 0 and no farfield, index 0 is out of range, so the step
      // is skipped and the 0 remains for the fill below.
      Step([&] { T(i) = T(m); });
      Step([&] { Ti(i) = Ti(m); });
    }
  }

  const double A = FarfieldCelsius(farfield.TTop) + kKelvin;
  const double B = FarfieldCelsius(farfield.TBottom) + kKelvin;

  if (c >= 1) {
    T(lb) = B;
    T(0) = (A + B) / 2;
    Ti(lb) = T(lb);
    Ti(0) = T(0);
    // Nodes lb to 0 span -lb intervals: with B = 1200 K, A = 1000 K and lb = -100, T(0) is 1100 K
    // and the step is -1 K.
    const double step = (T(0) - B) / (-lb);
    for (int i = lb + 1; i <= -1; ++i) {
      T(i) = T(i - 1) + step;
      Ti(i) = T(i);
    }
    T(N + 1) = (A + B) / 2;
    // Written after N + 1: with one node and one slab both are element 2, and the end temperature
    // A is the one that stays.
    T(ub) = A;
    Ti(ub) = T(ub);
    Ti(N + 1) = T(N + 1);
    for (int i = N + 2; i <= ub - 1; ++i) {
      T(i) = T(i - 1) + step;
      Ti(i) = T(i);
    }
  } else {
    // No farfield: the end nodes keep the temperatures the user gave the
    // column; the farfield temperatures only fill an end that has none (a
    // freshly sized 0). A temperature that is wrong stays for the run's
    // input check to refuse with its own message.
    const auto fill = [](double& t, double farfield) {
      if (t == 0.0) t = farfield;
    };
    fill(T(1), B);
    fill(Ti(1), B);
    // In a one-node column T(N) is T(1) again, so if it was empty B has already filled it and A is
    // not used.
    fill(T(N), A);
    fill(Ti(N), A);
  }
  run.NeedInitial = true;
  run.ReplayedBlockShown = false;
}

}  // namespace zelvane
