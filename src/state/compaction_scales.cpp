/*
 * Turns the compaction dialog's boxes into physical units and works out the length, time and
 * velocity scales. Shown and Read differ in what a box without a number becomes: NaN, which stops
 * a scale with an error, or 0, which goes into the formulas like any other number. The scale
 * functions depend only on the parameters passed.
 */
#include "state/compaction_scales.h"

#include <cmath>
#include <limits>

#include "files/text_forms.h"
#include "state/field_store.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

// A parameter the scale uses: NaN (a box without a number) is a type
// mismatch.
double Use(double v) {
  // Each scale tests just the parameters it uses, so a missing density difference does not stop
  // the length.
  if (std::isnan(v)) ThrowSysError(SysErrorKind::TypeMismatch);
  return v;
}

double Shown(const CompactFormFields& form, int i) {
  return ParseNumber(form.txtbxInput(i).Text()).value_or(std::numeric_limits<double>::quiet_NaN());
}

double Read(const CompactFormFields& form, int i) { return TextValue(form.txtbxInput(i).Text()); }

}  // namespace

CompactionParameters CompactionParametersOf(double radiusMm, double solidPaS, double liquidPaS, double k0,
                                            double drho) {
  return {radiusMm * kCmPerMm, solidPaS * kPoisePerPaS, liquidPaS * kPoisePerPaS, k0, drho};
}

CompactionParameters ShownCompactionParameters(const CompactFormFields& form) {
  return CompactionParametersOf(Shown(form, 2), Shown(form, 3), Shown(form, 4), Shown(form, 5),
                                Shown(form, 6));
}

CompactionParameters ReadCompactionParameters(const CompactFormFields& form) {
  return CompactionParametersOf(Read(form, 2), Read(form, 3), Read(form, 4), Read(form, 5), Read(form, 6));
}

double CompactionLengthCm(const CompactionParameters& p) {
  const double a = Use(p.GrainRadius), zeta = Use(p.SolidViscosity), mu = Use(p.LiquidViscosity);
  const double k0 = Use(p.K0);
  // With K0 = 0.001, zeta = 1e7, mu = 100 and a = 0.1, the ratio is 100, its root 10 and the
  // length 1 cm.
  return Finite(Pow(Div(k0 * zeta, mu), 0.5) * a);
}

double CompactionTimeS(const CompactionParameters& p) {
  const double a = Use(p.GrainRadius), zeta = Use(p.SolidViscosity), mu = Use(p.LiquidViscosity);
  const double k0 = Use(p.K0), drho = Use(p.DensityDifference);
  return Div(Div(Div(Pow(Div(mu * zeta, k0), 0.5), a), kGravity), drho);
}

double CompactionVelocityCmS(const CompactionParameters& p) {
  const double a = Use(p.GrainRadius), mu = Use(p.LiquidViscosity), k0 = Use(p.K0);
  const double drho = Use(p.DensityDifference);
  // The values of the length example with drho = 0.5 give 4.9e-5 cm/s; times the time scale, about
  // 20400 s, that is the length again.
  return Finite(drho * (Div(k0 * Pow(a, 2), mu) * kGravity));
}

}  // namespace zelvane
