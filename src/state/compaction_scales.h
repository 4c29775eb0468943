// The compaction dialog's parameters in the units of the physics, and the
// three characteristic scales of compaction computed from them. This is the
// one place where the dialog's units (mm, Pa s) become those of the
// physics (cm, poise), and where the scales are computed: the dialog's
// captions, its check, the run's time step and the compaction itself all
// use it.
#pragma once

namespace zelvane {

struct CompactFormFields;

inline constexpr double kGravity = 980.0;     // cm/s^2
inline constexpr double kCmPerMm = 0.1;       // grain radius: mm to cm
inline constexpr double kPoisePerPaS = 10.0;  // viscosities: Pa s to poise

// Boxes 2 to 6 of the compaction dialog in the units of the physics. A box
// that holds no number is NaN, which every scale that uses it refuses.
struct CompactionParameters {
  double GrainRadius = 0.0;        // a, cm
  double SolidViscosity = 0.0;     // zeta, poise
  double LiquidViscosity = 0.0;    // mu, poise
  double K0 = 0.0;                 // permeability constant
  double DensityDifference = 0.0;  // drho, g/cm3
};

// From the numbers of boxes 2 to 6 in the dialog's units: grain radius (mm),
// solid and liquid viscosity (Pa s), permeability constant, density
// difference (g/cc).
CompactionParameters CompactionParametersOf(double radiusMm, double solidPaS, double liquidPaS, double k0,
                                            double drho);

// From the box texts as the dialog shows them: a text that is not a number
// (an empty one too) gives NaN.
CompactionParameters ShownCompactionParameters(const CompactFormFields& form);

// From the box texts as the run reads a setting (TextValue: a text that does
// not start with a number reads 0).
CompactionParameters ReadCompactionParameters(const CompactFormFields& form);

// The three scales, each computed in the order of its formula with checked
// arithmetic: a division by zero, a root of a negative number, a result
// that is not finite or a NaN parameter raises SysError.
// Length (cm): (K0 zeta / mu)^0.5 a.
double CompactionLengthCm(const CompactionParameters& p);
// Time (s): (mu zeta / K0)^0.5 / a / g / drho.
double CompactionTimeS(const CompactionParameters& p);
// Velocity (cm/s): drho (K0 a^2 / mu) g.
double CompactionVelocityCmS(const CompactionParameters& p);

}  // namespace zelvane
