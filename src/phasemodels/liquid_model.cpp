#include "phasemodels/liquid_model.h"

#include <array>

#include "database/database.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr int kN = kNumOxides;
constexpr int kSilicates = 12;  // components 1..12: every one but H2O, CO2 and FeS

// Entries lo..hi of a vector or of one row of a table, checked once and then
// reached without a check per element: view[k] is v(k).
template <class T>
class View {
 public:
  View(T* first, int lo) : p_(first), lo_(lo) {}
  T& operator[](int k) const { return p_[k - lo_]; }

 private:
  T* p_;
  int lo_;
};

template <class Vector>
auto Entries(Vector& v, int lo, int hi) {
  if (!(v.InBounds(lo) && v.InBounds(hi))) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  return View(&v(lo), lo);
}

View<const double> RowEntries(const Array2<double>& t, int row, int lo, int hi) {
  if (!(t.InBounds(row, lo) && t.InBounds(row, hi))) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  return View(&t(row, lo), lo);
}

// Read access to the interaction matrix W(i, j), i, j = 1..15, without a
// bounds check per element: the shape is checked once.
class Interactions {
 public:
  explicit Interactions(const Array2<double>& w) : w_(w.Data()), stride_(w.Extent(2)) {
    if (!(w.Lower(1) == 1 && w.Lower(2) == 1 && w.InBounds(kN, kN)))
      ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  }
  double operator()(int i, int j) const { return w_[(i - 1) * stride_ + (j - 1)]; }
  // Row i: Row(i)[j - 1] is W(i, j).
  const double* Row(int i) const { return w_ + (i - 1) * stride_; }

 private:
  const double* w_;
  int stride_;
};

// Two doubles side by side; each lane goes through exactly the operations of
// the scalar code it replaces.
typedef double Pair __attribute__((vector_size(16)));

// The three outputs, written together for one component once all three are known.
struct Outputs {
  View<double> Mu, S, H;
  void Store(int k, double mu, double s, double h) const {
    Mu[k] = mu;
    S[k] = s;
    H[k] = h;
  }
};

