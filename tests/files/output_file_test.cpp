/*
 * Tests the text file of iteration blocks by round trip: FillColumn makes a column from a seed,
 * WriteOutput or IterationBlockText turns it into text, and ReadOutputIteration loads it over a
 * column filled from another seed. ExpectBlock and ExpectProfiles then build the same column again
 * from the seed and compare with ==, so no expected values are stored. Other tests pin the exact
 * lines, damage them by position, or cut the file back with CutBackOutputFile. The fixture's
 * model, host and folder are shared by the steps of one test, so messages, beeps and the error
 * flag add up until a step clears them.
 */
#include "files/output_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "files/text_file.h"
#include "state/sys_error.h"
#include "support/peak_memory.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::FileTest;
using testing::FillColumn;
using testing::JoinCrLf;
using testing::PeakMemory;
using testing::ReadBytes;
using testing::ResetPeakMemory;
using testing::Slabs;
using testing::SplitCrLf;
using testing::WriteBytes;

// Follows the cause in the message box, as in "File not found" plus this text. The line break and
// the blanks are part of the expected text.
const char* const kReadFailure =
    " error opening or reading ZVoutput.txt\r\n            Check all input values for correctness";

// Compares elements 1 to N exactly and stops at the first difference, so that one shifted column
// gives one failure rather than N. Elements outside 1 to N are not looked at.
template <class T>
void Same1(const Array1<T>& got, const Array1<T>& want, int N, const char* name) {
  for (int n = 1; n <= N; ++n)
    if (got(n) != want(n)) {
      ADD_FAILURE() << name << "(" << n << "): " << got(n) << " where " << want(n) << " belongs";
      return;
    }
}

// Same rule for a table: rows 1 to N and columns 1 to cols, with only the first differing element
// reported.
template <class T>
void Same2(const Array2<T>& got, const Array2<T>& want, int N, int cols, const char* name) {
  for (int n = 1; n <= N; ++n)
    for (int j = 1; j <= cols; ++j)
      if (got(n, j) != want(n, j)) {
        ADD_FAILURE() << name << "(" << n << ", " << j << "): " << got(n, j) << " where " << want(n, j)
                      << " belongs";
        return;
      }
}

// The model holds exactly the block FillColumn(N, c, seed) wrote.
void ExpectBlock(const Model& got, int N, int c, int seed) {
  // The reference needs its database filled before FillColumn, which sizes the gas table from
  // NumEndMembers(29). It has six gas species whatever the model under test has.
  testing::TestModel ref;
  testing::FillDatabase(ref.model.db);
  FillColumn(ref.model, N, c, seed);
  const Model& w = ref.model;
  // A wrong node count ends the comparison here, because the element loops below would otherwise
  // index arrays sized for another N.
  ASSERT_EQ(got.col.NumNodes, N);
  EXPECT_EQ(got.run.Iteration, seed);
  EXPECT_EQ(got.settings.boundary.PressureTop, w.settings.boundary.PressureTop);
  EXPECT_EQ(got.col.NodeSpacing, w.col.NodeSpacing);
  // The block's third line holds node count, spacing and time but no length, so the length
  // expected is the product: 3 nodes at 1.0 give 3.
  EXPECT_EQ(got.col.ColumnLength, N * w.col.NodeSpacing);
  EXPECT_EQ(got.run.TotalTime, w.run.TotalTime);
  Same1(got.nodes.PhaseCount, w.nodes.PhaseCount, N, "PhaseCount");
  Same2(got.nodes.PhaseList, w.nodes.PhaseList, N, kMaxAssemblage, "PhaseList");
  Same2(got.nodes.Xstable, w.nodes.Xstable, N, kSolutionSize, "Xstable");
  Same2(got.col.BulkOxide, w.col.BulkOxide, N, kNumOxides, "BulkOxide");
  Same2(got.col.LiqOxide, w.col.LiqOxide, N, kNumOxides, "LiqOxide");
  Same2(got.col.SolidOxide, w.col.SolidOxide, N, kNumOxides, "SolidOxide");
  EXPECT_EQ(got.col.PhaseOrder, w.col.PhaseOrder);
  Same2(got.col.PhaseMass, w.col.PhaseMass, N, kNumSlots, "PhaseMass");
  Same2(got.col.PhaseComp, w.col.PhaseComp, N, kNumCompIndex, "PhaseComp");
  // The width is that of the model read, not of the reference: a model with three gas species is
  // compared over three columns although the reference has six.
  Same2(got.col.GasCompMass, w.col.GasCompMass, N, got.col.GasCompMass.Upper(2), "GasCompMass");
  Same2(got.col.TraceLiq, w.col.TraceLiq, N, kNumTrace, "TraceLiq");
  Same2(got.col.TraceSolid, w.col.TraceSolid, N, kNumTrace, "TraceSolid");
  Same2(got.col.TraceGas, w.col.TraceGas, N, kNumTrace, "TraceGas");
  Same2(got.col.TraceBulk, w.col.TraceBulk, N, kNumTrace, "TraceBulk");
  const ColumnState& g = got.col;
  const ColumnState& x = w.col;
  Same1(g.LiqViscosity, x.LiqViscosity, N, "LiqViscosity");
  Same1(g.LiqDensity, x.LiqDensity, N, "LiqDensity");
  Same1(g.SolidDensity, x.SolidDensity, N, "SolidDensity");
  EXPECT_EQ(g.Temperature, x.Temperature);  // column and farfield, with the bounds
  Same1(g.Pressure, x.Pressure, N, "Pressure");
  Same1(g.FLiq, x.FLiq, N, "FLiq");
  Same1(g.STotal, x.STotal, N, "STotal");
  Same1(g.SLiq, x.SLiq, N, "SLiq");
  Same1(g.SSolid, x.SSolid, N, "SSolid");
  Same1(g.CpBulk, x.CpBulk, N, "CpBulk");
  Same1(g.SGas, x.SGas, N, "SGas");
  Same1(g.RhoGas, x.RhoGas, N, "RhoGas");
  Same1(g.MassGas, x.MassGas, N, "MassGas");
  Same1(g.MassSolid, x.MassSolid, N, "MassSolid");
  Same1(g.MassLiq, x.MassLiq, N, "MassLiq");
  Same1(g.LogFO2, x.LogFO2, N, "LogFO2");
  Same1(g.GridPoint, x.GridPoint, N, "GridPoint");
  Same1(g.VSolid, x.VSolid, N, "VSolid");
  Same1(g.VLiquid, x.VLiquid, N, "VLiquid");
  EXPECT_EQ(got.run.BottomNode, w.run.BottomNode);
  EXPECT_EQ(g.TopNode, x.TopNode);
  EXPECT_EQ(g.PileTop, x.PileTop);
  EXPECT_EQ(got.run.TopNode0, w.run.TopNode0);
  EXPECT_EQ(got.run.PileTop0, w.run.PileTop0);
  EXPECT_EQ(got.run.InitTop, w.run.InitTop);
  EXPECT_EQ(got.run.TopNodeEntropy, w.run.TopNodeEntropy);
}

