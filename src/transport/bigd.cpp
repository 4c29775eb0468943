/*
 * Computes trace-element partition coefficients from temperature and melt composition and writes
 * those of the chosen minerals into the shared PartitionD. ComputeBigD turns the liquid and four
 * Mg numbers into cation fractions, gives each mineral row an exponential starting value, then
 * overwrites or scales selected columns from melt terms and Ti coefficients. Its results pass to
 * StoreBigD only through the caller's BigDTable, and StoreBigD applies the switches, merges
 * columns into elements and bounds the values. BigD runs the two in that order and handles errors.
 */
#include "transport/bigd.h"

#include <algorithm>

#include "database/database.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

// The 11 cations of the melt (and of the mineral compositions), their oxide
// in a liquid composition and their weight per cation (g/mol).
enum Cation : int { kNa = 1, kMg, kAl, kSi, kP, kK, kCa, kTi, kMn, kFe2, kFe3, kNumCations = 11 };
constexpr std::array<int, kNumCations + 1> kCationOxide{0,    kNa2O, kMgO,  kAl2O3, kSiO2, kP2O5,
                                                        kK2O, kCaO,  kTiO2, kMnO,   kFeO,  kFe2O3};
// Oxide weight divided by its number of cations, so wt% over this value gives moles of cations
// directly: Al2O3 at 101.96 g/mol holds two Al, hence 50.98. Entries must stay in the order of
// Cation and kCationOxide.
constexpr std::array<double, kNumCations + 1> kCationWeight{0.0,    31.0,  40.305, 50.98, 60.08, 70.974,
                                                            47.098, 56.08, 79.9,   70.94, 71.84, 79.84};
using Cations = std::array<double, kNumCations + 1>;  // entries 1..11

// Columns of the rare earths with Sc and Y that the pyroxene rules replace
// (the first Eu column 29 keeps its constant).
constexpr std::array<int, 14> kPyroxeneReeColumns{13, 20, 25, 26, 27, 28, 30, 31, 32, 33, 34, 35, 36, 37};

// Trace elements (order of TraceSymbol).
constexpr int kTraceTi = 4;
constexpr int kTraceEu = 21;
constexpr int kTraceGd = 22;
constexpr int kTraceTb = 23;
constexpr int kTraceDy = 24;

// Amounts (weight-like) per cation turned into cation fractions.
void ToFractions(Cations& c) {
  double sum = 0.0;
  for (int i = 1; i <= kNumCations; ++i) {
    c[i] = c[i] / kCationWeight[i];
    sum += c[i];
  }
  for (int i = 1; i <= kNumCations; ++i) c[i] = Div(c[i], sum);
}

// The zero test has to come first; after the lower limit, 0 would already have become 0.1 instead
// of 0.6. Other examples: 0.05 gives 0.1 and 0.95 gives 0.9.
double Clamp01(double x) {
  if (x == 0.0) x = 0.6;
  if (x > 0.9) x = 0.9;
  if (x < 0.1) x = 0.1;
  return x;
}

// Ti coefficient of a pyroxene from the melt (c) and its own Ca fraction.
double PyroxeneDTi(const Cations& c, double T, double caPx) {
  return 105.6881 * c[kAl] * c[kAl] + Div(4934.0, T) - 23.7 * c[kAl] +
         0.7897 * Div(2.0 * c[kCa] + c[kNa] + c[kK], c[kSi]) + 0.3799 * caPx - 2.4404;
}

// Turns the negative results that the Ti polynomials give at low Ti into 0: 20000 becomes 10000,
// while 5e-7 and -0.02 both become 0.
double Bounded(double d) {
  if (d > kBigDMaxD) d = kBigDMaxD;
  if (d < kBigDMinD) d = 0.0;
  return d;
}

}  // namespace