void Evaluate(Workspace& ws, int Which, const Array1<double>& Xin, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P) {
  if (Which < 0 || Which > kN) ThrowSysError(SysErrorKind::InvalidCall);
  const int first = Which == 0 ? 1 : Which, last = Which == 0 ? kN : Which;
  const View<const double> X = Entries(Xin, 1, kN);
  const Outputs out{Entries(Mu, first, last), Entries(S, first, last), Entries(H, first, last)};

  const LiquidModelTable& lm = ws.db.liquid;
  const Interactions W(lm.LiqW);
  // CO2 interaction a_i + b_i ln P with components 1..12, FeS interactions.
  const View<const double> co2A = RowEntries(lm.LiqWH2O, 0, 1, kSilicates);
  const View<const double> co2B = RowEntries(lm.LiqWH2O, 1, 1, kSilicates);
  const View<const double> fes = RowEntries(lm.LiqWFeS, 0, 1, kN);
  const StandardStateTables& ss = ws.ss;
  const View<const double> G0 = Entries(ss.LiqG0, 1, kN), S0 = Entries(ss.LiqS0, 1, kN);

  std::array<double, kN + 1> x;
  for (int k = 1; k <= kN; ++k) x[k] = X[k];
  const double RT = kR * T;

  // Excess Gibbs energy of the pairs among components 1..13.
  double gex = 0.0;
  for (int i = 1; i <= kSilicates; ++i) {
    double row = 0.0;
    for (int j = i + 1; j <= liq::H2O; ++j) row += x[j] * W(i, j);
    gex += x[i] * row;
  }

  // sw[k] = sum over j = 1..13 of W(j, k) X_j for k = 1..13, each summed in
  // the order of j, all at once, two k side by side (k = 14 is summed along
  // and not used).
  std::array<double, liq::H2O + 1> sw{};
  if (Which <= liq::H2O) {
    constexpr int kPairs = (liq::H2O + 1) / 2;
    Pair acc[kPairs] = {};
    for (int j = 1; j <= liq::H2O; ++j) {
      const double* wj = W.Row(j);
      const Pair xj = {x[j], x[j]};
      for (int p = 0; p < kPairs; ++p) acc[p] += Pair{wj[2 * p], wj[2 * p + 1]} * xj;
    }
    for (int k = 1; k <= liq::H2O; ++k) sw[k] = acc[(k - 1) / 2][(k - 1) % 2];
  }

  // ln(1 - X_H2O), taken when the first component that needs it is present.
  double lnDry = 0.0;
  bool haveLnDry = false;
  auto dilution = [&] {
    if (!haveLnDry) {
      lnDry = Log(1.0 - x[liq::H2O]);
      haveLnDry = true;
    }
    return lnDry;
  };

  // Components 1..12.
  for (int k = first; k <= last && k <= kSilicates; ++k) {
    if (x[k] <= 0.0) {
      out.Store(k, 0.0, 0.0, 0.0);
      continue;
    }
    const double lnx = Log(x[k]);
    const double lnd = dilution();
    const double mu = Finite(G0[k] + RT * lnx + sw[k] - gex + RT * lnd);
    const double s = Finite(S0[k] - kR * lnx - kR * lnd);
    out.Store(k, mu, s, Finite(mu + T * s));
  }

  // Water: twice the ideal term, interacting with all 15 components.
  if (Which == 0 || Which == liq::H2O) {
    constexpr int k = liq::H2O;
    if (x[k] <= 0.0) {
      out.Store(k, 0.0, 0.0, 0.0);
    } else {
      const double lnx = Log(x[k]);
      const double withAll = sw[k] + W(liq::CO2, k) * x[liq::CO2] + W(liq::FeS, k) * x[liq::FeS];
      const double mu = Finite(G0[k] + 2.0 * RT * lnx + withAll - gex);
      const double s = Finite(S0[k] - 2.0 * kR * lnx);
      out.Store(k, mu, s, Finite(mu + T * s));
    }
  }

  // CO2, over the fractions reduced to the water-free, CO2-free liquid.
  if (Which == 0 || Which == liq::CO2) {
    constexpr int k = liq::CO2;
    if (x[k] <= 0.0) {
      out.Store(k, 0.0, 0.0, 0.0);
    } else {
      const double xw = x[liq::H2O];
      const double Y = 1.0 - xw - x[k];
      std::array<double, kSilicates + 1> xr;
      for (int i = 1; i <= kSilicates; ++i) xr[i] = Div(x[i], Y);
      const double lnP = Log(P);
      double withWater = 0.0, withCO2 = 0.0, among = 0.0;
      for (int i = 1; i <= kSilicates; ++i) {
        withWater += xr[i] * W(i, liq::H2O);
        withCO2 += xr[i] * (co2A[i] + co2B[i] * lnP);
        double row = 0.0;
        for (int j = i + 1; j <= kSilicates; ++j) row += xr[j] * W(i, j);
        among += xr[i] * row;
      }
      const double excess = (1.0 - x[k]) * xw * W(liq::H2O, liq::CO2) - Y * xw * withWater +
                            Y * (1.0 - xw) * withCO2 - Y * Y * among;
      const double lnx = Log(x[k]);
      const double mu = Finite(G0[k] + RT * lnx + excess);
      const double s = Finite(S0[k] - kR * lnx);
      out.Store(k, mu, s, Finite(mu + T * s));
    }
  }

  // FeS: one interaction coefficient with each component.
  if (Which == 0 || Which == liq::FeS) {
    constexpr int k = liq::FeS;
    if (x[k] <= 0.0) {
      out.Store(k, 0.0, 0.0, 0.0);
    } else {
      const double lnx = Log(x[k]);
      const double lnd = dilution();
      double sc = 0.0;
      for (int j = 1; j <= kN; ++j) sc += fes[j] * x[j];
      const double mu = Finite(G0[k] + RT * lnx + sc - gex + RT * lnd);
      const double s = Finite(S0[k] - kR * lnx - kR * lnd);
      out.Store(k, mu, s, Finite(mu + T * s));
    }
  }
}

}  // namespace

void u_Liquid(Workspace& ws, int Which, const Array1<double>& X, Array1<double>& Mu, Array1<double>& S,
              Array1<double>& H, double T, double P) {
  try {
    Evaluate(ws, Which, X, Mu, S, H, T, P);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    ws.sink.ErrorReport(SubroutineError(e, "u_Liquid"), false);
  }
}

void G_liquid(Workspace& ws, const Array1<double>& X, double& G, double T, double P) {
  (void)T;
  (void)P;
  try {
    double g = 0.0;
    for (int k = 1; k <= kN; ++k) g += X(k) * ws.liq.MuLiq(k);
    G = Finite(g);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    if (ws.flags.PauseOnError) ws.sink.ErrorReport(SubroutineError(e, "G_liquid"), false);
  }
}

}  // namespace zelvane