// The iteration-0 profiles hold block `seed` of FillColumn(N, c, seed).
void ExpectProfiles(const Model& got, int N, int c, int seed) {
  // The seed here is that of the block the profiles came from, which need not be the one loaded:
  // after a read of iteration 10 the column matches seed 10 and the profiles match seed 0.
  testing::TestModel ref;
  testing::FillDatabase(ref.model.db);
  FillColumn(ref.model, N, c, seed);
  const ColumnState& x = ref.model.col;
  const InitProfile& i = got.init;
  Same1(i.InitFLiq, x.FLiq, N, "InitFLiq");
  Same1(i.InitLiqViscosity, x.LiqViscosity, N, "InitLiqViscosity");
  Same1(i.InitLiqDensity, x.LiqDensity, N, "InitLiqDensity");
  Same1(i.InitSolidDensity, x.SolidDensity, N, "InitSolidDensity");
  Same1(i.InitSLiq, x.SLiq, N, "InitSLiq");
  Same1(i.InitSSolid, x.SSolid, N, "InitSSolid");
  Same1(i.InitSTotal, x.STotal, N, "InitSTotal");
  Same1(i.InitMassGas, x.MassGas, N, "InitMassGas");
  Same1(i.InitLogFO2, x.LogFO2, N, "InitLogFO2");
  Same2(i.InitLiqOxide, x.LiqOxide, N, kNumOxides, "InitLiqOxide");
  Same2(i.InitSolidOxide, x.SolidOxide, N, kNumOxides, "InitSolidOxide");
  Same2(i.InitTraceLiq, x.TraceLiq, N, kNumTrace, "InitTraceLiq");
  Same2(i.InitTraceSolid, x.TraceSolid, N, kNumTrace, "InitTraceSolid");
  Same2(i.InitTraceGas, x.TraceGas, N, kNumTrace, "InitTraceGas");
  Same2(i.InitPhaseMass, x.PhaseMass, N, kNumSlots, "InitPhaseMass");
  // Molar MgO / (MgO + FeO) with 40.3044 and 71.8464 g/mol.
  const auto mg = [](double mgo, double feo) {
    // Without this a node with neither oxide would give 0/0, which is NaN and equal to nothing.
    // For 40.3044 of MgO and 71.8464 of FeO the ratio is 1 / (1 + 1) = 0.5.
    if (mgo <= 0 && feo <= 0) return 0.0;
    return (mgo / 40.3044) / (feo / 71.8464 + mgo / 40.3044);
  };
  for (int n = 1; n <= N; ++n) {
    // These ratios are computed and not copied from the block, so they are compared within a
    // tolerance that leaves room for rounding.
    EXPECT_NEAR(i.InitMgBulk(n), mg(x.BulkOxide(n, kMgO), x.BulkOxide(n, kFeO)), 1e-14);
    EXPECT_NEAR(i.InitMgLiq(n), mg(x.LiqOxide(n, kMgO), x.LiqOxide(n, kFeO)), 1e-14);
    EXPECT_NEAR(i.InitMgSolid(n), mg(x.SolidOxide(n, kMgO), x.SolidOxide(n, kFeO)), 1e-14);
  }
}

