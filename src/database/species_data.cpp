// Oxides, database species, liquid components and the constants of the
// fluid equation of state.
#include <array>
#include <string_view>

#include "database/database.h"

namespace zelvane {
namespace {

// Oxide name and molar mass (g/mol) with the liquid component of the same
// index: formula, molar volume at 1673 K and 1 bar (J/bar), fusion
// temperature (K) and entropy of fusion (J/(mol K)) of the component's
// standard-state species, liquid heat capacity (J/(mol K)), dV/dT (J/(bar K)),
// dV/dP (J/bar^2), d2V/dTdP (J/(bar^2 K)) and d2V/dP2 (J/bar^3).
struct OxideRow {
  // The row carries no number, so its place in kOxides is its index. Rows must stay in the order
  // of liq::Component, because the interaction and stoichiometry tables use the same index.
  std::string_view oxide;
  // Mass of the oxide, not of the component beside it. Row 5 holds 151.9902 for Cr2O3, while
  // MgCr2O4 weighs 151.9902 + 40.3044 = 192.2946, the mass kept for species 5.
  double mw;
  std::string_view component;
  // With volumes in J/bar, a volume times a pressure difference in bar gives J/mol directly; 1
  // J/bar is 10 cm3, so 2.69 for SiO2 means 26.9 cm3/mol. The derivatives belong to the 1673 K, 1
  // bar reference: to first order, TiO2 at 1773 K and 1 bar has 2.316 + 0.0007246 x 100 = 2.388
  // J/bar.
  double vr, tfus, sfus, cpl, dvdt, dvdp, d2vdtdp, d2vdp2;
};

// MnSi.5O2 is half a Mn olivine, so its liquid values are halves. The
// entropy of fusion of FeS is its fusion enthalpy, 32342 J/mol, over 1468 K.
// H2O and CO2 take their liquid standard states from the fluid routine.
// clang-format off
constexpr std::array<OxideRow, kNumOxides> kOxides{{
    {"SiO2", 60.0843, "SiO2", 2.69, 1999, 4.46, 81.373, 0, -1.89e-5, 1.3e-8, 3.6e-10},  // 1
    {"TiO2", 79.8788, "TiO2", 2.316, 1870, 35.824, 109.2, 0.0007246, -2.31e-5, 0, 5e-10},  // 2
    {"Al2O3", 101.9612, "Al2O3", 3.711, 2319.65, 48.61, 170.3, 0.000262, -2.26e-5, 2.7e-8, 4e-10},  // 3
    {"Fe2O3", 159.6922, "Fe2O3", 4.213, 1895, 60.41, 240.9, 0.000909, -2.53e-5, 3.1e-8, 4.4e-10},  // 4
    {"Cr2O3", 151.9902, "MgCr2O4", 5.358, 2673, 73.22, 335.1, 0.0001171, -2.26e-5, 1.8e-8, 4.7e-10},  // 5
    {"FeO", 71.8464, "Fe2SiO4", 5.42, 1490, 59.9, 240.2, 0.000584, -2.79e-5, -2.3e-8, 1.46e-9},  // 6
    {"MnO", 70.9374, "MnSi.5O2", 5.688 / 2, 1620, 55.2 / 2, 243.1 / 2, 0.000584 / 2, -2.79e-5 / 2, -2.3e-8 / 2, 1.46e-9 / 2},  // 7
    {"MgO", 40.3044, "Mg2SiO4", 4.98, 2163, 57.2, 271, 0.000524, -1.35e-5, -1.3e-8, 4.1e-10},  // 8
    {"CaO", 56.0794, "CaSiO3", 4.347, 1817, 31.5, 172.4, 0.000292, -1.55e-5, -1.6e-8, 3.9e-10},  // 9
    {"Na2O", 61.9789, "Na2SiO3", 5.568, 1361, 38.34, 180.2, 0.000741, -4.29e-5, -5.3e-8, 8.4e-10},  // 10
    {"K2O", 94.196, "KAlSiO4", 6.838, 2023, 24.5, 217, 0.000727, -6.4e-5, -4.6e-8, 1.21e-9},  // 11
    {"P2O5", 141.9445, "Ca3(PO4)2", 10.7382, 1943, 35.69, 574.7, 0, 0, 0, 0},  // 12
    {"H2O", 18.0152, "H2O", 0, 0, 0, 0, 0, 0, 0, 0},  // 13
    {"CO2", 44.01, "CO2", 0, 0, 0, 0, 0, 0, 0, 0},  // 14
    {"S", 32.057, "FeS", 1.82, 1468, 32342.0 / 1468, 65.66, 0, 0, 0, 0},  // 15
}};
// clang-format on

// The formula weight of CH4 from the atomic weights behind the other rows:
// C as in graphite (12.011) and H as in water (18.0152 = 2 x 1.0079 + 15.9994).
constexpr double kMethaneMW = 12.011 + 4 * 1.0079;

// Species: number, name, formula (display only; the molar mass is
// authoritative), molar mass (g/mol), enthalpy of formation (J/mol), entropy
// (J/(mol K)) and volume (J/bar) at 298.15 K and 1 bar, and the heat-capacity
// coefficients of Cp = k0 + k1 T^-1/2 + k2 T^-2 + k3 T^-3.
struct SpeciesRow {
  // The index into the Species arrays and the number the end-member rows refer to, so renumbering
  // a species means changing those rows too. Numbers 1..15 are the standard-state species of the
  // liquid components in component order; SetPhaseConstants relies on this when it reads
  // SpeciesMW(k) for component k. The second liquid's own species numbers start right after the
  // last row, at 77.
  int n;
  // The builders take composition from the end-member coefficients and mass from mw, so neither is
  // worked out from the formula text.
  std::string_view name, formula;
  // The k values belong to fixed powers of T, so their order matters. Rutile at 298.15 K gives
  // 77.84 + 0 - 3367800 / 298.15^2 + 4.0294e8 / 298.15^3 = 77.84 - 37.89 + 15.20, about 55.2
  // J/(mol K).
  double mw, hf, s0, v0, k0, k1, k2, k3;
};

// Names and formulas stay exactly as they have always been shown ("H20",
// "Mg2S2iO6", "NaAlSi204"). Species 16 and 17 keep their molar masses as the
// quotients they were entered as.
// clang-format off
constexpr std::array<SpeciesRow, kNumDbSpecies> kSpecies{{
    {1, "Amorph Silica", "SiO2", 60.0843, -901554, 48.475, 2.73, 83.51, -374.7, -2455400, 2.8007e8},
    {2, "Rutile", "TiO2", 79.8788, -944750, 50.46, 1.882, 77.84, 0, -3367800, 4.0294e8},
    {3, "Corundum", "Al2O3", 101.9612, -1675700, 50.82, 2.558, 155.02, -828.4, -3861400, 4.0908e8},
    {4, "Hematite", "Fe2O3", 159.6922, -822000, 87.4, 3.027, 146.86, 0, -5576800, 5.2563e8},
    {5, "Picrochromite", "MgCr2O4", 192.2946, -1783640, 106.02, 4.356, 201.981, -551.9, -5784400, 5.7729e8},
    {6, "Fayalite", "Fe2SiO4", 203.7771, -1479360, 150.93, 4.63, 248.93, -1923.9, 0, -1.391e8},
    {7, "Mn - Olivine", "MnSi.5O2", 100.9796, -866000, 77.95, 2.4445, 109.945, -635.5, -10.248, 8.826e7},
    {8, "Forsterite", "Mg2SiO4", 140.6931, -2174420, 94.01, 4.366, 238.64, -2001.3, 0, -1.1624e8},
    {9, "p-Wollastonite", "CaSiO3", 116.1637, -1627427, 85.279, 4.016, 141.16, -417.2, -5857600, 9.4074e8},
    {10, "Na-Metasilicate", "Na2SiO3", 122.0632, -1561427, 113.847, 5.568, 234.77, -2218.9, 0, 1.353e8},
    {11, "Kalsilite", "KAlSiO4", 158.1629, -2111813.55, 133.965, 5.989, 186, 0, -1.31067e7, 2.13893e9},
    {12, "Whitlockite", "Ca3(PO4)2", 310.1827, -4097169, 235.978, 9.762, 402.997, -2808.4, 0, -3.2623e8},
    {13, "H20", "H2O", 18.0152, -279992, 152.63, 0, 115.45, -3799.9, -2871300, 0},
    {14, "CO2", "CO2", 44.01, -393510, 213.68, 6.3279, 0, 0, 0, 0},
    {15, "Troilite", "FeS", 87.904, -100960, 60.33, 1.82, 73.5, -380, 1.68e-8, 0.000188},
    {16, "Ni-Olivine", "NiSi.5O2", 209.51 / 2, -1395300, 128.1, 4.259, 215, -1030.8, -4944500, 6.237e8},
    {17, "Co-Olivine", "CoSi.5O2", 209.97 / 2, -1414100, 142.6, 4.459, 201.05, -36.9, -7181000, 9.005e8},
    {18, "Al-Buffonite", "CaTi.5Mg.5AlSiO6", 227.2359, -3283830, 143.745, 6.356, 297.5, -1355.96, -6702200, 7.5908e8},
    {19, "Buffonite", "CaTi.5Mg.5FeSiO6", 256.1014, -2828777, 180.741, 6.7217, 303.91, -1417.67, -4356500, 3.5252e8},
    {20, "Essenite", "CaFeAlSiO6", 246.9904, -2867478, 177.747, 6.722, 317.11, -1733.3, -5109700, 5.4222e8},
    {21, "Albite(mon)", "NaAlSi3O8", 262.223, -3921618, 224.412, 10.083, 393.64, -2415.5, -7892800, 1.07064e9},
    {22, "Anorthite", "CaAl2Si2O8", 278.2092, -4213249, 207.223, 10.075, 439.37, -3734.1, 0, -3.1702e8},
    {23, "Sanidine", "KAlSi3O8", 278.3315, -3970791, 214.145, 10.869, 381.37, -1941, -1.20373e7, 1.83643e9},
    {24, "Nepheline", "NaAlSiO4", 142.0544, -2087976, 124.2, 5.422, 205.24, -759.9, -1.08383e7, 2.08182e9},
    {25, "Leucite", "KAlSi2O6", 218.2472, -3012026.03, 210.704, 9.263, 271.14, -944.1, -7857200, 9.592e8},
    {26, "a-Quartz", "SiO2", 60.0843, -910700, 41.46, 2.269, 80.01, -240.3, -3546700, 4.9157e8},
    {27, "a-Tridymite", "SiO2", 60.0843, -907750, 43.77, 2.675, 75.37, 0, -5958100, 9.5824e8},
    {28, "a-Cristobalite", "SiO2", 60.0843, -907753, 43.394, 2.587, 83.51, -374.7, -2455400, 2.8007e8},
    {29, "Perovskite", "CaTiO3", 135.9582, -1660630, 93.64, 3.363, 150.49, -621.3, 0, -4.301e8},
    {30, "Chromite", "FeCr2O4", 223.8366, -1445490, 142.676, 4.401, 236.874, -1679.6, 0, -1.6765e8},
    {31, "Hercynite", "FeAl2O4", 173.8076, -1947681, 115.362, 4.075, 235.19, -1437, -4691300, 6.4564e8},
    {32, "Ulvospinel", "Fe2TiO4", 223.5716, -1488500, 185.447, 4.682, 249.63, -1817.4, 0, -5.453e7},
    {33, "Geikielite", "MgTiO3", 120.1832, -1572560, 74.56, 3.086, 146.2, -416, -3999800, 4.0233e8},
    {34, "Pyrophanite", "MnTiO3", 150.8162, -1350707, 104.935, 3.17, 150, -441.6, -3323700, 3.4815e8},
    {35, "OH-Apatite", "Ca5(PO4)3OH", 502.3214, -6694689, 398.74, 16.403, 758.81, -6480.6, 0, 4.4794e8},
    {36, "Orthoenstatite", "Mg2Si2O6", 200.7774, -3091104, 132.34, 6.266, 333.16, -2401.2, -4541200, 5.583e8},
    {37, "Clinoenstatite", "Mg2S2iO6", 200.7774, -3086083, 135.164, 6.328, 333.16, -2401.2, -4541200, 5.583e8},
    {38, "Protoenstatite", "Mg2Si2O6", 200.7774, -3087918, 134.876, 6.484, 333.16, -2401.2, -4541200, 5.583e8},
    {39, "Ferrosilite", "Fe2Si2O6", 263.8614, -2388750, 191.764, 6.592, 338.12, -2386, -4194200, 5.8506e8},
    {40, "Magnetite", "Fe3O4", 231.5386, -1117403, 146.114, 4.452, 207.93, 0, -7243300, 6.6436e8},
    {41, "Sphene", "CaTiSiO4", 196.0425, -2596652, 129.29, 5.565, 234.62, -1040.3, -5118300, 5.9146e8},
    {42, "Akermanite", "Ca2MgSi2O7", 272.6318, -3860441, 212, 9.252, 387.06, -2938.8, 0, -4.079e7},
    {43, "Gehlenite", "Ca2Al2SiO7", 274.2043, -3988158, 198.6, 9.033, 373.09, -2276.8, -4778500, 4.7791e8},
    {44, "Grossular", "Ca3Al2Si3O12", 450.4523, -6632859, 255.15, 12.538, 573.43, -2039.4, -1.88872e7, 2.31931e9},
    {45, "Spinel", "MgAl2O4", 142.2656, -2300313, 84.535, 3.977, 235.9, -1766.6, -1710400, 4.062e7},
    {46, "Muscovite", "KAl3Si3O10(OH)2", 398.3079, -5976740, 293.157, 14.087, 651.49, -3873.2, -1.85232e7, 2.74247e9},
    {47, "Phlogophite", "KMg3Si3AlO10(OH)2", 417.2599, -6210391, 334.346, 14.977, 610.379, -2083.78, -2.1533e7, 2.84104e9},
    {48, "Annite", "KFe3Si3AlO10(OH)2", 511.8859, -5142000, 421.01, 15.483, 727.208, -4775.04, -1.38319e7, 2.11906e9},
    {49, "Cummingtonite", "Mg7Si8O22(OH)2", 780.8204, -12067517, 540.259, 26.33, 1233.792, -7133.98, -2.21638e7, 2.33394e9},
    {50, "Grunerite", "Fe7Si8O22(OH)2", 1001.614, -9623300, 725, 27.84, 1347.83, -9356.91, -2.02285e7, 3.03919e9},
    {51, "Ilmenite", "FeTiO3", 151.7252, -1231947, 108.628, 3.17, 150, -441.6, -3323700, 3.4815e8},
    {52, "Monticellite", "CaMgSiO4", 156.4681, -2250027, 108.3, 5.148, 226.34, -1542.7, -1179700, -2.329e7},
    {53, "Pyrope", "Mg3Al2Si3O12", 403.1273, -6286548, 266.359, 11.316, 640.72, -4542.1, -4701900, 0},
    {54, "Almandine", "Fe3Al2Si3O12", 497.7533, -5267216, 340.007, 11.511, 573.96, -1483.1, -2.9292e7, 5.02208e9},
    {55, "Aenigmatite", "Na2Fe5TiSi6O20", 861.5955, -8472805, 740.23, 22.855, 1092.073, -6159.81, -2.25268e7, 3.26866e9},
    {56, "MgTitanate", "Mg2TiO4", 160.4876, -2161998, 120.17, 4.486, 226.11, -1380.1, -1701100, 4.128e7},
    {57, "MgFerrite", "MgFe2O4", 199.9966, -1406465, 122.77, 4.345, 196.66, 0, -7492200, 8.1007e8},
    {58, "Jadeite", "NaAlSi204", 202.1387, -3025118, 133.574, 6.034, 311.29, -2005.1, -5350300, 6.6257e8},
    {59, "Cr-Diopside", "CaCr2SiO6", 268.1539, -2790583, 142.5, 6.62, 305.41, -1604.9, -7166000, 9.2184e8},
    {60, "c-Diopside-Pig", "CaMgSi2O6", 216.5524, -3204349, 139.605, 6.62, 305.41, -1604.9, -7166000, 9.2184e8},
    {61, "c-Heden'ite-Pig", "CaFeSi2O6", 248.0944, -2850087, 167.656, 6.7894, 307.89, -1597.3, -6992500, 9.3522e8},
    {62, "c-Enstatite-Pig", "Mg2SiO6", 200.7774, -3086083, 135.164, 6.3279, 333.16, -2401.2, -4541200, 5.583e8},
    {63, "Diopside", "CaMgSi2O6", 216.5524, -3200583, 142.5, 6.62, 305.41, -1604.9, -7166000, 9.2184e8},
    {64, "Hedenbergite", "CaFeSi2O6", 248.0944, -2842221, 174.2, 6.7894, 307.89, -1597.3, -6992500, 9.3522e8},
    {65, "Pyrrhotite", "FeS", 87.904, -146790, 60.29, 1.82, 0, 0, 0, 0},
    {66, "Pyrite", "FeS2", 119.961, -171544, 52.93, 2.394, 92.9, -413, -554000, -2590},
    {67, "FeS-Liq", "FeS", 87.904, 42438, 82.36, 1.82, -380, 1.68e-8, 0.000188, 0},
    {68, "FeO", "FeO", 71.8464, 0, 0, 1.2, 0, 0, 0, 0},
    {69, "H2S", "H2S", 34.0728, -20627, 205.8, 2478.92, 67.5, -685, 7.99e-9, 0.000325},
    {70, "SO2", "SO2", 64.0558, -296810, 248.22, 2478.92, 71.9, -556, -30000, -139},
    {71, "CO", "CO", 28.0106, 0, 0, 1.2, 0, 0, 0, 0},
    {72, "Graphite", "C", 12.011, 0, 5.74, 0.5298, 34.2, -0.0399, -320000, -1420},
    {73, "CH4", "CH4", kMethaneMW, 0, 0, 1.2, 0, 0, 0, 0},
    {74, "Calcite", "CaCO3", 100.1794, -1206819, 91.725, 3.69, 178.19, -1657.7, -482700, 1.666e8},
    {75, "Dolomite", "CaMg(CO3)2", 184.5838, -2325248, 154.89, 6.432, 328.48, -2554.4, -4688500, 7.9038e8},
    {76, "Anhydrite", "CaSO4", 136.1346, -1434110, 106.7, 4.61473, 253, -3070, 2010000, 11900},
}};
// clang-format on

// Volume coefficients of V = V0 [1 + V1 (P - 1) + V2 (P - 1)^2 + V3 (T - 298.15)
// + V4 (T - 298.15)^2], two species per line (n and n + 38).
struct VolumeRow {
  // Not the position in kVolumes: rows alternate between the two halves of the species list, so
  // the second row belongs to species 39. Code that reads this table must index by n.
  int n;
  // The coefficients are relative to V0. Forsterite at 10001 bar and 298.15 K has the factor 1 -
  // 7.91e-7 x 10^4 + 1.351e-12 x 10^8 = 0.99223, hence 4.366 x 0.99223 = 4.332 J/bar. A row of
  // zeros leaves the volume at V0 whatever P and T are.
  double v1, v2, v3, v4;
};

// clang-format off
constexpr std::array<VolumeRow, kNumDbSpecies> kVolumes{{
    {1, -1.1e-6, 5.5535e-12, 3.189e-6, 0}, {39, -7.91e-7, 1.351e-12, 2.9464e-5, 8.8633e-9},
    {2, -4.54e-7, 5.84e-13, 2.5716e-5, 1.5409e-9}, {40, -5.82e-7, 1.751e-12, 3.0291e-5, 1.3847e-8},
    {3, -3.85e-7, 3.75e-13, 2.1342e-5, 4.718e-9}, {41, -5.9e-7, 0, 2.52e-5, 0},
    {4, -4.79e-7, 3.04e-13, 3.831e-5, 1.65e-10}, {42, -7.85e-7, 0, 2.5011e-5, 6.7224e-9},
    {5, -4.89e-7, 0, 2.1691e-5, 5.0528e-9}, {43, -9.96e-7, 2.488e-12, 2.4926e-5, 5.664e-10},
    {6, -7.3e-7, 0, 2.6546e-5, 7.9482e-9}, {44, -6.54e-7, 1.635e-12, 1.8994e-5, 7.9756e-9},
    {7, -7.84e-7, 0, 2.514e-5, 6.47e-9}, {45, -4.89e-7, 0, 2.1691e-5, 5.0528e-9},
    {8, -7.91e-7, 1.351e-12, 2.9464e-5, 8.8633e-9}, {46, -1.717e-6, 4.295e-12, 3.3527e-5, 0},
    {9, -1.245e-6, 3.113e-12, 2.818e-5, 0}, {47, -1.697e-6, 0, 3.4447e-5, 0},
    {10, 0, 0, 0, 0}, {48, -1.697e-6, 0, 3.4447e-5, 0},
    {11, -1.567e-6, 0, 2.3487e-5, 1.40257e-8}, {49, -1.139e-6, 0, 2.8105e-5, 6.2894e-9},
    {12, 0, 0, 0, 0}, {50, -1.67e-6, 8.6892e-12, 2.84e-5, 0},
    {13, 0, 0, 0, 0}, {51, -5.84e-7, 1.23e-12, 2.7248e-5, 2.9968e-9},
    {14, 0, 0, 0, 0}, {52, -9.04e-7, 2e-12, 2.7863e-5, 7.6339e-9},
    {15, -4.79e-7, 3.04e-13, 3.831e-5, 1.65e-10}, {53, -5.76e-7, 4.42e-13, 2.2519e-5, 3.7044e-9},
    {16, -6.71e-7, 0, 2.8422e-5, 3.5355e-9}, {54, -5.58e-7, 3.21e-13, 1.8613e-5, 7.4539e-9},
    {17, -6.4e-7, 0, 2.8422e-5, 3.5355e-9}, {55, 0, 0, 0, 0},
    {18, -8.7e-7, 2.171e-12, 2.225e-5, 5.2863e-9}, {56, -5.82e-7, 1.751e-12, 3.0291e-5, 1.3847e-8},
    {19, -8.7e-7, 2.171e-12, 2.225e-5, 5.2863e-9}, {57, -5.82e-7, 1.751e-12, 3.0291e-5, 1.3847e-8},
    {20, -8.7e-7, 2.171e-12, 2.225e-5, 5.2863e-9}, {58, -8.6e-7, 2.149e-12, 2.3118e-5, 2.5785e-9},
    {21, -1.945e-6, 4.861e-12, 2.6307e-5, 3.2407e-9}, {59, -8.72e-7, 1.707e-12, 2.7795e-5, 8.3082e-9},
    {22, -1.272e-6, 3.176e-12, 1.0918e-5, 6.297e-9}, {60, -8.72e-7, 1.707e-12, 2.7795e-5, 8.3082e-9},
    {23, -1.805e-6, 5.112e-12, 1.5145e-5, 5.485e-9}, {61, -1.113e-6, 1.26e-12, 3.4947e-5, 8.4262e-9},
    {24, -2.221e-6, 6e-10, 3.1552e-5, 2e-11}, {62, -7.49e-7, 4.47e-13, 2.4656e-5, 7.467e-9},
    {25, -1.557e-6, 1.274e-12, 1.2517e-5, 0}, {63, -8.72e-7, 1.707e-12, 2.7795e-5, 8.3082e-9},
    {26, -2.434e-6, 1.0137e-11, 2.3895e-5, 0}, {64, -9.93e-7, 1.4835e-12, 3.1371e-5, 8.3672e-9},
    {27, -2.508e-6, 0, 1.9339e-5, 0}, {65, 0, 0, 0, 0},
    {28, -2.515e-6, 0, 2.0824e-5, 0}, {66, 0, 0, 0, 0},
    {29, 0, 0, 0, 0}, {67, 0, 0, 0, 0},
    {30, -4.89e-7, 0, 2.1691e-5, 5.0528e-9}, {68, 0, 0, 0, 0},
    {31, -4.89e-7, 0, 2.1691e-5, 5.0528e-9}, {69, 0, 0, 0, 0},
    {32, -5.82e-7, 1.751e-12, 3.0291e-5, 1.3847e-8}, {70, 0, 0, 0, 0},
    {33, -5.84e-7, 1.23e-12, 2.7248e-5, 2.9968e-9}, {71, 0, 0, 0, 0},
    {34, -5.84e-7, 1.23e-12, 2.7248e-5, 2.9968e-9}, {72, 0, 0, 0, 0},
    {35, 0, 0, 0, 0}, {73, 0, 0, 0, 0},
    {36, -7.49e-7, 4.47e-13, 2.4656e-5, 7.467e-9}, {74, -1.4e-6, 0, 8.907e-6, 2.27402e-8},
    {37, -7.5e-7, 4.48e-13, 2.1915e-5, 7.492e-9}, {75, -1.07e-6, 0, 1.423e-5, 3.63778e-8},
    {38, -7.5e-7, 4.48e-13, 1.6832e-5, 1.1665e-8}, {76, 0, 0, 1.423e-5, 3.63778e-8},
}};
// clang-format on

// Lambda transitions: temperature (K), enthalpy at the transition (J/mol) and
// the coefficients of the extra heat capacity T (l1 + l2 T)^2. Every other
// species has none.
struct LambdaRow {
  // Rows may stand in any order, since SetThermoConstants stores them by this number; if a number
  // were repeated, the later row would win.
  int n;
  // For a-quartz at its 848 K transition, l1 + l2 T = -0.09187 + 0.20867 = 0.11680, and 848 x
  // 0.11680^2 adds about 11.57 J/(mol K) to the heat capacity. With l1 = l2 = 0, as for
  // perovskite, nothing is added to the heat capacity and the transition is described by its
  // temperature and enthalpy alone.
  double tlambda, ht, l1, l2;
};

// clang-format off
constexpr LambdaRow kLambda[] = {
    {4, 955, 1287, -0.07403, 0.00027921},  // Hematite
    {11, 800.15, 1154, -0.070965, 0.00021682},  // Kalsilite
    {12, 1373, 14059, 0.025427, 0.00019255},  // Whitlockite
    {24, 467.15, 241.835, -1.02784, 0.00339448},  // Nepheline
    {26, 848, 0, -0.09187, 0.00024607},  // a-Quartz
    {27, 383, 130, 0.4267, -0.00144575},  // a-Tridymite
    {28, 535, 0, -0.14216, 0.00044142},  // a-Cristobalite
    {29, 1530, 2301.2, 0, 0},  // Perovskite
    {40, 848, 1565, -0.19502, 0.00061037},  // Magnetite
    {57, 665, 931, 0.15236, -0.00053571},  // MgFerrite
};
// clang-format on

// Corresponding-states constants of the gas species: epsilon/k (K) and
// sigma (Angstrom).
struct FluidRow {
  // The row's place is the gas index and follows the end-member order of the gas phase (29): H2O,
  // CO2, H2S, SO2, CO, CH4. The pair parameters at the end of SetThermoConstants use the same
  // index, so a reordering must reach all three places. Epsilon/k scales temperature: 1020 K is a
  // reduced temperature of 1020 / 510 = 2 for H2O.
  double epsk, sigma;
};

// clang-format off
constexpr std::array<FluidRow, kMaxGasSpecies> kFluids{{
    {510, 2.88},  // 1 H2O
    {235, 3.69},  // 2 CO2
    {289.5, 3.693},  // 3 H2S
    {200, 3.69},  // 4 SO2
    {98, 3.66},  // 5 CO
    {154, 3.691},  // 6 CH4
}};
// clang-format on

// Rows must be numbered 1..N in order (the volume table two per line).
constexpr bool SpeciesInOrder() {
  // A row left out of the initialiser would be filled with n = 0, so a missing species is caught
  // as well as a swapped or repeated one. A surplus row already fails to compile.
  for (int i = 0; i < kNumDbSpecies; ++i)
    if (kSpecies[i].n != i + 1) return false;
  return true;
}
constexpr bool VolumesInOrder() {
  // The pairing needs an even species count; 76 gives two halves of 38.
  const int half = kNumDbSpecies / 2;
  // Pass i checks one source line: i = 0 expects species 1 and 39 at positions 0 and 1, and i = 37
  // expects 38 and 76 at positions 74 and 75. Together the passes cover all 76 rows, so each
  // species has its volume coefficients exactly once.
  for (int i = 0; i < half; ++i)
    if (kVolumes[2 * i].n != i + 1 || kVolumes[2 * i + 1].n != i + 1 + half) return false;
  return true;
}
// SetThermoConstants uses n directly as an array index. A wrong number would overwrite one species
// with another and leave a gap, so it stops the build here instead of giving wrong masses and
// energies at run time.
static_assert(SpeciesInOrder());
static_assert(VolumesInOrder());

}  // namespace

// Copies the constant rows into the 1-based arrays of the table, by position for oxides and gases
// and by row number for species. Two steps depend on order: the lambda values go in after the
// species loop has zeroed them, and the two special gas pairs after the fill with 1. Must run
// before SetPhaseConstants and UpdatePhaseConstants, which copy SpeciesMW into the end-members; a
// mass changed later would not reach those copies.
void SetThermoConstants(SpeciesTable& t) {
  for (int i = 1; i <= kNumOxides; ++i) {
    // Table index i runs from 1 and the constant array from 0, hence the shift: i = 13 (H2O) reads
    // kOxides[12].
    const OxideRow& r = kOxides[i - 1];
    // Padded to six characters, so "MgO" is stored with three blanks behind it. A comparison with
    // the bare name must go through UnpaddedText first.
    t.OxideName(i) = FixedText(r.oxide, kOxideNameWidth);
    t.OxideMW(i) = r.mw;
  }

  for (const SpeciesRow& r : kSpecies) {
    // Unlike the oxide names, species names and formulas are stored at their own length, without
    // padding.
    t.SpeciesName(r.n) = std::string(r.name);
    t.SpeciesFormula(r.n) = std::string(r.formula);
    // The one source of end-member masses: SetPhaseConstants and the option rows look them up here
    // by species number.
    t.SpeciesMW(r.n) = r.mw;
    // Small differences between polymorphs matter. Species 36 to 38 share their heat-capacity
    // coefficients, so at 1 bar enthalpy and entropy alone decide between them: protoenstatite
    // overtakes orthoenstatite at (3091104 - 3087918) / (134.876 - 132.34) = 3186 / 2.536, about
    // 1256 K. Changing one value of such a set moves the transition.
    t.SpeciesHf(r.n) = r.hf;
    t.SpeciesS0(r.n) = r.s0;
    t.SpeciesV0(r.n) = r.v0;
    t.SpeciesK0(r.n) = r.k0;
    t.SpeciesK1(r.n) = r.k1;
    t.SpeciesK2(r.n) = r.k2;
    t.SpeciesK3(r.n) = r.k3;
    // Zero stands for no transition. It is written for all species first because kLambda lists
    // just the ones that have a transition; the others would otherwise keep whatever the table
    // held before, and a rebuild would not be a clean reset.
    t.SpeciesTLambda(r.n) = 0;
    t.SpeciesHt(r.n) = 0;
    t.SpeciesL1(r.n) = 0;
    t.SpeciesL2(r.n) = 0;
  }
  // The rows arrive as 1, 39, 2, 40 and so on; storing by r.n puts them in species order.
  // VolumesInOrder guarantees that no species is skipped, so no zeroing is needed beforehand.
  for (const VolumeRow& r : kVolumes) {
    t.SpeciesV1(r.n) = r.v1;
    t.SpeciesV2(r.n) = r.v2;
    t.SpeciesV3(r.n) = r.v3;
    t.SpeciesV4(r.n) = r.v4;
  }
  // Has to follow the species loop, whose zeros would wipe these values. Afterwards magnetite (40)
  // holds 848 K, while forsterite (8) still holds 0.
  for (const LambdaRow& r : kLambda) {
    t.SpeciesTLambda(r.n) = r.tlambda;
    t.SpeciesHt(r.n) = r.ht;
    t.SpeciesL1(r.n) = r.l1;
    t.SpeciesL2(r.n) = r.l2;
  }

  // A second pass over kOxides, now for the liquid component that shares the oxide's index. Rows
  // 13 and 14 store zeros for H2O and CO2; these are not measured values and must not be put into
  // the fusion or volume formulas.
  for (int i = 1; i <= kNumOxides; ++i) {
    const OxideRow& r = kOxides[i - 1];
    // Stored without padding or cutting: "Ca3(PO4)2" has nine characters and would not fit the
    // oxide width of six.
    t.LiqComponentName(i) = std::string(r.component);
    t.LiqVr(i) = r.vr;
    t.LiqTfus(i) = r.tfus;
    // Fusion temperature times this entropy gives the fusion enthalpy: 1999 x 4.46 = 8916 J/mol
    // for SiO2. For FeS the quotient 32342 / 1468, about 22.03, returns the 32342 J/mol it was
    // formed from, so its temperature and entropy should be changed together.
    t.LiqSfus(i) = r.sfus;
    t.LiqCpl(i) = r.cpl;
    t.LiqdVdT(i) = r.dvdt;
    t.LiqdVdP(i) = r.dvdp;
    t.Liqd2VdTdP(i) = r.d2vdtdp;
    t.Liqd2VdP2(i) = r.d2vdp2;
  }

  for (int i = 1; i <= kMaxGasSpecies; ++i) {
    // The fluid tables are indexed by gas number (1..6), not by species number: CH4 is gas 6 here
    // but species 73 in the Species arrays.
    t.FluidEpsK(i) = kFluids[i - 1].epsk;
    t.FluidSigma(i) = kFluids[i - 1].sigma;
  }
  // Pair mixing parameters: 1 but for H2O-CO2 and CO2-CH4.
  for (int i = 1; i <= kMaxGasSpecies; ++i)
    for (int j = 1; j <= kMaxGasSpecies; ++j) {
      // The loops visit the full square, diagonal included, so each pair of different gases is
      // written twice with the same value. This resets the whole matrix on a rebuild.
      t.FluidK1(i, j) = t.FluidK1(j, i) = 1;
      t.FluidK2(i, j) = t.FluidK2(j, i) = 1;
    }
  // Must come after the fill, which would set it back to 1. Both orders of the pair are written so
  // that a lookup gives the same value whichever gas is named first.
  t.FluidK1(1, 2) = t.FluidK1(2, 1) = 0.84;
  // Gases 2 and 6 are CO2 and CH4. This pair departs from 1 in FluidK1 alone; its FluidK2 keeps
  // the value from the fill.
  t.FluidK1(2, 6) = t.FluidK1(6, 2) = 0.8563;
  t.FluidK2(1, 2) = t.FluidK2(2, 1) = 1.03;
}

}  // namespace zelvane
