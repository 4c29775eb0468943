// The multicomponent pyroxene activity model and its cation ordering.
//
// Composition: seven component fractions that sum to 1, di (diopside
// CaMgSi2O6), hd (hedenbergite CaFeSi2O6), Albf (Al-buffonite
// CaTi.5Mg.5AlSiO6), buf (buffonite CaTi.5Mg.5Fe3+SiO6), ess (essenite
// CaFe3+AlSiO6), jd (jadeite NaAlSi2O6) and cen (clinoenstatite Mg2Si2O6).
// Ferrosilite is dependent: fs = 2 hd + cen - 2 di. For end-member fractions
// X the components are di = X_di - 2 X_fs, hd = X_hd + 2 X_fs,
// cen = X_en + X_fs, so di lies in [-2, 1] and hd (Fe2+ per six oxygens) in
// [0, 2]. Two order variables: s1 exchanges Al and Fe3+ between M1 and T, s2
// exchanges Fe2+ and Mg between M1 and M2 (s2 = 2 Fe(M2) - cen).
//
// The non-configurational Gibbs energy of one formula unit (six oxygens) is a
// cubic polynomial of 93 terms in hd, Albf, buf, ess, jd, cen, s1, s2 whose
// coefficients depend on T, P and the standard-state energies SpeciesG of the
// workspace (written by Gibbs for the current T and P). Energies J/mol, T K,
// P bar.
//
// Failed is -1/0; callers set it to 0 before a call. Refusals and the faults
// of ActPyroxene, OrderCpx, GibbsCpxEx3 and GibbsCpxEx4 set it silently;
// GibbsCpxEx, GibbsCpxEx1 and GibbsCpxEx2 report their faults as
// " error in subroutine <name>." through the event sink. Faults are trapped
// only while TrapErrors is set; otherwise they pass to the caller.
#pragma once

#include <array>
#include <string>

namespace zelvane {

struct Workspace;

// The pyroxene model's work that depends only on T, P and the standard
// states: the 93 coefficients of its polynomial (T, P and ten standard-state
// energies), their T, P parts alone (the order searches need no standard
// states), and the essenite order correction of GibbsCpxEx (pure essenite's
// order depends on T and P only). Computed at the first call at a T and P
// and kept in the workspace; Gibbs clears it when it re-evaluates the
// standard states, and each part is also checked against the T, P and
// energies it was computed from, so tables written otherwise are seen too.
struct PyroxeneTPCache {
  static constexpr int kTerms = 93, kStandardStates = 10;
  void Clear() { tpValid = fullValid = essValid = lastValid = false; }
  bool tpValid = false, fullValid = false, essValid = false;
  double T = 0.0, P = 0.0;                  // of the T, P parts and the essenite correction
  std::array<double, kTerms> tpCoef{};      // c + t T + p P of every term
  double fullT = 0.0, fullP = 0.0;          // of the full coefficients
  std::array<double, kStandardStates> g{};  // the standard-state energies they were built with
  std::array<double, kTerms> coef{};        // with their standard-state parts
  double essT = 0.0, essP = 0.0;            // of the essenite correction
  double essLog = 0.0, essSquare = 0.0;     // RT ln((1 + s)^2/2) and 35670 s^2 at its order s
  bool essFailed = false;                   // its order search failed
  // The last general evaluation of ActPyroxene that succeeded: its T, P and
  // seven fractions, the standard-state energies it read, and its order
  // and eight activities (the solver often evaluates the same point twice
  // in a row).
  bool lastValid = false;
  std::array<double, 9> lastInput{};
  std::array<double, kStandardStates> lastG{};
  std::array<double, 10> lastOutput{};  // s1, s2, a1..a8
};

// Activities of di, hd, Al-bf, buf, ess, jd, cen and fs (a1..a8). s1 and s2
// receive the equilibrium order (their input values are not used; they are
// not written for a Ca-free Fe-Mg pyroxene or a refused composition). A
// Ca-free Fe-Mg pyroxene (di = -hd, cen = 1) goes to ActOpx. An activity whose
// end-member is absent stays 0. When fs is formed, SpeciesG(39) is set to its
// standard state 2 (G(64) - G(63)) + G(37) so that SpeciesG(39) + RT ln a8 is
// the model's fs potential. Yields to the host once per general evaluation.
// SiteFormula, when given, receives the site occupancy text.
void ActPyroxene(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double& s1, double& s2, double& a1, double& a2, double& a3,
                 double& a4, double& a5, double& a6, double& a7, double& a8, int& Failed,
                 std::string* SiteFormula = nullptr);

// The non-configurational Gibbs energy G at (hd, Albf, buf, ess, jd, cen, s1,
// s2), its eight first derivatives and the potentials of di, hd, Al-bf, buf,
// ess, jd and cen without their configurational parts. di is not used.
void GibbsCpxEx(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                double jd, double cen, double s1, double s2, double& dGdhd, double& dGdAlbf, double& dGdbuf,
                double& dGdess, double& dGdjd, double& dGdcen, double& dGds1, double& dGds2, double& G,
                double& MuDi, double& MuHd, double& MuAlbf, double& MuBuf, double& MuEss, double& MuJd,
                double& MuCen, int& Failed);

// The coefficients of the polynomial's four blocks, in the order in which
// their terms stand in the table (9, 15, 13 and 20 coefficients). The
// composition and order arguments are passed on and not used.
void GibbsCpxEx1(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double s1, double s2, std::array<double, 9>& C, int& Failed);
void GibbsCpxEx2(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double s1, double s2, std::array<double, 15>& C, int& Failed);
void GibbsCpxEx3(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double s1, double s2, std::array<double, 13>& C, int& Failed);
void GibbsCpxEx4(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
                 double jd, double cen, double s1, double s2, std::array<double, 20>& C, int& Failed);

// The equilibrium order s1, s2 of a composition and the twelve site
// fractions it implies: Al(T), Fe3(T), Si(T), Al(M1), Fe3(M1), Ti(M1),
// Fe(M1), Mg(M1), Na(M2), Fe(M2), Mg(M2), Ca(M2). di is not used. Nested
// secant searches, s1 inside every step of s2; running out of steps is not a
// failure. The outputs are written only when the routine completes; a fault
// (a logarithm of a non-positive site fraction, equal values at both secant
// points) sets Failed = -1 and writes nothing.
void OrderCpx(Workspace& ws, double T, double P, double di, double hd, double Albf, double buf, double ess,
              double jd, double cen, double& s1, double& s2, double& AlT, double& Fe3T, double& SiT,
              double& AlM1, double& Fe3M1, double& TiM1, double& FeM1, double& MgM1, double& NaM2,
              double& FeM2, double& MgM2, double& CaM2, int& Failed);

}  // namespace zelvane