// Keeps the in and out arguments of the reader as members, so that a test can look at them after
// Read returns.
class OutputFile : public FileTest {
 protected:
  // Writes blocks for the given iterations of a column of N nodes and c
  // farfield slabs, the first one starting the file.
  void WriteRun(const std::vector<int>& iterations, int N = 3, int c = 1) {
    bool first = true;
    // An earlier read that was meant to fail leaves the flag set, and the check after each write
    // would take it for a failed write.
    model().flags.ErrorFlag = false;
    for (int it : iterations) {
      FillColumn(model(), N, c, it);
      WriteOutput(model(), dir, first ? OutputStart::NewFile : OutputStart::Append);
      // A fatal assertion in a helper leaves only the helper; the calling test goes on with the
      // blocks written so far.
      ASSERT_FALSE(model().flags.ErrorFlag);
      first = false;
    }
  }

  // Reads with a fresh column of `N` nodes in memory, as the replay does.
  void Read(std::int32_t mode, std::int32_t requested, int N = 3, int c = 1) {
    // Seed 99 differs from the seeds the tests write, so values left over from memory cannot pass
    // for values read from the file.
    FillColumn(model(), N, c, 99);
    // One variable serves both ways: on entry it is the mode, 0 for exactly the requested
    // iteration and -1 for the first block at or after it; after a read that succeeds or finds no
    // such block it holds an iteration number.
    last = mode;
    req = requested;
    // No block gives -1 for either, so a value that was not set shows up in the comparisons.
    T = P = -1;
    ReadOutputIteration(model(), dir, Slabs(c), last, T, P, req);
  }

  fs::path OutPath() const { return dir / kOutputFileName; }

  std::int32_t last = 0, req = 0;
  double T = 0, P = 0;
};

// Matches whole lines, so looking for "Iteration: 1" does not stop at "Iteration: 10".
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  ADD_FAILURE() << "no line \"" << line << "\"";
  return lines.size() - 1;
}

// Splits at a comma followed by a blank and keeps other blanks in the fields. The piece after the
// last separator is always added, so a line without one gives a single field and an empty line a
// single empty field.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> f;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t e = line.find(", ", pos);
    f.push_back(line.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    if (e == std::string::npos) return f;
    pos = e + 2;
  }
}

// Seed 0 keeps the numbers short: node 1, item j is 100 + j before the decimals are applied. The
// iteration is then set to 25 on its own, so only the heading shows it.
TEST_F(OutputFile, BlockLayout) {
  FillColumn(model(), 4, 0, 0);
  model().run.Iteration = 25;
  model().col.PhaseOrder(2) = 2;
  const std::string text = IterationBlockText(model());
  const auto lines = SplitCrLf(text);
  // The 31 fixed lines are headings, single values and blank lines; each node adds 13 lines, one
  // in each of the 13 sections. Four nodes give 31 + 52 = 83.
  ASSERT_EQ(lines.size(), 31u + 13u * 4u);  // no farfield
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_EQ(lines[0], "Iteration: 25");
  EXPECT_EQ(lines[1], "1000.00");
  EXPECT_EQ(lines[2], " 4 ," + std::string(10, ' ') + "1.00," + std::string(9, ' ') + "0.00");
  EXPECT_EQ(lines[3], "Node PhaseCount Phaselist and Xstable:");

  // Node, phase count, 15 phases, 60 solution entries; positions 0 not written.
  const auto node1 = SplitFields(lines[4]);
  ASSERT_EQ(node1.size(), 77u);
  EXPECT_EQ(node1[0], "1");
  EXPECT_EQ(node1[1], "2");
  EXPECT_EQ(node1[2], "1");
  EXPECT_EQ(node1[3], "5");
  EXPECT_EQ(node1[4], "0");
  EXPECT_EQ(node1[16], "38");
  // Val adds the base to the item number: (123456 + 101) / 10^6 = 0.123557 for entry 1, and with
  // 160 for entry 60 it is 0.123616.
  EXPECT_EQ(node1[17], "0.123557");
  EXPECT_EQ(node1[76], "0.123616");
  EXPECT_EQ(SplitFields(lines[7])[0], "4");

  // "##.00000": no zero before the point below one.
  EXPECT_EQ(lines[8], "Bulk Oxides wt %");
  // The first four values are the edge cases the fill sets by hand; the fifth is the plain one,
  // 105 / 10^5 = .00105.
  EXPECT_EQ(lines[9].substr(0, 43), ".50000, .00000, -.00100, 150.25000, .00105,");
  EXPECT_EQ(SplitFields(lines[9]).size(), 15u);

  const std::size_t order = IndexOf(lines, "Phase order");
  EXPECT_EQ(lines[order + 1], " 1 ,  2 ,  0 ,  0 ,  0 ,  0 ,  0 ,  0 ,  0 ,  0 ");

  // The property header: 16 labels with runs of blanks between them.
  const char* labels[] = {"Liq Viscosity", "Liq Density", "Solid Density", "Temperature",
                          "Pressure",      "F(liquid)",   "S(total)",      "S(liquid)",
                          "S(solid)",      "Cp(bulk)",    "S(water)",      "Rho(water)",
                          "Mass(water)",   "Mass(solid)", "Mass(liquid)",  "F(O2)"};
  const int runs[] = {3, 3, 2, 2, 4, 4, 4, 3, 3, 5, 5, 5, 4, 6, 11};
  std::string header = labels[0];
  for (int i = 0; i < 15; ++i) header += std::string(static_cast<std::size_t>(runs[i]), ' ') + labels[i + 1];
  // Checks the header built here before it is searched for: the labels take 155 characters and the
  // runs of blanks 64.
  ASSERT_EQ(header.size(), 219u);
  const std::size_t props = IndexOf(lines, header);
  // Four lines, the node lines, 11 headings, the phase order and 10 sections of node lines before it.
  EXPECT_EQ(props, 4u + 4u + 11u + 1u + 10u * 4u);
  const auto row1 = SplitFields(lines[props + 1]);
  ASSERT_EQ(row1.size(), 16u);
  // The base keeps the digits in view: (1000000 + 101) / 100 = 10001.01. Columns differ in how
  // they treat a value below one: the density has no zero before the point, the liquid fraction
  // has one.
  EXPECT_EQ(row1[0], "10001.01");
  EXPECT_EQ(row1[1], ".027000102");
  EXPECT_EQ(row1[3], "1.2000104");
  EXPECT_EQ(row1[4], "3.000105");
  EXPECT_EQ(row1[5], "0.00000106");
  EXPECT_EQ(row1[15], "-1.16");

  // Skips the header and the four node rows. The blanks around the names and numbers are part of
  // the format and are compared as they stand.
  const std::size_t pairs = props + 1 + 4;
  EXPECT_EQ(lines[pairs], "BottomNode ,  1 ");
  EXPECT_EQ(lines[pairs + 1], "TopNode    ,  4 ");
  EXPECT_EQ(lines[pairs + 2], "Pile top   ,  0 ");
  EXPECT_EQ(lines[pairs + 3], "TopNode(0) ,  3 ");
  EXPECT_EQ(lines[pairs + 4], "Pile top(0),  2.5 ");
  EXPECT_EQ(lines[pairs + 5], "InitTop(t) , -.125 ");
  EXPECT_EQ(lines[pairs + 6], "");
  EXPECT_EQ(lines[pairs + 7], "Grid point      V(solid)        V(liquid)");
  // Node 1 of seed 0: grid point 117 / 100, solid velocity -(125 + 1) / 10^9 and liquid velocity
  // (25 + 1) / 10^7.
  EXPECT_EQ(lines[pairs + 8], "1.17, -1.26E-07, 2.60E-06");
  EXPECT_EQ(lines[pairs + 12], "");
  EXPECT_EQ(lines[pairs + 13], "123.45");
  // Without a farfield each section is its heading and an empty line.
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"Top farfield temperature:", "", "Bottom farfield temperature:", ""}));
}