void ComputeBigD(const TraceTables& tables, const TraceSwitches& sw, double T, const Array1<double>& LiqComp,
                 double& X1, double& X2, double& X3, double& X4, BigDTable& table) {
  const Array2<double>& A = tables.BigDA;
  const Array2<double>& B = tables.BigDB;
  const auto on = [&](int k) { return sw.UseBigD(k); };

  X1 = Clamp01(X1);
  X2 = Clamp01(X2);
  X3 = Clamp01(X3);
  X4 = Clamp01(X4);

  // Melt cation fractions; an absent oxide counts as 0.1 wt%.
  Cations c{};
  for (int i = 1; i <= kNumCations; ++i) {
    const double w = LiqComp(kCationOxide[i]);
    // The substitute keeps the divisors below from vanishing: a melt without CaO would otherwise
    // give CaL = 0 and a zero denominator in the augite factor H.
    c[i] = w == 0.0 ? 0.1 : w;
  }
  ToFractions(c);

  // Lattice sums and fractions.
  const double NF = c[kSi] + c[kNa] + c[kK];
  // Na and K count with the network formers and each takes one Al with it, so both are subtracted
  // here and in AlL. With Al 0.17, Na 0.05 and K 0.01, 0.11 of Al remains among the modifiers.
  const double NM = c[kMg] + c[kAl] + c[kP] + c[kCa] + c[kTi] + c[kMn] + c[kFe2] + c[kFe3] - c[kNa] - c[kK];
  const double MgL = Div(c[kMg], NM);
  const double AlL = Div(c[kAl] - c[kNa] - c[kK], NM);
  const double CaL = Div(c[kCa], NM);
  const double FeL = Div(c[kFe2], NM);
  const double SiL = Div(c[kSi], NF);
  const double t = Div(1.0, NM);

  // Every mineral row starts from K(row, k) / NM.
  for (int m = 0; m < kNumBigDMinerals; ++m) {
    const int row = kBigDMinerals[m].row;
    BigDTable::Row& D = table.D[m];
    D.fill(0.0);
    // Where A / T + B is 0 and NM is 0.5, the entry starts at 1 / 0.5 = 2. The mineral blocks
    // below rely on this value wherever they multiply instead of assign.
    for (int k = kFirstBigDColumn; k <= kLastBigDColumn; ++k) D[k] = Exp(Div(A(row, k), T) + B(row, k)) * t;
  }

  // Olivine: Ni also depends on the silica of the network formers.
  table(BigDMineral::Olivine, 16) *= Sqrt(SiL);

  // Mineral compositions as cation fractions.
  const double tiOpx = sw.BigDTiO2(1);
  Cations opx{};
  // Weights of one formula unit with one Si and one Mg or Fe2. At X1 = 0.6 and no TiO2 the final
  // fractions are Mg 0.3, Fe2 0.2 and Si 0.5.
  opx[kMg] = X1 * 40.305;
  opx[kFe2] = (1.0 - X1) * 71.84;
  opx[kSi] = 60.08;
  {
    const double S = opx[kMg] + opx[kSi] + opx[kFe2] + tiOpx;
    for (int i : {kMg, kSi, kFe2}) opx[i] = 100.0 * Div(opx[i], S);
  }
  opx[kTi] = on(10) ? tiOpx : 0.0;
  ToFractions(opx);

  const double tiAug = sw.BigDTiO2(3);
  Cations aug{};
  // Two Si and one Ca per formula unit, with Mg and Fe2 sharing one site. At X3 = 0.6 and no TiO2
  // this ends as Si 0.5, Ca 0.25, Mg 0.15 and Fe2 0.1.
  aug[kSi] = 120.16;
  aug[kCa] = 56.08;
  aug[kMg] = X3 * 40.305;
  aug[kFe2] = (1.0 - X3) * 71.84;
  {
    const double S = aug[kCa] + aug[kSi] + aug[kMg] + aug[kFe2] + tiAug;
    for (int i : {kCa, kSi, kMg, kFe2}) aug[i] = 100.0 * Div(aug[i], S);
  }
  aug[kTi] = on(14) ? tiAug : 0.0;
  ToFractions(aug);

  Cations mag{};
  mag[kFe3] = 159.86;
  mag[kFe2] = X4 * 71.84;
  // Ti fills what Fe2 leaves, so a larger X4 lowers DTiMag. The 0.9 limit on X4 keeps some Ti in
  // the mineral.
  mag[kTi] = (1.0 - X4) * 79.9;
  ToFractions(mag);

  // Ti from the Ti equation where the user asked for it.
  if (on(9)) opx[kTi] = PyroxeneDTi(c, T, opx[kCa]) * c[kTi];
  // Must follow ToFractions, because the equation needs the Ca fraction of the augite. It
  // overrides a Ti fraction from entered TiO2, and the factor c[kTi] cancels when DTiAug is
  // formed.
  if (on(13)) aug[kTi] = PyroxeneDTi(c, T, aug[kCa]) * c[kTi];

  table.DTiOpx = c[kTi] <= 0.0 ? 0.0 : Div(opx[kTi], c[kTi]);
  table.DTiAug = Div(aug[kTi], c[kTi]);
  table.DTiMag = Div(mag[kTi], c[kTi]);

  // Orthopyroxene.
  {
    BigDTable::Row& D = table.D[static_cast<int>(BigDMineral::Orthopyroxene)];
    const double x = table.DTiOpx;
    if (!on(10)) {
      const double G = std::max(CaL * MgL * SiL, 0.1);
      const double f = Div(opx[kCa] * opx[kMg] * FeL * AlL * t, G * opx[kFe2]);
      for (int k : kPyroxeneReeColumns) D[k] = f * B(2, k);
    } else {
      // Linear in the Ti coefficient and replacing the exponential values: x = 0.2 gives 1.42 +
      // 0.35 = 1.77 here.
      D[13] = 7.1 * x + 0.35;
      D[20] = 0.99 * x;
      D[25] = 0.08 * x;
      D[26] = 0.11 * x;
      D[27] = 0.2 * x;
      D[28] = 0.28 * x;
      D[30] = 0.33 * x;
      D[31] = 0.45 * x;
      D[32] = 0.68 * x;
      D[33] = 0.96 * x;
      D[34] = 1.02 * x;
      D[35] = 1.04 * x;
      D[36] = 1.11 * x;
      D[37] = 1.15 * x;
    }
    // These four columns follow Ti under either setting of switch 10. With switches 9 and 10 both
    // off, x is 0 and so are they.
    D[21] = 0.255 * x;
    D[22] = 0.0188 * x;
    D[38] = 0.51 * x;
    D[39] = 0.071 * x;
  }

  // Augite.
  {
    BigDTable::Row& D = table.D[static_cast<int>(BigDMineral::Augite)];
    const double x = table.DTiAug;
    const double x2 = x * x;
    if (!on(14)) {
      // If Na + K exceeds Al in the melt, AlL and with it H turn negative, provided NM is
      // positive; StoreBigD then stores 0 for these columns.
      const double H = Div(aug[kCa] * aug[kMg] * AlL * FeL, CaL * MgL * SiL * aug[kFe2]);
      for (int k : kPyroxeneReeColumns) D[k] *= H;  // K(3, k) t H
    } else {
      D[13] = 9.02 * x - 0.6798 * x2 - 0.156;
      D[20] = 1.13 * x;
      D[25] = 0.2112 * x - 0.0396 * x2 - 0.004;
      D[26] = 0.3816 * x - 0.0606 * x2 - 0.0083;
      D[27] = 0.7125 * x - 0.0727 * x2 - 0.0158;
      D[28] = 0.9552 * x - 0.0692 * x2 - 0.0219;
      D[30] = 1.0616 * x - 0.0726 * x2 - 0.022;
      D[31] = 1.1217 * x - 0.0521 * x2 - 0.022;
      D[32] = 1.1846 * x - 0.0191 * x2 - 0.0156;
      D[33] = 1.2161 * x - 0.0026 * x2 - 0.0126;
      D[34] = 0.0002 * x2 + 1.1808 * x - 0.0069;
      D[35] = 0.0016 * x2 + 1.1632 * x - 0.004;
      D[36] = 0.0059 * x2 + 1.1104 * x + 0.0046;
      D[37] = 0.0104 * x2 + 1.0732 * x + 0.0086;
    }
    D[21] = 0.5335 * x - 0.0058 * x2 - 0.023;
    // For these columns A and B serve as slope and intercept of a line in x, not as exponents, so
    // the starting value is discarded.
    for (int k : {22, 38, 39}) D[k] = x * A(3, k) + B(3, k);
  }

  // Plagioclase: Sr and Ba depend on the network's Si and Al.
  {
    // With SiL 0.8 and AlL 0.3 the factor is 0.24 squared, 0.0576.
    const double f = (SiL * AlL) * (SiL * AlL);
    table(BigDMineral::Plagioclase, 19) *= f;
    table(BigDMineral::Plagioclase, 24) *= f;
  }

  // Magnetite.
  {
    BigDTable::Row& D = table.D[static_cast<int>(BigDMineral::Magnetite)];
    const double x = table.DTiMag;
    const double x2 = x * x;
    D[15] *= 0.2;
    D[20] = B(5, 20);
    // Here B holds the coefficient itself, so these columns depend on neither temperature nor
    // melt.
    for (int k = 25; k <= 37; ++k) D[k] = B(5, k);
    D[21] = 0.004 * x2 + 0.0267 * x - 0.0209;
    D[22] = 0.0037 * x2 + 0.0332 * x - 0.0204;
    D[38] = 0.0046 * x2 + 0.0381 * x - 0.034;
    D[39] = 0.0045 * x2 + 0.0491 * x - 0.035;
  }

  // Ilmenite.
  {
    BigDTable::Row& D = table.D[static_cast<int>(BigDMineral::Ilmenite)];
    for (int k = 25; k <= 37; ++k) D[k] = B(6, k);
    D[15] = 11.0 * t;
    D[20] = B(6, 20);
  }

  // The polynomials can overflow without passing through Exp or Div, so the whole table is checked
  // before StoreBigD can use it.
  for (const BigDTable::Row& D : table.D)
    for (int k = kFirstBigDColumn; k <= kLastBigDColumn; ++k) Finite(D[k]);
}

