// A column filled with values that every text form of the files writes and
// reads back exactly, so that a block read back can be compared with ==.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "state/column_arrays.h"
#include "state/model.h"
#include "support/test_model.h"

namespace zelvane::testing {

// A value with `dec` decimals (the double nearest to that decimal) that
// depends on the iteration, the node and the item.
inline double Val(int seed, int n, int j, int dec, int base = 0) {
  return static_cast<double>(base + seed * 10000 + n * 100 + j) / std::pow(10.0, dec);
}

// The few database entries the files need.
inline void FillDatabase(ThermoDatabase& db, int gasSpecies = 6) {
  db.species.OxideMW(kFeO) = 71.8464;
  db.species.OxideMW(kMgO) = 40.3044;
  const char* names[] = {"SiO2  ", "TiO2  ", "Al2O3 ", "Fe2O3 ", "Cr2O3 ", "FeO   ", "MnO   ", "MgO   ",
                         "CaO   ", "Na2O  ", "K2O   ", "P2O5  ", "H2O   ", "CO2   ", "S     "};
  for (int k = 1; k <= kNumOxides; ++k) db.species.OxideName(k) = names[k - 1];
  db.phases.PhaseAbbrev(1) = "Olv";
  db.phases.PhaseAbbrev(2) = "Plg";
  db.phases.PhaseAbbrev(5) = "Cpx";
  db.phases.NumEndMembers(29) = gasSpecies;
}

inline FarfieldFields Slabs(int c) { return {std::to_string(c), "800.00", "700.00"}; }

// Makes a filled column a state whose set-up inputs a setup file holds:
// node temperatures of a melt (the fill puts them near 1 K) and no negative
// oxide in a bulk (the fill writes a negative Al2O3 for the text forms).
inline void MakeHoldable(Model& m) {
  for (int n = 1; n <= m.col.NumNodes; ++n) m.col.Temperature(n) = 1400.0 + n;
  m.col.BulkOxide(1, 3) = 0.001;
}

// Sizes the column for N nodes with c farfield slabs and fills every value a
// block holds from `seed` (the iteration).
inline void FillColumn(Model& m, int N, int c, int seed) {
  ColumnState& col = m.col;
  RunVariables& r = m.run;
  col.NumNodes = N;
  DimensionArrays(col, m.nodes, m.init, r, m.db.phases.NumEndMembers(29), Slabs(c));
  r.Iteration = seed;
  m.settings.boundary.PressureTop = 1000.0 + seed;
  col.NodeSpacing = 1.0;
  col.ColumnLength = N;
  r.TotalTime = 86400.0 * seed;
  for (int n = 1; n <= N; ++n) {
    m.nodes.PhaseCount(n) = 2;
    m.nodes.PhaseList(n, 1) = 1;
    m.nodes.PhaseList(n, 2) = 5;
    m.nodes.PhaseList(n, 15) = 38;
    for (int j = 1; j <= kSolutionSize; ++j) m.nodes.Xstable(n, j) = Val(seed, n, j, 6, 123456);
    for (int k = 1; k <= kNumOxides; ++k) {
      col.BulkOxide(n, k) = Val(seed, n, k, 5);
      col.LiqOxide(n, k) = Val(seed, n, k, 4);
      col.SolidOxide(n, k) = Val(seed, n, k, 3);
    }
    for (int j = 1; j <= kNumSlots; ++j) col.PhaseMass(n, j) = Val(seed, n, j, 8, 5000000);
    for (int j = 1; j <= kNumCompIndex; ++j) col.PhaseComp(n, j) = Val(seed, n, j, 8);
    for (int j = 1; j <= col.GasCompMass.Upper(2); ++j) col.GasCompMass(n, j) = Val(seed, n, j, 8, 77);
    for (int e = 1; e <= kNumTrace; ++e) {
      col.TraceLiq(n, e) = Val(seed, n, e, 3);
      col.TraceSolid(n, e) = Val(seed, n, e, 7);
      col.TraceGas(n, e) = -Val(seed, n, e, 2);
      col.TraceBulk(n, e) = Val(seed, n, e, 0);
    }
    col.LiqViscosity(n) = Val(seed, n, 1, 2, 1000000);
    col.LiqDensity(n) = Val(seed, n, 2, 9, 27000000);
    col.SolidDensity(n) = Val(seed, n, 3, 9, 32000000);
    col.Temperature(n) = Val(seed, n, 4, 7, 12000000);
    col.Pressure(n) = Val(seed, n, 5, 6, 3000000);
    col.FLiq(n) = Val(seed, n, 6, 8);
    col.STotal(n) = Val(seed, n, 7, 6);
    col.SLiq(n) = Val(seed, n, 8, 6);
    col.SSolid(n) = Val(seed, n, 9, 6);
    col.CpBulk(n) = Val(seed, n, 10, 2);
    col.SGas(n) = Val(seed, n, 11, 6);
    col.RhoGas(n) = Val(seed, n, 12, 5);
    col.MassGas(n) = Val(seed, n, 13, 5);
    col.MassSolid(n) = Val(seed, n, 14, 4);
    col.MassLiq(n) = Val(seed, n, 15, 5);
    col.LogFO2(n) = -Val(seed, n, 16, 2);
    col.GridPoint(n) = Val(seed, n, 17, 2);
    col.VSolid(n) = -(125 + seed + n) / 1e9;
    col.VLiquid(n) = (25 + seed + n) / 1e7;
  }
  // The forms' edge cases: "#" patterns without the zero before the point.
  col.BulkOxide(1, 1) = 0.5;
  col.BulkOxide(1, 2) = 0.0;
  col.BulkOxide(1, 3) = -0.001;
  col.BulkOxide(1, 4) = 150.25;
  for (int j = 1; j <= kNumSlots; ++j) col.PhaseOrder(j) = 0;
  col.PhaseOrder(1) = 1;
  col.PhaseOrder(2) = 5;
  r.BottomNode = 1;
  col.TopNode = N;
  col.PileTop = 0.25 * seed;
  r.TopNode0 = N - 1;
  r.PileTop0 = 2.5;
  r.InitTop = -0.125;
  r.TopNodeEntropy = (12345 + 100 * seed) / 100.0;
  // The farfield takes values of its own, two decimals.
  const Array1<double>& T = col.Temperature;
  for (int i = T.Lower(); i <= T.Upper(); ++i)
    if (i < 1 || i > N) col.Temperature(i) = 1000.0 + seed + 0.25 * i;
}

// A folder of its own for each test, removed afterwards.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("zelvane_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    FillDatabase(t.model.db);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  Model& model() { return t.model; }
  ScriptedHost& host() { return t.host; }

  TestModel t;
  std::filesystem::path dir;
};

inline std::string ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The lines of a text with CR LF line ends (the last line end closes the
// last line).
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return lines;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace zelvane::testing