TEST_F(OutputFile, FarfieldRowsHoldNValuesAndNPlusOneOnTheFirstLowerLine) {
  // With 3 nodes and c slabs the temperatures run from -3c to 3 + 3c. The upper part starts at
  // index 4, 1000 + 0.25 * 4 = 1001.00; the lower part starts at index 0 and goes down, which
  // makes it one value longer.
  struct Case {
    int c;
    std::vector<std::string> tail;
  } cases[] = {
      {1,
       {"Top farfield temperature:", "1001.00, 1001.25, 1001.50", "",
        "Bottom farfield temperature:", "1000.00, 999.75, 999.50, 999.25", ""}},
      {2,
       {"Top farfield temperature:", "1001.00, 1001.25, 1001.50", "1001.75, 1002.00, 1002.25", "",
        "Bottom farfield temperature:", "1000.00, 999.75, 999.50, 999.25", "999.00, 998.75, 998.50", ""}},
  };
  for (const auto& k : cases) {
    FillColumn(model(), 3, k.c, 0);
    const auto lines = SplitCrLf(IterationBlockText(model()));
    // Each slab adds one line above and one below, hence 2c; the extra lower value shares the
    // first line and adds none.
    ASSERT_EQ(lines.size(), 31u + 13u * 3u + 2u * static_cast<std::size_t>(k.c)) << k.c;
    const std::vector<std::string> tail(lines.end() - static_cast<long>(k.tail.size()), lines.end());
    EXPECT_EQ(tail, k.tail) << k.c;
  }
}