void StoreBigD(const BigDTable& table, const TraceSwitches& sw, Array2<double>& PartitionD) {
  for (int m = 0; m < kNumBigDMinerals; ++m) {
    const BigDMineralInfo& info = kBigDMinerals[m];
    if (!sw.UseBigD(info.bigDSwitch)) continue;
    const BigDTable::Row& D = table.D[m];
    std::array<double, kNumTrace + 1> row{};
    for (int k = kFirstBigDColumn; k <= kLastBigDColumn; ++k) row[BigDElement(k)] = D[k];
    // Both Eu columns map to one element, so the loop above leaves only the later one, column 30;
    // the larger is restored here.
    row[kTraceEu] = std::max(D[29], D[30]);
    // Uses the unbounded Gd and Dy, so it must precede the bounding: 0.03 and 0.05 give 0.04.
    row[kTraceTb] = (row[kTraceDy] + row[kTraceGd]) / 2.0;
    for (int k = kFirstBigDColumn; k <= kLastBigDColumn; ++k) {
      const int e = BigDElement(k);
      PartitionD(e, info.phase) = Bounded(row[e]);
    }
    PartitionD(kTraceTb, info.phase) = Bounded(row[kTraceTb]);
  }

  if (sw.UseBigD(3)) PartitionD(kTraceTi, 4) = Bounded(table.DTiOpx);
  if (sw.UseBigD(5)) PartitionD(kTraceTi, 5) = Bounded(table.DTiAug);

  // The oxide phases that share the model's magnetite and ilmenite.
  if (sw.UseBigD(7))
    for (int e = 1; e <= kNumTrace; ++e) PartitionD(e, 13) = Bounded(PartitionD(e, 7));
  // Has to run after the mineral loop, which refills column 6. The copy covers all trace elements,
  // so entered values of elements outside the model are carried over too.
  if (sw.UseBigD(6))
    for (int e = 1; e <= kNumTrace; ++e) {
      const double d = Bounded(PartitionD(e, 6));
      PartitionD(e, 12) = d;
      PartitionD(e, 17) = d;
    }
}

void BigD(Model& m, double T, double P, const Array1<double>& LiqComp, double& X1, double& X2, double& X3,
          double& X4, BigDTable& table) {
  (void)P;
  try {
    // Nothing shared is written to PartitionD until this call has succeeded, though X1 to X4 may
    // already be clamped when it fails.
    ComputeBigD(m.db.trace, m.settings.trace, T, LiqComp, X1, X2, X3, X4, table);
    StoreBigD(table, m.settings.trace, m.db.trace.PartitionD);
  } catch (const std::exception&) {
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(kBigDErrorMessage, false);
  }
}

}  // namespace zelvane
