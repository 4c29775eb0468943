// Regular-solution interaction parameters of the silicate liquid (J/mol).
#include <array>
#include <span>

#include "database/database.h"

namespace zelvane {
namespace {

// clang-format off

// LiqW, upper triangle: row i holds columns i + 1 .. 15, in the component
// order SiO2, TiO2, Al2O3, Fe2O3, MgCr2O4, Fe2SiO4, MnSi.5O2, Mg2SiO4, CaSiO3,
// Na2SiO3, KAlSiO4, Ca3(PO4)2, H2O, CO2, FeS. The MgCr2O4-H2O pair is 0 here;
// start-up puts 60000 in its place.
constexpr double kW1[] = {26267, -39120, 8110, 27886, 23661, 18394, 3421, -864, -99039, -33922, 61892, 30967, 0, 0};  // 1 SiO2
constexpr double kW2[] = {-29450, -84757, -72303, 5209, -16124, -4178, -35373, -15416, -48095, 25939, 81879, 0, 0};  // 2 TiO2
constexpr double kW3[] = {-17089, -31770, -30509, -53875, -32880, -57918, -130785, -25859, 52221, -16098, 0, 0};  // 3 Al2O3
constexpr double kW4[] = {21606, -179065, 3908, -71519, 12077, -149662, 57556, -4214, 31406, 0, 0};  // 4 Fe2O3
constexpr double kW5[] = {-82972, 182, 46049, 30705, 113646, 75709, 5342, 0, 0, 0};  // 5 MgCr2O4
constexpr double kW6[] = {-6824, -37257, -12971, -90534, 23649, 87410, 28874, 0, 0};  // 6 Fe2SiO4
constexpr double kW7[] = {-13040, 2935, -15781, 23727, 0, 0, 0, 0};  // 7 MnSi.5O2
constexpr double kW8[] = {-31732, -41877, 22323, -23209, 35634, 0, 0};  // 8 Mg2SiO4
constexpr double kW9[] = {-13247, 17111, 37070, 20375, 0, 0};  // 9 CaSiO3
constexpr double kW10[] = {6523, 15572, -96938, 0, 0};  // 10 Na2SiO3
constexpr double kW11[] = {17101, 10374, 0, 0};  // 11 KAlSiO4
constexpr double kW12[] = {43451, 0, 0};  // 12 Ca3(PO4)2
constexpr double kW13[] = {9210, 0};  // 13 H2O
constexpr double kW14[] = {0};  // 14 CO2

// clang-format on

constexpr std::array<std::span<const double>, kNumOxides - 1> kUpper{kW1, kW2, kW3,  kW4,  kW5,  kW6,  kW7,
                                                                     kW8, kW9, kW10, kW11, kW12, kW13, kW14};

constexpr bool RowsComplete() {
  for (int i = 1; i < kNumOxides; ++i)
    if (kUpper[i - 1].size() != static_cast<std::size_t>(kNumOxides - i)) return false;
  return true;
}
static_assert(RowsComplete());

// Interaction of each component with water (constant term and coefficient of
// ln P, P in bar) and with FeS.
struct SolventRow {
  int k;
  double h2o0, h2o1, fes;
};

// clang-format off
constexpr std::array<SolventRow, kNumOxides> kSolvents{{
    {1, -1640, 723, 55400},  // SiO2
    {2, 0, 0, 27800},  // TiO2
    {3, -423000, 36400, 13200},  // Al2O3
    {4, -600000, 193000, -360000},  // Fe2O3
    {5, 0, 0, 0},  // MgCr2O4
    {6, -270000, 64000, -90000},  // Fe2SiO4
    {7, 0, 0, 0},  // MnSi.5O2
    {8, 175000, -24600, 66900},  // Mg2SiO4
    {9, 177000, -24900, 43800},  // CaSiO3
    {10, 269000, -32100, -7790},  // Na2SiO3
    {11, 231000, -23400, 4500},  // KAlSiO4
    {12, 0, 0, 0},  // Ca3(PO4)2
    {13, 0, 0, 0},  // H2O
    {14, 0, 0, 0},  // CO2
    {15, 0, 0, 0},  // FeS
}};
// clang-format on

}  // namespace

void ThermodynamicData(LiquidModelTable& t) {
  t.LiqW.Fill(0);
  for (int i = 1; i < kNumOxides; ++i)
    for (int j = i + 1; j <= kNumOxides; ++j) t.LiqW(i, j) = kUpper[i - 1][j - i - 1];
  for (int i = 1; i < kNumOxides; ++i)
    for (int j = i + 1; j <= kNumOxides; ++j) t.LiqW(j, i) = t.LiqW(i, j);

  t.LiqWH2O.Fill(0);
  t.LiqWFeS.Fill(0);
  for (const SolventRow& r : kSolvents) {
    t.LiqWH2O(0, r.k) = r.h2o0;
    t.LiqWH2O(1, r.k) = r.h2o1;
    t.LiqWFeS(0, r.k) = r.fes;
  }
}

}  // namespace zelvane