TEST_F(OutputFile, BlocksReadBackInNextAndExactMode) {
  WriteRun({0, 1, 2, 3, 4, 5, 10, 20});
  const auto lines = SplitCrLf(ReadBytes(OutPath()));
  // A block of 3 nodes and one slab takes 31 + 39 + 2 = 72 lines. The line numbers expected in
  // later tests rest on this.
  ASSERT_EQ(lines.size(), 8u * (31u + 13u * 3u + 2u));

  // Exact 0: the first block only, and the profiles are that block.
  Read(0, 0);
  EXPECT_FALSE(model().flags.ErrorFlag);
  ExpectBlock(model(), 3, 1, 0);
  ExpectProfiles(model(), 3, 1, 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(req, 0);
  EXPECT_EQ(T, model().col.Temperature(3));
  EXPECT_EQ(P, 1000.0);
  // Three nodes at spacing 1.0 make a length of 3, which the label shows divided by 100.
  EXPECT_EQ(host().lengthLabel, "0.03");

  // Next mode: the first block at or after the number asked for.
  for (int r = 6; r <= 10; ++r) {
    // Iterations 6 to 9 fall in the gap between blocks 5 and 10, so they load block 10 as 10
    // itself does. The request is left as asked while last tells which block was loaded.
    Read(-1, r);
    EXPECT_FALSE(model().flags.ErrorFlag) << r;
    ExpectBlock(model(), 3, 1, 10);
    ExpectProfiles(model(), 3, 1, 0);
    EXPECT_EQ(last, 10);
    EXPECT_EQ(req, r);
    EXPECT_EQ(P, 1010.0);
  }
  Read(-1, 0);
  ExpectBlock(model(), 3, 1, 0);
  Read(-1, 3);
  ExpectBlock(model(), 3, 1, 3);
  Read(0, 20);
  EXPECT_FALSE(model().flags.ErrorFlag);
  ExpectBlock(model(), 3, 1, 20);
  EXPECT_TRUE(host().messages.empty());

  // Exact 7 is not there: block 0 stays loaded.
  Read(0, 7);
  EXPECT_TRUE(model().flags.ErrorFlag);
  EXPECT_EQ(req, -1);
  // An exact search that fails has gone through the whole file, so last holds the number of the
  // final block, which the message also names.
  EXPECT_EQ(last, 20);
  ExpectBlock(model(), 3, 1, 0);
  ExpectProfiles(model(), 3, 1, 0);
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Iteration not found!\r\nLast iteration is: 20");
  EXPECT_EQ(host().messages[0].icon, MessageIcon::Exclamation);

  // The replay's end: next mode past the last block.
  Read(-1, 21);
  EXPECT_TRUE(model().flags.ErrorFlag);
  EXPECT_EQ(req, -1);
}

TEST_F(OutputFile, TheBlockSetsNodeCountFarfieldAndGasSpecies) {
  WriteRun({0, 4}, 3, 1);  // six gas species
  // In memory: 5 nodes, no farfield, three gas species.
  model().db.phases.NumEndMembers(29) = 3;
  // Everything in memory disagrees with the file: node count, farfield and gas species. The first
  // two must follow the block, while the gas table keeps the width the database gives and drops
  // the file's species 4 to 6.
  Read(0, 4, 5, 0);
  ASSERT_FALSE(model().flags.ErrorFlag);
  EXPECT_EQ(model().col.NumNodes, 3);
  // Three nodes with one slab give bounds 0 - 3 and 3 + 3, although the call passed a slab count
  // of 0.
  EXPECT_EQ(model().col.Temperature.Lower(), -3);
  EXPECT_EQ(model().col.Temperature.Upper(), 6);
  EXPECT_EQ(model().col.InitialTemperature.Lower(), -3);
  EXPECT_EQ(model().col.InitialTemperature.Upper(), 6);
  // The initial profile's farfield comes from block 0, which gave it its shape.
  EXPECT_EQ(model().col.InitialTemperature(-3), 1000.0 - 0.75);
  EXPECT_EQ(model().col.GasCompMass.Upper(2), 3);
  ExpectBlock(model(), 3, 1, 4);
  EXPECT_EQ(T, model().col.Temperature(3));

  // A block of three gas species read with six: the others are 0.
  model().db.phases.NumEndMembers(29) = 3;
  WriteRun({0}, 2, 0);
  model().db.phases.NumEndMembers(29) = 6;
  Read(0, 0, 4, 0);
  ASSERT_FALSE(model().flags.ErrorFlag);
  EXPECT_EQ(model().col.GasCompMass.Upper(2), 6);
  // (77 + 203) / 10^8 comes from the file. Species 4 had a value from the fill of seed 99, so the
  // 0 below shows that nothing of the old column remains.
  EXPECT_EQ(model().col.GasCompMass(2, 3), testing::Val(0, 2, 3, 8, 77));
  EXPECT_EQ(model().col.GasCompMass(2, 4), 0.0);
}

TEST_F(OutputFile, StrayLinesBetweenBlocksArePassedOver) {
  WriteRun({0, 5});
  auto lines = SplitCrLf(ReadBytes(OutPath()));
  const std::size_t second = IndexOf(lines, "Iteration: 5");
  // None of these counts as a heading: the last but one lacks the blank after the colon and the
  // last starts with one. If " Iteration: 3" were taken, the exact read of 3 further down would
  // find a block.
  lines.insert(lines.begin() + static_cast<long>(second), {"", "   ", "Iteration:5", " Iteration: 3"});
  WriteBytes(OutPath(), JoinCrLf(lines));
  Read(0, 5);
  EXPECT_FALSE(model().flags.ErrorFlag);
  ExpectBlock(model(), 3, 1, 5);
  Read(0, 3);
  EXPECT_TRUE(model().flags.ErrorFlag);
  EXPECT_EQ(last, 5);
}

// A model state to compare against after a failed read.
struct Snapshot {
  // Holds arrays of its own, not references into the model, since the read being tested works on
  // that same model.
  explicit Snapshot(const Model& m)
      : N(m.col.NumNodes),
        it(m.run.Iteration),
        T(m.col.Temperature),
        Ti(m.col.InitialTemperature),
        liq(m.col.LiqOxide),
        x(m.nodes.Xstable),
        list(m.nodes.PhaseList),
        initLiq(m.init.InitLiqOxide),
        trace(m.col.TraceLiq),
        order(m.col.PhaseOrder),
        top(m.settings.boundary.PressureTop) {}
  void ExpectSame(const Model& m) const {
    EXPECT_EQ(m.col.NumNodes, N);
    EXPECT_EQ(m.run.Iteration, it);
    EXPECT_EQ(m.col.Temperature, T);
    EXPECT_EQ(m.col.InitialTemperature, Ti);
    EXPECT_EQ(m.col.LiqOxide, liq);
    EXPECT_EQ(m.nodes.Xstable, x);
    EXPECT_EQ(m.nodes.PhaseList, list);
    EXPECT_EQ(m.init.InitLiqOxide, initLiq);
    EXPECT_EQ(m.col.TraceLiq, trace);
    EXPECT_EQ(m.col.PhaseOrder, order);
    EXPECT_EQ(m.settings.boundary.PressureTop, top);
  }
  int N;
  std::int32_t it;
  Array1<double> T, Ti;
  Array2<double> liq, x;
  Array2<int> list;
  Array2<double> initLiq, trace;
  Array1<int> order;
  double top;
};

TEST_F(OutputFile, ADamagedBlockLeavesTheColumnAsItWas) {
  // Each case changes the lines of the file; block 10 is the last one.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::string>&, std::size_t first, std::size_t tenth)> damage;
    const char* message;  // the start of the message shown
  } cases[] = {
      {"cut short", [](auto& l, auto, auto t) { l.resize(t + 40); }, "Input past end of file"},
      {"line cut in two",
       [](auto& l, auto, auto t) {
         // Keeps the block up to its second node line and cuts that line to 30 characters, so the
         // line ends properly but holds too few values.
         l.resize(t + 6);
         l[t + 5].resize(30);
       },
       "Iteration 10 of ZVoutput.txt is damaged at line "},
      {"letter in a number", [](auto& l, auto, auto t) { l[t + 8].replace(0, 6, ".5x000"); },
       "Type mismatch error opening or reading ZVoutput.txt\r\n            Check all input values"},
      // Blocks 0 and 5 take 72 lines each: block 10 opens at line 145.
      {"node count 400",
       [](auto& l, auto, auto t) { l[t + 2] = " 400 ," + std::string(9, ' ') + "1.00,         0.00"; },
       "Iteration 10 of ZVoutput.txt is damaged at line 147: a node count of 400 lies outside 1 to 300.\r\n"},
      {"phase number 45", [](auto& l, auto, auto t) { l[t + 4].replace(6, 1, "45"); },
       "Iteration 10 of ZVoutput.txt is damaged at line 149: a phase number of 45 lies outside 0 to 38."},
      {"farfield line lost", [](auto& l, auto, auto t) { l.erase(l.begin() + static_cast<long>(t) + 70); },
       "Iteration 10 of ZVoutput.txt is damaged at line 214: a farfield of 3 values above and 0 below"},
      {"first block damaged", [](auto& l, auto f, auto) { l[f + 1] = "high"; }, "Type mismatch"},
      {"bad heading number", [](auto& l, auto, auto t) { l[t] = "Iteration: ten"; }, "Type mismatch"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Writes the file anew for each case, so damage from the case before is gone.
    WriteRun({0, 5, 10});
    auto lines = SplitCrLf(ReadBytes(OutPath()));
    k.damage(lines, IndexOf(lines, "Iteration: 0"), IndexOf(lines, "Iteration: 10"));
    WriteBytes(OutPath(), JoinCrLf(lines));

    // What is in memory: 4 nodes without a farfield.
    FillColumn(model(), 4, 0, 77);
    // Taken after the fill and just before the read. The shape differs from the file's, so even a
    // resize without new values would show.
    const Snapshot before(model());
    host().messages.clear();
    host().beeps = 0;
    host().lengthLabel = "kept";
    last = 0;
    req = 10;
    T = P = -5;
    ReadOutputIteration(model(), dir, Slabs(0), last, T, P, req);
    EXPECT_TRUE(model().flags.ErrorFlag);
    before.ExpectSame(model());
    // Blocks 0 and 5 may have been passed by now, yet neither last nor the request may change.
    // This differs from an iteration that is not found, where the request becomes -1.
    EXPECT_EQ(last, 0);
    EXPECT_EQ(req, 10);
    EXPECT_EQ(T, -5);
    EXPECT_EQ(host().lengthLabel, "kept");
    EXPECT_EQ(host().beeps, 1);
    ASSERT_EQ(host().messages.size(), 1u);
    // A search that may only match at position 0 is a test for the beginning, so the cases need
    // not spell out the whole message.
    EXPECT_EQ(host().messages[0].text.rfind(k.message, 0), 0u) << host().messages[0].text;
    EXPECT_EQ(host().messages[0].icon, MessageIcon::Exclamation);
  }
}

TEST_F(OutputFile, MissingAndEmptyFiles) {
  FillColumn(model(), 4, 0, 77);
  const Snapshot before(model());
  Read(0, 3, 4, 0);
  EXPECT_TRUE(model().flags.ErrorFlag);
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, std::string("File not found") + kReadFailure);
  // A file that cannot be opened leaves the request alone, unlike the empty file below, which
  // opens and simply holds no block.
  EXPECT_EQ(req, 3);

  // An empty file: not found, with the last iteration as it was on entry.
  WriteBytes(OutPath(), "");
  host().messages.clear();
  last = 0;
  req = 3;
  ReadOutputIteration(model(), dir, Slabs(0), last, T, P, req);
  EXPECT_TRUE(model().flags.ErrorFlag);
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text, "Iteration not found!\r\nLast iteration is: 0");
  EXPECT_EQ(req, -1);

  // Without error trapping the failure reaches the caller, still flagged.
  fs::remove(OutPath());
  // With trapping off the same failure is thrown instead of shown. The flag is set in both cases.
  model().flags.TrapErrors = false;
  req = 3;
  EXPECT_THROW(ReadOutputIteration(model(), dir, Slabs(0), last, T, P, req), SysError);
  EXPECT_TRUE(model().flags.ErrorFlag);
}

TEST_F(OutputFile, AFailedWriteIsReportedFlaggedAndLeavesTheFileWhole) {
  WriteRun({0, 1});
  const std::string before = ReadBytes(OutPath());

  FillColumn(model(), 3, 1, 2);
  // NaN has no text form, so making the block's text fails. The file must keep its earlier bytes,
  // with no partial block at its end.
  model().col.LiqOxide(2, 3) = std::numeric_limits<double>::quiet_NaN();
  WriteOutput(model(), dir, OutputStart::Append);
  EXPECT_TRUE(model().flags.ErrorFlag);
  EXPECT_EQ(host().beeps, 1);
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text,
            "Overflow error writing ZVoutput.txt\r\n            Check all input values for correctness");
  EXPECT_EQ(ReadBytes(OutPath()), before);

  // A new file that cannot be made leaves the old one.
  WriteOutput(model(), dir, OutputStart::NewFile);
  EXPECT_EQ(ReadBytes(OutPath()), before);

  // A folder that does not exist.
  model().flags.ErrorFlag = false;
  // Fills the column again to remove the NaN, so the missing folder is the only cause left.
  FillColumn(model(), 3, 1, 2);
  WriteOutput(model(), dir / "missing", OutputStart::Append);
  EXPECT_TRUE(model().flags.ErrorFlag);
  // The messages add up over the test: the failed append, the failed new file and this one.
  EXPECT_EQ(host().messages.size(), 3u);
  // A file that cannot be written is told by its own words, not as a fault
  // of the inputs.
  EXPECT_EQ(host().messages.back().text,
            "Could not open the file '" + (dir / "missing" / kOutputFileName).string() + "' for appending.");

  // A device that refuses the bytes.
  if (fs::exists("/dev/full")) {
    const fs::path full = dir / "full";
    fs::create_directories(full);
    // On Linux this device can be opened but fails each write as if the disk were full, which
    // tests the write error apart from the open error.
    fs::create_symlink("/dev/full", full / kOutputFileName);
    model().flags.ErrorFlag = false;
    WriteOutput(model(), full, OutputStart::Append);
    EXPECT_TRUE(model().flags.ErrorFlag);
    EXPECT_EQ(host().messages.back().text,
              "Could not write the file '" + (full / kOutputFileName).string() + "'.");
  }

  // Without error trapping the failure reaches the caller, still flagged.
  model().flags.TrapErrors = false;
  // Cleared first, so that the flag seen after the throw was set by this call. A column of no
  // nodes is what makes it fail.
  model().flags.ErrorFlag = false;
  model().col.NumNodes = 0;
  EXPECT_THROW(WriteOutput(model(), dir, OutputStart::Append), ModelError);
  EXPECT_TRUE(model().flags.ErrorFlag);
  EXPECT_EQ(ReadBytes(OutPath()), before);
}

TEST_F(OutputFile, CutBackKeepsTheBlocksUpToTheIteration) {
  WriteRun({0, 1, 2, 3, 4, 5, 10, 20});
  const std::string whole = ReadBytes(OutPath());
  // The line end belongs to the search text: without it, looking for "Iteration: 1" could also
  // match the start of 10.
  const std::size_t ten = whole.find("Iteration: 10\r\n");
  // A copy left from before must neither stop the cut nor end up in the result, and no copy may
  // remain afterwards.
  WriteBytes(dir / kOutputCopyName, "stale");

  CutBackOutputFile(dir, 5);
  EXPECT_EQ(ReadBytes(OutPath()), whole.substr(0, ten));
  EXPECT_FALSE(fs::exists(dir / kOutputCopyName));
  Read(-1, 6);
  EXPECT_EQ(req, -1);
  EXPECT_EQ(last, 5);

  CutBackOutputFile(dir, 7);  // nothing beyond 5 any more
  EXPECT_EQ(ReadBytes(OutPath()), whole.substr(0, ten));
  CutBackOutputFile(dir, 0);
  EXPECT_EQ(ReadBytes(OutPath()), whole.substr(0, whole.find("Iteration: 1\r\n")));

  // Failures leave the file as it was. A heading it cannot read is named
  // by its line: blocks 0 to 5 take 72 lines each.
  for (const auto& [heading, cause] : {std::pair<const char*, const char*>{"Iteration: ten", "Type mismatch"},
                                       {"Iteration: 99999999999", "Overflow"}}) {
    const std::string damaged = whole.substr(0, ten) + heading + "\r\n";
    WriteBytes(OutPath(), damaged);
    try {
      CutBackOutputFile(dir, 5);
      ADD_FAILURE() << heading;
    } catch (const ModelError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("ZVoutput.txt is damaged at line 433: the block heading there "
                            "holds no iteration number (") +
                    cause + ").");
    }
    EXPECT_EQ(ReadBytes(OutPath()), damaged);
  }
  fs::remove(OutPath());
  // Cutting back a file that is not there is an error and must not create one.
  EXPECT_THROW(CutBackOutputFile(dir, 3), SysError);
  EXPECT_FALSE(fs::exists(OutPath()));
}

// The reader takes the file line by line and stops at the block it loads:
// a line longer than any it takes, after that block, is never read; a block
// beyond it cannot be reached.
TEST_F(OutputFile, AReloadReadsTheFileOnlyUpToTheBlockItLoads) {
  WriteRun({0, 1, 2});
  const std::string run = ReadBytes(OutPath());
  // One character over the limit is enough to make the reader fail, but only if it gets that far.
  // Block 3 is then appended behind this line.
  WriteBytes(OutPath(), run + std::string(LineReader::kMaxLine + 1, 'x') + "\r\n");
  FillColumn(model(), 3, 1, 3);
  WriteOutput(model(), dir, OutputStart::Append);
  Read(0, 2);
  ASSERT_FALSE(model().flags.ErrorFlag) << host().messages.back().text;
  ExpectBlock(model(), 3, 1, 2);
  Read(0, 3);
  EXPECT_TRUE(model().flags.ErrorFlag);
  ASSERT_FALSE(host().messages.empty());
  EXPECT_NE(host().messages.back().text.find("has a line longer than"), std::string::npos);
}

// Reloading the last block of a 64 MB output file (300 nodes a block), and
// cutting the file back after the block before it, each raise the peak
// memory by less than 16 MB: neither holds the file.
TEST_F(OutputFile, ReloadAndCutBackDoNotHoldTheFile) {
  // The largest node count a block may have, which makes each block as long as possible for the
  // memory measurement.
  const int N = 300;
  WriteRun({0}, N);
  FillColumn(model(), N, 1, 1);
  const std::string block = IterationBlockText(model());
  // The block without its heading. Repeating this text under new headings fills the file much
  // faster than formatting each block; those blocks all hold the values of seed 1, which does not
  // matter as they are only passed over.
  const std::string body = block.substr(block.find("\r\n") + 2);
  int last = 1;
  std::uintmax_t cut = fs::file_size(OutPath());
  {
    std::ofstream out(OutPath(), std::ios::binary | std::ios::app);
    // When the loop ends, last is the number of the block still to be written and cut is the size
    // of the file without it. Both are used again below.
    for (; cut < (64u << 20); ++last) {
      const std::string heading = "Iteration: " + std::to_string(last) + "\r\n";
      out << heading << body;
      cut += heading.size() + body.size();
    }
  }
  FillColumn(model(), N, 1, last);
  WriteOutput(model(), dir, OutputStart::Append);
  ASSERT_FALSE(model().flags.ErrorFlag);
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer's allocator keeps freed blocks in quarantine and touches
  // shadow memory: the peak would measure it, not the reader.
  const bool measured = false;
#else
  const bool measured = ResetPeakMemory();
#endif
  // In bytes, like the limit of 16 * 2^20. Where nothing can be measured the rise counts as 0, so
  // the memory checks pass and the checks of the contents still run.
  const auto rise = [&](long before) { return measured ? *PeakMemory() - before : 0l; };

  FillColumn(model(), N, 1, 99);
  // The baseline is taken after the fill and right before the call, so the column's own arrays do
  // not count as memory used by the reader.
  long before = measured && ResetPeakMemory() ? *PeakMemory() : 0;
  std::int32_t mode = 0, requested = last;
  ReadOutputIteration(model(), dir, Slabs(1), mode, T, P, requested);
  EXPECT_LT(rise(before), 16l << 20);
  ASSERT_FALSE(model().flags.ErrorFlag);
  ExpectBlock(model(), N, 1, last);

  before = measured && ResetPeakMemory() ? *PeakMemory() : 0;
  CutBackOutputFile(dir, last - 1);
  EXPECT_LT(rise(before), 16l << 20);
  // The exact size shows that the cut falls at the heading of the last block, with no byte of the
  // earlier ones lost.
  EXPECT_EQ(fs::file_size(OutPath()), cut);
  // Comes last, so that the reload and the cut are tested in any case and only the missing
  // measurement is reported.
  if (!measured) GTEST_SKIP() << "the peak memory was not measured here";
}

}  // namespace
}  // namespace zelvane
