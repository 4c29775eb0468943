#include "files/setup_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "database/database.h"
#include "driver/run_loop.h"
#include "files/text_file.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "support/file_text.h"
#include "support/test_model.h"

namespace zelvane {
namespace {
namespace fs = std::filesystem;

// Line numbers (1-based) of the four-node golden file.
constexpr int kLineRunConstraint = 2;
constexpr int kLineCooling = 3;
constexpr int kLineGrid = 5;
constexpr int kLineSimpleModel = 7;
constexpr int kLineInfiltrantOxides = 9;
constexpr int kLineNode1 = 14;
constexpr int kLineExcludedBase = 23;   // + phase
constexpr int kLinePartitionBase = 64;  // + phase
constexpr int kLineCompaction = 105;
constexpr int kLineMiscBoxBase = 109;  // + box 1..17
constexpr int kLineTraceSelect = 139;
constexpr int kLineOxideSelect = 140;
constexpr int kLineMassDBase = 157;  // + oxide
constexpr int kLineInflationTraces = 194;
constexpr int kGoldenLines = 195;

using testing::CrLfLines;
using testing::CrLfText;
using testing::ReadFile;

const std::string& GoldenText() {
  static const std::string text = ReadFile(fs::path(ZELVANE_TEST_DATA) / "setup_four_nodes.zvd");
  return text;
}

// A model with the database loaded, in a folder of its own.
class SetupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Load(m());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("zv_setup_") + std::to_string(::getpid()) + "_" +
                                        info->test_suite_name() + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Load(Model& model) {
    LoadDatabase(model.db, model.settings.thermo, model.program, [] { return 2.2e-16; });
  }

  Model& m() { return t_.model; }
  testing::ScriptedHost& host() { return t_.host; }
  fs::path File() const { return dir_ / kSetupFileName; }
  void Put(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
  // The golden file with some of its lines replaced.
  void PutGolden(std::initializer_list<std::pair<int, std::string>> edits = {}) const {
    auto lines = CrLfLines(GoldenText());
    for (const auto& [line, text] : edits) lines.at(static_cast<std::size_t>(line - 1)) = text;
    Put(CrLfText(lines));
  }
  SetupReadResult Read(Model& model) { return ReadSetupFile(model, dir_, topT, bottomT, nodes); }
  SetupReadResult Read() { return Read(m()); }

  double topT = 1500.0, bottomT = 0.0;
  int nodes = -1;
  testing::TestModel t_;
  fs::path dir_;
};

// The small model the golden file was composed for by hand.
void BuildGoldenModel(Model& m) {
  m.col.NumNodes = 4;
  DimensionArrays(m);
  const double temps[] = {1473.15, 1373.15, 1273.15, 1173.157};
  for (int n = 1; n <= 4; ++n) {
    m.col.InitialTemperature(n) = temps[n - 1];
    m.col.InputBulkOxide(n, kSiO2) = 50.0;
    m.col.InputBulkOxide(n, kMgO) = 50.0;
  }
  m.col.TraceBulkInit(1, 1) = 2.5;
  m.col.ColumnLengthV = 100.0;
  auto& inf = m.settings.infiltration;
  inf.FluxRate = 5.787e-6;
  inf.TInfiltrant = 1473.15;
  inf.InfilEntropy = 2.5;
  inf.InfiltrantOxide(kSiO2) = 50.0;
  inf.InfiltrantOxide(kMgO) = 50.0;
  inf.InfiltrantTrace(1) = 0.00007;
  inf.InfiltrantTrace(2) = 0.003;
  m.settings.boundary.TopCoolRate = -0.01 / 86400;
  m.settings.boundary.PressureTop = 1000.0;
  m.settings.thermo.Excluded(8) = m.settings.thermo.Excluded(9) = true;
  m.db.trace.PartitionD(12, 1) = 0.00007;
  m.db.trace.PartitionD(1, 2) = 1.5;
  for (int i = 2; i <= kNumOxides; ++i) m.settings.diffusion.MassD(i, i) = 1e-7;
  m.settings.inflation.InflTime = 31536000.0;
  m.settings.inflation.TInflate = 1473.15;
}

// A model with every section away from its defaults, in the state a read
// leaves (normalised compositions, canonical compaction texts, consistent
// option pairs), so that it survives a write and a read unchanged.
void BuildBusyModel(Model& m) {
  FieldStore& f = m.fields;
  f.MiscForm.tbInput(14) = FieldText("2");
  f.MiscForm.tbInput(15) = FieldText("900.00");
  f.MiscForm.tbInput(16) = FieldText("1000.00");
  f.MiscForm.tbInput(6) = FieldText("-0.02");
  f.MiscForm.tbInput(7) = FieldText("0.5");
  f.MiscForm.tbInput(9) = FieldText("0.25");
  f.MiscForm.tbInput(11) = FieldText("5");
  f.MiscForm.tbInput(12) = FieldText("-1");
  f.MiscForm.tbInput(17) = FieldText("3");
  m.col.NumNodes = 3;
  DimensionArrays(m);
  const double temps[] = {1500.0, 1400.25, 1300.5};
  const double oxides[kNumOxides] = {48.5, 1.25, 15.0, 2.0, 0.25, 8.0, 0.5, 10.0,
                                     9.0,  3.0,  1.0,  0.5, 1.0,  0.0, 0.0};
  for (int n = 1; n <= 3; ++n) {
    m.col.InitialTemperature(n) = temps[n - 1];
    for (int i = 1; i <= kNumOxides; ++i) m.col.InputBulkOxide(n, i) = oxides[i - 1];
    for (int e = 1; e <= kNumTrace; ++e) m.col.TraceBulkInit(n, e) = 0.001 * e + n;
  }
  m.col.ColumnLengthV = 250.0;
  auto& inf = m.settings.infiltration;
  inf.FluxRate = 1.5e-5;
  inf.TInfiltrant = 1550.0;
  inf.InfilEntropy = 3.25;
  inf.RhoInfiltrant = 27.5;
  for (int i = 1; i <= kNumOxides; ++i) inf.InfiltrantOxide(i) = oxides[i - 1];
  for (int e = 1; e <= kNumTrace; ++e) inf.InfiltrantTrace(e) = 0.0001 * e;
  m.settings.boundary.TopCoolRate = -0.02 / 86400;
  m.settings.boundary.BottomCoolRate = 0.5 / 86400;
  m.settings.boundary.PressureTop = 2500.0;
  auto& th = m.settings.thermo;
  th.SilicaLiqSlope = 12.5;
  th.SimpleModel(2) = th.SimpleModel(3) = false;
  th.SimpleModel(5) = false;
  th.SimpleModel(29) = false;
  th.PyxModel = 2;
  for (int p : {1, 7, 8, 9}) th.Excluded(p) = true;
  for (int p = 1; p <= kNumPhases; ++p)
    for (int e = 1; e <= kNumTrace; ++e) m.db.trace.PartitionD(e, p) = 0.003 + 0.00007 * e + p;
  m.db.trace.PartitionD(3, 5) = 0.003;
  m.db.trace.PartitionD(4, 5) = 0.00007;
  m.db.trace.PartitionD(5, 5) = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    for (int j = 1; j <= kNumOxides; ++j) m.settings.diffusion.MassD(i, j) = 1e-9 * (i + j);
    m.settings.diffusion.SoretCoef(i) = -2.5e-4 * i;
  }
  m.settings.diffusion.MassD(13, 13) = 0.0;
  auto& tr = m.settings.trace;
  for (int k : {1, 2, 3, 5, 8, 9, 14}) tr.UseBigD(k) = true;
  for (int k = 1; k <= 3; ++k) tr.BigDTiO2(k) = 0.25 * k;
  auto& infl = m.settings.inflation;
  infl.HInflate = 2.75;
  infl.RhoInflate = 26.5;
  infl.InflMaxHeight = 500.0;
  infl.InflTime = 6.3e7;
  infl.TInflate = 1450.5;
  for (int i = 1; i <= kNumOxides; ++i) infl.InflationOxide(i) = oxides[i - 1];
  for (int e = 1; e <= kNumTrace; ++e) infl.InflationTrace(e) = 0.002 * e;

  f.MainForm.optionInfiltrate = false;
  f.MainForm.optionCompact = true;
  f.InfiltrantForm.optionUseFirstLiq = false;
  f.InfiltrantForm.optionUseListed = true;
  f.MiscForm.optionDisplace = false;
  f.MiscForm.optionMix = true;
  f.MiscForm.optionLocal = false;
  f.MiscForm.optionBottomAccum = true;
  f.MiscForm.tbInput(0) = FieldText("0.45");
  f.MiscForm.tbInput(13) = FieldText("0.75");
  const char* compaction[] = {"0.80", "0.0200", "0.50", "1.00E+15", "20.00", "2.00E-03", "0.40"};
  for (int i = 0; i <= 6; ++i) f.CompactForm.txtbxInput(i) = FieldText(compaction[i]);
  f.CompactForm.chkConstantRho = kChecked;
  f.CompactForm.chkConstantVis = kChecked;
  f.MainForm.GraphSelect(1) = FieldText("Trace - Liquid");
  f.MainForm.GraphSelect(4) = FieldText("Temperature - Farfield");
  f.MainForm.comboTraceSelect = FieldText("Ce");
  f.MainForm.comboOxideSelect = FieldText("S     ");
  f.MainForm.chkSkipGas = kChecked;
  f.MainForm.chkSkipInterpolate = kUnchecked;
  f.MainForm.chkPauseOnError = kChecked;
  f.SetupDiffusionForm.chkUseSoret = kChecked;
  f.SetupDiffusionForm.txtbxOxide(31) = FieldText("2.00E-07");
  f.SetupDiffusionForm.txtbxOxide(32) = FieldText("1.00E-05");
  f.InflationForm.chkInflate = kChecked;
  f.InflationForm.tbInput(3) = FieldText("2");
  f.InflationForm.optFillTop = true;
}

TEST_F(SetupFileTest, WritesTheGoldenFileExactly) {
  BuildGoldenModel(m());
  WriteSetupFile(m(), dir_);
  const std::string written = ReadFile(File());
  EXPECT_EQ(written, GoldenText());
  const auto lines = CrLfLines(written);
  ASSERT_EQ(static_cast<int>(lines.size()), kGoldenLines);
  // The two lines worked out by hand for this column.
  EXPECT_EQ(lines[kLineGrid - 1], " 4 ,          .000005787,   100.00,       0.10000");
  EXPECT_EQ(lines[kLineExcludedBase + 1 - 1], "Olivine        ,            False");
  EXPECT_FALSE(fs::exists(dir_ / "ZVsetup.zvd.tmp~"));
}

TEST_F(SetupFileTest, LineCountFollowsTheNodeCount) {
  BuildGoldenModel(m());
  for (int n : {1, 300}) {
    m().col.NumNodes = n;
    DimensionArrays(m());
    EXPECT_EQ(CrLfLines(SetupFileText(m())).size(), static_cast<std::size_t>(187 + 2 * n));
  }
}

TEST_F(SetupFileTest, WriteReadWriteGivesTheSameFile) {
  BuildBusyModel(m());
  WriteSetupFile(m(), dir_);
  const std::string first = ReadFile(File());

  testing::TestModel other;
  Load(other.model);
  ASSERT_EQ(Read(other.model), SetupReadResult::Complete);
  EXPECT_TRUE(other.host.messages.empty());
  WriteSetupFile(other.model, dir_);
  EXPECT_EQ(ReadFile(File()), first);

  // Small coefficients and concentrations come back whole.
  EXPECT_DOUBLE_EQ(other.model.db.trace.PartitionD(3, 5), 0.003);
  EXPECT_DOUBLE_EQ(other.model.db.trace.PartitionD(4, 5), 0.00007);
  EXPECT_DOUBLE_EQ(other.model.settings.infiltration.InfiltrantTrace(1), 0.0001);
  EXPECT_DOUBLE_EQ(other.model.settings.inflation.InflationTrace(1), 0.002);
  EXPECT_EQ(nodes, 3);
  EXPECT_EQ(other.model.col.Temperature.Lower(), -6);  // two farfield slabs of three nodes
  EXPECT_EQ(other.model.col.Temperature.Upper(), 9);
  EXPECT_TRUE(other.model.flags.PauseOnError);
  EXPECT_EQ(other.model.settings.thermo.PyxModel, 2);
  EXPECT_EQ(other.model.db.phases.NumEndMembers(5), 4);
  EXPECT_EQ(other.model.db.phases.NumEndMembers(29), 6);

  // Reading the same file into the model that wrote it changes nothing either.
  ASSERT_EQ(Read(m()), SetupReadResult::Complete);
  WriteSetupFile(m(), dir_);
  EXPECT_EQ(ReadFile(File()), first);
}

TEST_F(SetupFileTest, ReadsTheGoldenFile) {
  PutGolden();
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  const Model& model = m();
  EXPECT_EQ(model.col.NumNodes, 4);
  EXPECT_EQ(nodes, 4);
  EXPECT_DOUBLE_EQ(topT, 1173.16);
  EXPECT_DOUBLE_EQ(bottomT, 1473.15);
  EXPECT_DOUBLE_EQ(model.col.NodeSpacing, 25.0);
  EXPECT_DOUBLE_EQ(model.col.ColumnLength, 100.0);
  EXPECT_DOUBLE_EQ(model.settings.infiltration.FluxRate, 5.787e-6);
  EXPECT_DOUBLE_EQ(model.settings.infiltration.InfiltrantTrace(1), 0.00007);
  EXPECT_DOUBLE_EQ(model.db.trace.PartitionD(12, 1), 0.00007);
  EXPECT_DOUBLE_EQ(model.col.Temperature(2), 1373.15);
  EXPECT_EQ(model.fields.MiscForm.tbInput(9).Text(), "1.00E-01");
  EXPECT_EQ(model.settings.thermo.PyxModel, 1);
  EXPECT_EQ(model.fields.MainForm.Caption, " Zelvane [ZVsetup.zvd]");
  EXPECT_EQ(model.fields.MainForm.lblMixing, "Displace");
  EXPECT_EQ(model.fields.MainForm.lblSettling, "Local");
  // Gas velocity: parameter 1.00 times the flux, in cm/day.
  EXPECT_EQ(model.fields.MainForm.lblVwater, "0.499997");
  EXPECT_EQ(model.fields.BigDform.txtbxTi(1), "0.00");
  EXPECT_EQ(model.fields.BigDform.txtbxTiBackColor(1), kBigDShaded);
  EXPECT_EQ(host().module, "Reloading initial data...");
  EXPECT_EQ(host().redraws, 1);
  EXPECT_TRUE(host().messages.empty());
  EXPECT_EQ(host().beeps, 0);
}

TEST_F(SetupFileTest, MissingFileLeavesFourDefaultNodes) {
  nodes = 17;
  EXPECT_EQ(Read(), SetupReadResult::Missing);
  ASSERT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(host().messages[0].text,
            "The file 'ZVsetup.zvd' cannot be found....\r\n   Check all input values for correctness!");
  EXPECT_EQ(host().messages[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(m().col.NumNodes, 4);
  for (int n = 1; n <= 4; ++n) EXPECT_DOUBLE_EQ(m().col.Temperature(n), 1500.0);
  EXPECT_EQ(m().col.BulkOxide.Upper(1), 4);
  EXPECT_DOUBLE_EQ(topT, 1273.15);
  EXPECT_DOUBLE_EQ(bottomT, 1000.0);
  EXPECT_EQ(nodes, 17);
  // The default setup is read in the file's place: 1 cm nodes, the built-in
  // partition coefficients, the default options' labels, no caption.
  EXPECT_DOUBLE_EQ(m().col.NodeSpacing, 1.0);
  EXPECT_DOUBLE_EQ(m().db.trace.PartitionD(17, 25), 12.0);  // La in apatite
  EXPECT_EQ(m().fields.MainForm.lblSettling, "Local");
  EXPECT_EQ(m().fields.MainForm.Caption, " Zelvane");
  EXPECT_EQ(host().redraws, 1);
}

// Compositions are normalised; partition coefficients are kept as read,
// those outside the dialog's 0 to 100000 named by the range check.
TEST_F(SetupFileTest, NormalisesCompositionsAndKeepsCoefficientsAsRead) {
  std::string feldspar = "AlkaliFeldspar ,-1,\t250000,\t100000";
  for (int e = 4; e <= kNumTrace; ++e) feldspar += ",\t0";
  PutGolden({{kLineInfiltrantOxides,
              "25.00000, .00000, .00000, .00000, .00000, .00000, .00000, 25.00000, "
              ".00000, .00000, .00000, .00000, .00000, .00000, .00000"},
             {kLineNode1,
              "1473.15, .00000, .00000, .00000, .00000, .00000, .00000, .00000, .00000, .00000, "
              ".00000, .00000, .00000, .00000, .00000, .00000"},
             {kLineNode1 + 2,
              "1373.15, 10.00000, .00000, .00000, .00000, .00000, .00000, .00000, 15.00000, "
              ".00000, .00000, .00000, .00000, .00000, .00000, .00000"},
             {kLinePartitionBase + 3, feldspar}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  const auto& inf = m().settings.infiltration;
  EXPECT_DOUBLE_EQ(inf.InfiltrantOxide(kSiO2), 50.0);  // 50 wt% in all, doubled
  EXPECT_DOUBLE_EQ(inf.InfiltrantOxide(kMgO), 50.0);
  for (int i = 1; i <= kNumOxides; ++i) EXPECT_EQ(m().col.InputBulkOxide(1, i), 0.0);  // sum 0 stays
  EXPECT_DOUBLE_EQ(m().col.InputBulkOxide(2, kSiO2), 40.0);
  EXPECT_DOUBLE_EQ(m().col.InputBulkOxide(2, kMgO), 60.0);
  EXPECT_DOUBLE_EQ(m().col.BulkOxide(2, kSiO2), 10.0);  // as read
  EXPECT_DOUBLE_EQ(m().col.BulkOxide(2, kMgO), 15.0);
  EXPECT_EQ(m().db.trace.PartitionD(1, 3), -1.0);
  EXPECT_EQ(m().db.trace.PartitionD(2, 3), 250000.0);
  EXPECT_EQ(m().db.trace.PartitionD(3, 3), 100000.0);
  std::vector<std::string> named;
  for (const auto& o : SettingsOutOfRange(m())) named.push_back(o.setting + " is " + o.value);
  EXPECT_EQ(named, (std::vector<std::string>{"D(Cl) of AlkaliFeldspar (Partition Coefficients) is -1",
                                             "D(F) of AlkaliFeldspar (Partition Coefficients) is 250000"}));
}

TEST_F(SetupFileTest, CompactionDefaultsExclusionsAndMassBalanceOxide) {
  std::string massD4 = "Fe2O3 , 0.00E+00, 0.00E+00, 0.00E+00, 0.00E+00";
  for (int j = 5; j <= kNumOxides; ++j) massD4 += ", 0.00E+00";
  PutGolden({{kLineCompaction, "0.95,  0,  0.3,  5e14,  11.0,  -5,  0.3,  0,   0 "},
             {kLineExcludedBase + 8, "NephelineSS    ,            False"},
             {kLineExcludedBase + 9, "LeuciteSS      ,            False"},
             {kLineMassDBase + 4, massD4}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  const auto& box = m().fields.CompactForm.txtbxInput;
  EXPECT_EQ(box(0).Text(), "0.95");
  EXPECT_EQ(box(1).Text(), "0.1000");
  EXPECT_EQ(box(3).Text(), "5.00E+14");
  EXPECT_EQ(box(5).Text(), "1.50E-03");
  EXPECT_TRUE(m().settings.thermo.Excluded(8));
  EXPECT_TRUE(m().settings.thermo.Excluded(9));
  EXPECT_EQ(m().fields.ExcludeForm.Check(8), kGreyed);
  EXPECT_EQ(m().fields.ExcludeForm.Check(9), kGreyed);
  // Zeros on the diagonal at oxides 1 (SiO2) and 4: the lowest one.
  EXPECT_EQ(m().settings.diffusion.MBOxide, 1);

  std::string massD1 = "SiO2  , 2.00E-07";
  for (int j = 2; j <= kNumOxides; ++j) massD1 += ", 0.00E+00";
  std::string massD13 = "H2O   , 0.00E+00";
  for (int j = 2; j <= kNumOxides; ++j) massD13 += ", 0.00E+00";
  PutGolden({{kLineCompaction, "0.95,  0.0500,  0.3,  5e14,  11.0,  0.0015,  0.3,  0,   0 "},
             {kLineMassDBase + 1, massD1},
             {kLineMassDBase + 4, massD4},
             {kLineMassDBase + 13, massD13}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(box(1).Text(), "0.0500");
  EXPECT_EQ(m().settings.diffusion.MBOxide, 4);
  EXPECT_DOUBLE_EQ(m().settings.diffusion.MassD(1, 1), 2e-7);

  PutGolden({{kLineMassDBase + 1, massD1}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(m().settings.diffusion.MBOxide, 1);  // no zero on the diagonal
  EXPECT_EQ(m().settings.diffusion.MassD(1, 1), 0.0);
}

// A file's excluded phases are taken as it lists them, whatever the boxes
// held before: the spinel group (7, 13) and the rhombohedral oxides (6, 12,
// 17) each allow one member per click, but a list read whole is not
// re-decided by the order its boxes are set in. Read after the drip case's
// list, the golden file's "all allowed" came back as Rhomb Oxide, Spinel and
// Hem-Ilm excluded, and read once more as Rhomb Oxide, Mt-Usp and Ilmenite.
TEST_F(SetupFileTest, ExcludedPhasesAreTakenAsTheFileListsThem) {
  const auto put = [&](std::initializer_list<int> excluded) {
    auto lines = CrLfLines(GoldenText());
    for (int p : excluded) {
      std::string& line = lines.at(static_cast<std::size_t>(kLineExcludedBase + p - 1));
      line.replace(line.find("False"), 5, "True");
    }
    Put(CrLfText(lines));
  };
  const auto excluded = [&] {
    std::vector<int> list;
    for (int p = 1; p <= kNumPhases; ++p) {
      if (m().settings.thermo.Excluded(p)) list.push_back(p);
      const int box = p == 8 || p == 9 ? kGreyed : m().settings.thermo.Excluded(p) ? kChecked : kUnchecked;
      EXPECT_EQ(m().fields.ExcludeForm.Check(p), box) << p;
    }
    return list;
  };
  put({7, 12, 13, 17});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(excluded(), (std::vector<int>{7, 8, 9, 12, 13, 17, 38}));
  for (int again = 0; again < 2; ++again) {
    put({});
    ASSERT_EQ(Read(), SetupReadResult::Complete);
    EXPECT_EQ(excluded(), (std::vector<int>{8, 9, 38})) << again;
  }
  put({6, 13});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(excluded(), (std::vector<int>{6, 8, 9, 13, 38}));
}

// A file's BigD switches too: calculated Ti (9, 13) and entered TiO2 (10,
// 14) are alternatives a click keeps opposite, but a list read whole is
// taken as it stands. The golden file lists both off with BigD in use;
// read after a file with option 9 on, it came back with 9 on.
TEST_F(SetupFileTest, BigDSwitchesAreTakenAsTheFileListsThem) {
  const std::vector<std::string> golden = CrLfLines(GoldenText());
  const auto flags = std::find_if(golden.begin(), golden.end(),
                                  [](const std::string& l) { return l.starts_with("BigD Flags:"); }) -
                     golden.begin() + 1;
  ASSERT_LT(flags, static_cast<std::ptrdiff_t>(golden.size()));
  const auto put = [&](std::initializer_list<int> on) {
    auto lines = golden;
    std::string line = "False";
    for (int k = 1; k <= 14; ++k)
      line += std::find(on.begin(), on.end(), k) != on.end() ? ", True" : ", False";
    lines.at(static_cast<std::size_t>(flags)) = line;
    Put(CrLfText(lines));
  };
  const auto switches = [&] {
    std::vector<int> on;
    for (int k = 1; k <= 14; ++k) {
      if (m().settings.trace.UseBigD(k)) on.push_back(k);
      EXPECT_EQ(m().fields.BigDform.chkOption(k), m().settings.trace.UseBigD(k) ? kChecked : kUnchecked) << k;
    }
    return on;
  };
  put({3, 9, 14});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(switches(), (std::vector<int>{3, 9, 14}));
  EXPECT_FALSE(m().settings.trace.UseBigD(0));
  put({});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(switches(), std::vector<int>{});
  put({10, 13});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(switches(), (std::vector<int>{10, 13}));
  EXPECT_EQ(m().fields.BigDform.txtbxTiBackColor(1), kWhite);
  EXPECT_EQ(m().fields.BigDform.txtbxTiBackColor(3), kBigDShaded);
}

TEST_F(SetupFileTest, CoolingRatesComeFromTheMiscellaneousBoxes) {
  PutGolden({{kLineCooling, "-.5000000,.2000000,1473.15,1000.00,2.50,.000000"},
             {kLineMiscBoxBase + 6, "-1.23E-02"},
             {kLineMiscBoxBase + 7, "4.56E-01"}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_DOUBLE_EQ(ValueOf(m().settings.boundary.TopCoolRate), -0.0123 / 86400);
  EXPECT_DOUBLE_EQ(ValueOf(m().settings.boundary.BottomCoolRate), 0.456 / 86400);
}

TEST_F(SetupFileTest, PickListsMatchThePaddedNames) {
  struct Case {
    const char* trace;
    const char* traceSelected;
    const char* oxide;
    const char* oxideSelected;
  } cases[] = {
      {"Ce", "Ce", "S     ", "S     "},
      {"V ", "V ", "SiO2  ", "SiO2  "},
      {"V", "Cl", "S", "MgO   "},  // no padded name occurs: unchanged
      {"Xx", "Cl", "FeO   ", "FeO   "},
  };
  for (const auto& c : cases) {
    testing::TestModel fresh;
    Load(fresh.model);
    PutGolden({{kLineTraceSelect, c.trace}, {kLineOxideSelect, c.oxide}});
    ASSERT_EQ(Read(fresh.model), SetupReadResult::Complete);
    EXPECT_EQ(fresh.model.fields.MainForm.comboTraceSelect.Text(), c.traceSelected) << c.trace;
    EXPECT_EQ(fresh.model.fields.MainForm.comboOxideSelect.Text(), c.oxideSelected) << c.oxide;
  }
}

TEST_F(SetupFileTest, CrystalSettlingAndCompactionSetTheLabels) {
  PutGolden({{kLineRunConstraint, "False, True"},
             {kLineMiscBoxBase, "False, 0.90, False, True, 0.60"},
             {kLineMiscBoxBase - 1, "False, True"}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  const auto& main = m().fields.MainForm;
  EXPECT_EQ(main.lblSettling, "Xtl set'lg");
  EXPECT_EQ(main.lblMixing, "Mixed");
  EXPECT_EQ(main.lblFluxRateForeColor, (Rgb{125, 125, 125}));
  EXPECT_EQ(main.lblVwaterToolTip, "V(water) = characteristic velocity * Vwater parameter");
  // 1.00 x the compaction velocity 3.61E-06 cm/s of the dialog's scales, per day.
  EXPECT_EQ(main.lblVwater, "0.311904");
  EXPECT_EQ(m().fields.MiscForm.tbInputBackColor(0), kWhite);
}

TEST_F(SetupFileTest, PyroxeneModelFollowsTheSavedSwitches) {
  std::string allTrue = "True";
  for (int p = 2; p <= kNumPhases; ++p) allTrue += ", True";
  std::string fullPyx = "False, True, True, False, False";
  for (int p = 6; p <= kNumPhases; ++p) fullPyx += ", True";

  m().settings.thermo.PyxModel = 3;  // chosen earlier in this session
  PutGolden({{kLineSimpleModel, fullPyx}});
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(m().settings.thermo.PyxModel, 3);
  EXPECT_EQ(m().db.phases.NumEndMembers(5), 8);

  testing::TestModel fresh;  // a restart: PyxModel 0
  Load(fresh.model);
  ASSERT_EQ(Read(fresh.model), SetupReadResult::Complete);
  EXPECT_EQ(fresh.model.settings.thermo.PyxModel, 2);
  EXPECT_EQ(fresh.model.db.phases.NumEndMembers(4), 4);
  EXPECT_EQ(fresh.model.db.phases.NumEndMembers(5), 4);
  EXPECT_TRUE(fresh.model.fields.OptionsForm.optPyx(2));

  PutGolden({{kLineSimpleModel, allTrue}});  // SimpleModel(4) set by hand
  ASSERT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(m().settings.thermo.PyxModel, 1);
  EXPECT_FALSE(m().settings.thermo.SimpleModel(4));
  EXPECT_EQ(m().db.phases.NumEndMembers(4), 3);
  EXPECT_EQ(m().db.phases.NumEndMembers(5), 2);
}

TEST_F(SetupFileTest, OneNodeIsKept) {
  BuildGoldenModel(m());
  m().col.NumNodes = 1;
  WriteSetupFile(m(), dir_);
  testing::TestModel fresh;
  Load(fresh.model);
  ASSERT_EQ(Read(fresh.model), SetupReadResult::Complete);
  EXPECT_EQ(fresh.model.col.NumNodes, 1);
  EXPECT_EQ(nodes, 1);
  EXPECT_DOUBLE_EQ(topT, 1473.15);
  EXPECT_DOUBLE_EQ(fresh.model.col.NodeSpacing, 100.0);
}

// A node temperature the run cannot take (-1523 C, written by hand) is read
// as it stands, also at an end node without a farfield, so that the run
// refuses it with its message instead of starting from the farfield's.
TEST_F(SetupFileTest, AWrongNodeTemperatureIsReadAsItStands) {
  BuildGoldenModel(m());
  m().fields.MiscForm.tbInput(14).Set("0");
  DimensionArrays(m());
  m().col.InitialTemperature(1) = -1523.0 + kKelvin;
  WriteSetupFile(m(), dir_);
  testing::TestModel fresh;
  Load(fresh.model);
  ASSERT_EQ(Read(fresh.model), SetupReadResult::Complete);
  EXPECT_EQ(fresh.model.col.Temperature.Lower(), 1);
  EXPECT_DOUBLE_EQ(fresh.model.col.InitialTemperature(1), -1523.0 + kKelvin);
  const FindInitialResult r = CmdFindInitial(fresh.model);
  EXPECT_EQ(r.Outcome, RunOutcome::InputRefused);
  ASSERT_FALSE(fresh.host.messages.empty());
  EXPECT_EQ(fresh.host.messages.back().text.rfind("Temperature of node 1 (-1523.00 C) lies outside", 0), 0u)
      << fresh.host.messages.back().text;
}

// After any failure: the reader's message, and a model whose arrays fit its
// node count.
// The failure's message names the field the read stopped at (`where`: its
// line, its place on the line and its setting), when given.
void ExpectFailureMessageAndUsableState(const testing::TestModel& t, const std::string& errorText,
                                        const std::string& where = "") {
  ASSERT_FALSE(t.host.messages.empty());
  const auto& msg = t.host.messages.back();
  EXPECT_EQ(msg.icon, MessageIcon::Exclamation);
  if (!errorText.empty()) {
    EXPECT_EQ(msg.text, errorText + " error opening or reading ZVsetup.zvd\r\n   Stopped at " + where +
                            "; nothing after it was read.\r\n   Check all input values for correctness");
  }
  EXPECT_TRUE(t.model.run.SetupReadInPart);
  EXPECT_GE(t.host.beeps, 1);
  const ColumnState& c = t.model.col;
  ASSERT_TRUE(ValidNodeCount(c.NumNodes));
  EXPECT_EQ(c.BulkOxide.Upper(1), c.NumNodes);
  EXPECT_EQ(c.FLiq.Upper(), c.NumNodes);
  EXPECT_LE(c.Temperature.Lower(), 1);
  EXPECT_GE(c.Temperature.Upper(), c.NumNodes);
}

TEST_F(SetupFileTest, NodeCountOutsideTheColumnIsRefused) {
  for (const char* count : {" 301 ", " 0 ", "-3", " 70000 "}) {
    testing::TestModel fresh;
    Load(fresh.model);
    nodes = -1;
    PutGolden({{kLineGrid, std::string(count) + ",          .000005787,   100.00,       0.10000"}});
    EXPECT_EQ(Read(fresh.model), SetupReadResult::Failed) << count;
    ExpectFailureMessageAndUsableState(fresh, "");
    EXPECT_EQ(fresh.model.col.NumNodes, 4) << count;
    EXPECT_EQ(nodes, -1);
    EXPECT_DOUBLE_EQ(topT, 1273.15);
    EXPECT_EQ(fresh.host.redraws, 0);
  }
  testing::TestModel fresh;
  Load(fresh.model);
  PutGolden({{kLineGrid, " 301 ,          .000005787,   100.00,       0.10000"}});
  Read(fresh.model);
  EXPECT_EQ(fresh.host.messages.back().text,
            "Node count 301 outside 1 to 300 error opening or reading ZVsetup.zvd\r\n"
            "   Stopped at line 5, field 1: Number of nodes (Setup Bulk); nothing after it was read.\r\n"
            "   Check all input values for correctness");
}

// A folder where the setup file belongs is no file: told as not found, not
// as a file that ended before its first line.
TEST_F(SetupFileTest, AFolderInPlaceOfTheFileIsToldAsNoFile) {
  fs::create_directory(dir_ / kSetupFileName);
  EXPECT_EQ(Read(), SetupReadResult::Failed);
  EXPECT_EQ(
      host().messages.back().text,
      "File not found error opening or reading ZVsetup.zvd\r\n   Check all input values for correctness");
  EXPECT_EQ(m().col.NumNodes, 4);
}

TEST_F(SetupFileTest, FileCutBeforeItsLastLine) {
  auto lines = CrLfLines(GoldenText());
  lines.pop_back();
  Put(CrLfText(lines));
  m().fields.MainForm.Caption = "before";
  EXPECT_EQ(Read(), SetupReadResult::Failed);
  ExpectFailureMessageAndUsableState(t_, "Input past end of file",
                                     "line 195, field 1: Silica slope of the liquid (J/mol K)");
  EXPECT_EQ(m().fields.MainForm.Caption, "before");  // the end steps do not run
  EXPECT_EQ(host().redraws, 0);
  EXPECT_EQ(m().settings.inflation.TInflate, 1473.15);  // everything before is loaded
  EXPECT_EQ(nodes, 4);
  EXPECT_DOUBLE_EQ(topT, 1173.16);
}

// A file read in part leaves the model as a program started on the text
// Save then writes has it: every section, those the read never reached
// included (among them the Mass D coefficients with the oxide closed by mass
// balance, and the cooling rates, which line 3 stores per day), and that
// text writes back unchanged. Cut after every line of the golden file, and
// after each field of line 3.
TEST_F(SetupFileTest, AFileReadInPartHoldsWhatSaveWrites) {
  const std::vector<std::string> lines = CrLfLines(GoldenText());
  std::vector<std::string> cuts;
  for (std::size_t k = 0; k < lines.size(); ++k) cuts.push_back(CrLfText({lines.begin(), lines.begin() + k}));
  const std::string& cooling = lines[kLineCooling - 1];
  for (std::size_t at = cooling.find(','); at != std::string::npos; at = cooling.find(',', at + 1))
    cuts.push_back(CrLfText({lines.begin(), lines.begin() + kLineCooling - 1}) + cooling.substr(0, at + 1));
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    SCOPED_TRACE("cut " + std::to_string(i));
    testing::TestModel partial;
    Load(partial.model);
    Put(cuts[i]);
    topT = 1500.0;
    ASSERT_EQ(Read(partial.model), SetupReadResult::Failed);
    const Model& a = partial.model;
    const std::string saved = SetupFileText(a);

    testing::TestModel restarted;
    Load(restarted.model);
    Put(saved);
    ASSERT_EQ(Read(restarted.model), SetupReadResult::Complete);
    Model& b = restarted.model;
    EXPECT_TRUE(a.settings == b.settings);
    EXPECT_EQ(a.settings.diffusion.MBOxide, b.settings.diffusion.MBOxide);
    EXPECT_EQ(ValueOf(a.settings.boundary.TopCoolRate), ValueOf(b.settings.boundary.TopCoolRate));
    EXPECT_TRUE(a.db == b.db);
    EXPECT_TRUE(a.col == b.col);
    // The caption and the gas-velocity label are the complete read's own.
    b.fields.MainForm.Caption = a.fields.MainForm.Caption;
    b.fields.MainForm.lblVwater = a.fields.MainForm.lblVwater;
    EXPECT_TRUE(a.fields == b.fields);
    EXPECT_EQ(SetupFileText(b), saved);
  }
}

// The same by hand: the golden file cut inside line 3 after its two cooling
// rates, and before its Mass D coefficients. The rates in force are those
// of miscellaneous boxes 6 and 7 as they stand (-0.01 C/day by design, shown
// "-1.00E-02" as the file gives it), not the per-day numbers of line 3 taken
// as K/s (-0.01 and 0 there); with no Mass D coefficient read, every
// diagonal element is 0 and the first oxide, SiO2, is closed by mass balance.
TEST_F(SetupFileTest, AReadInPartTakesTheRatesOfTheBoxesAndAMassBalanceOxide) {
  const std::vector<std::string> lines = CrLfLines(GoldenText());
  Put(CrLfText({lines.begin(), lines.begin() + kLineCooling - 1}) + "-.0100000,.0000000,");
  ASSERT_EQ(Read(), SetupReadResult::Failed);
  EXPECT_EQ(m().fields.MiscForm.tbInput(6).Text(), "-1.00E-02");
  EXPECT_DOUBLE_EQ(ValueOf(m().settings.boundary.TopCoolRate), -0.01 / 86400);
  EXPECT_DOUBLE_EQ(ValueOf(m().settings.boundary.BottomCoolRate), -0.01 / 86400);
  EXPECT_EQ(m().settings.diffusion.MBOxide, 1);

  testing::TestModel fresh;
  Load(fresh.model);
  Put(CrLfText({lines.begin(), lines.begin() + kLineMassDBase - 2}));
  ASSERT_EQ(Read(fresh.model), SetupReadResult::Failed);
  EXPECT_EQ(fresh.model.settings.diffusion.MBOxide, 1);
  EXPECT_DOUBLE_EQ(ValueOf(fresh.model.settings.boundary.TopCoolRate), -0.01 / 86400);
}

TEST_F(SetupFileTest, DamagedFieldsGiveTheFailureMessage) {
  struct Case {
    int line;
    const char* text;
    const char* error;
    const char* where;
  } cases[] = {
      {kLineNode1, "1473.15, 5O.0, .00000", "Type mismatch", "line 14, field 2: SiO2 of node 1 (Setup Bulk)"},
      {kLineGrid, " 4 ,          .000005787,   1e999,       0.10000", "Type mismatch",
       "line 5, field 3: Column length (cm) (Setup Bulk)"},
      {kLineCompaction, "0.95,  0.05,  0.3,  5e14,  11.0,  0.0015,  0.3,  7,   0 ", "Invalid property value",
       "line 105, field 8: Constant density (Setup Compaction)"},
      {kLineMiscBoxBase + 11, "ten", "Type mismatch",
       "line 120, field 1: Record save interval (Setup Miscellaneous)"},
      {kLineTraceSelect - 4, "\"Mass, Phases\"", "Invalid property value",
       "line 135, field 1: Graph 1 (main window)"},
      {kLineSimpleModel, "maybe", "Type mismatch",
       "line 7, field 1: Activity model flag of Olivine (Options)"},
      // The silica slope is read as the third trace element, then the file ends.
      {kLineInflationTraces, "0,\t0", "Input past end of file",
       "line 196, field 1: Ti of the inflation magma (Setup Inflation)"},
  };
  for (const auto& c : cases) {
    testing::TestModel fresh;
    Load(fresh.model);
    PutGolden({{c.line, c.text}});
    EXPECT_EQ(Read(fresh.model), SetupReadResult::Failed) << c.text;
    ExpectFailureMessageAndUsableState(fresh, c.error, c.where);
  }
}

TEST_F(SetupFileTest, TruncationsAndCorruptionsNeverCrash) {
  const std::string& golden = GoldenText();
  std::vector<std::string> damaged;
  for (std::size_t cut = 0; cut < golden.size(); cut += 97) damaged.push_back(golden.substr(0, cut));
  for (std::size_t at = 13; at < golden.size(); at += 211) {
    std::string s = golden;
    s[at] = 'x';
    damaged.push_back(s);
    s = golden;
    s.erase(at, 9);
    damaged.push_back(s);
    s = golden;
    s.insert(at, ",,\r\n");
    damaged.push_back(s);
  }
  for (const auto& text : damaged) {
    testing::TestModel fresh;
    Load(fresh.model);
    Put(text);
    const auto result = Read(fresh.model);
    if (result == SetupReadResult::Failed) ExpectFailureMessageAndUsableState(fresh, "");
    const ColumnState& c = fresh.model.col;
    ASSERT_TRUE(ValidNodeCount(c.NumNodes));
    EXPECT_EQ(c.BulkOxide.Upper(1), c.NumNodes);
    // The model can be written again.
    EXPECT_NO_THROW(SetupFileText(fresh.model));
  }
}

// A flux rate of 100000 cm/s and a gas-velocity multiplier of 1E300: the gas
// velocity in cm/day overflows. The read fails with the reader's message,
// before any of its end steps, and a good file reads afterwards.
TEST_F(SetupFileTest, OverflowingGasVelocityFailsTheRead) {
  PutGolden({{kLineGrid, " 4 ,          100000.000000000,   100.00,       0.10000"},
             {kLineMiscBoxBase + 12, "1E300"}});
  m().fields.MainForm.lblVwater = "before";
  m().fields.MainForm.Caption = "before";
  EXPECT_EQ(Read(), SetupReadResult::Failed);
  ExpectFailureMessageAndUsableState(t_, "");
  EXPECT_EQ(host().messages.back().text,
            "Overflow error opening or reading ZVsetup.zvd\r\n   Stopped at the gas-velocity label (Vapor "
            "velocity parameter (Setup Miscellaneous)).\r\n   Check all input values for correctness");
  EXPECT_EQ(host().messages.size(), 1u);
  EXPECT_EQ(m().fields.MainForm.lblVwater, "before");
  EXPECT_EQ(m().fields.MainForm.Caption, "before");
  EXPECT_EQ(host().redraws, 0);
  EXPECT_NO_THROW(SetupFileText(m()));

  PutGolden();
  EXPECT_EQ(Read(), SetupReadResult::Complete);
  EXPECT_EQ(m().fields.MainForm.lblVwater, "0.499997");
  EXPECT_EQ(host().messages.size(), 1u);
}

// Every number of the file at the largest value the reader accepts there
// (the largest double, or what keeps a sum or a product of the read within
// range), some at the most negative and the smallest: the file the program
// writes reads back, and from the second write on the file stays the same.
TEST_F(SetupFileTest, LargestValuesReadBack) {
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  const std::string maxText = "1.7976931348623157E308";
  BuildBusyModel(m());
  Model& x = m();
  FieldStore& f = x.fields;
  x.col.NumNodes = kMaxNodes;
  DimensionArrays(x);
  for (int n = 1; n <= kMaxNodes; ++n) {
    x.col.InitialTemperature(n) = n % 2 ? kMax : -kMax;
    for (int i = 1; i <= kNumOxides; ++i) x.col.InputBulkOxide(n, i) = kMax / 16;  // the sum stays finite
    for (int e = 1; e <= kNumTrace; ++e) x.col.TraceBulkInit(n, e) = e % 2 ? kMax : kTiny;
  }
  x.col.ColumnLengthV = kMax;
  auto& inf = x.settings.infiltration;
  inf.FluxRate = kMax;
  inf.TInfiltrant = inf.InfilEntropy = inf.RhoInfiltrant = kMax;
  for (int i = 1; i <= kNumOxides; ++i) inf.InfiltrantOxide(i) = kMax / 16;
  for (int e = 1; e <= kNumTrace; ++e) inf.InfiltrantTrace(e) = kMax;
  x.settings.boundary.TopCoolRate = kMax;  // beyond the largest double in °C per day
  x.settings.boundary.BottomCoolRate = -kMax;
  x.settings.boundary.PressureTop = kMax;
  x.settings.thermo.SilicaLiqSlope = -kMax;
  for (int p = 1; p <= kNumPhases; ++p)
    for (int e = 1; e <= kNumTrace; ++e) x.db.trace.PartitionD(e, p) = 100000.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    for (int j = 1; j <= kNumOxides; ++j) x.settings.diffusion.MassD(i, j) = kMax;
    x.settings.diffusion.SoretCoef(i) = i % 2 ? 1.797e308 : -kMax;
  }
  for (int k = 1; k <= 3; ++k) x.settings.trace.BigDTiO2(k) = kMax;
  auto& infl = x.settings.inflation;
  infl.HInflate = infl.RhoInflate = infl.InflMaxHeight = infl.InflTime = infl.TInflate = kMax;
  for (int i = 1; i <= kNumOxides; ++i) infl.InflationOxide(i) = kMax;
  for (int e = 1; e <= kNumTrace; ++e) infl.InflationTrace(e) = kMax;
  for (int i = 0; i <= 6; ++i) f.CompactForm.txtbxInput(i) = FieldText(maxText);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17})
    f.MiscForm.tbInput(i) = FieldText(maxText);
  f.MiscForm.tbInput(12) = FieldText("1E-300");  // times the largest flux rate
  f.MainForm.optionInfiltrate = true;
  f.MainForm.optionCompact = false;
  f.SetupDiffusionForm.txtbxOxide(31) = FieldText(maxText);
  f.SetupDiffusionForm.txtbxOxide(32) = FieldText("-" + maxText);
  f.InflationForm.tbInput(3) = FieldText("300");

  WriteSetupFile(x, dir_);
  std::string previous = ReadFile(File());
  for (int round = 1; round <= 2; ++round) {
    testing::TestModel other;
    Load(other.model);
    ASSERT_EQ(Read(other.model), SetupReadResult::Complete)
        << round << ": " << (other.host.messages.empty() ? "" : other.host.messages.back().text);
    const Model& y = other.model;
    EXPECT_EQ(y.col.NumNodes, kMaxNodes);
    EXPECT_EQ(y.col.InitialTemperature(1), kMax);
    EXPECT_EQ(y.col.InitialTemperature(2), -kMax);
    EXPECT_NEAR(y.col.TraceBulkInit(1, 1) / kMax, 1.0, 1e-14);
    EXPECT_EQ(y.col.TraceBulkInit(1, 2), kTiny);
    EXPECT_EQ(y.settings.infiltration.FluxRate, kMax);
    EXPECT_EQ(y.settings.diffusion.SoretCoef(1), 1.79e308);
    EXPECT_EQ(y.settings.diffusion.SoretCoef(2), -1.79e308);
    EXPECT_EQ(y.settings.diffusion.MassD(2, 2), 1.79e308);
    EXPECT_EQ(y.settings.boundary.TopCoolRate, 1.79e308 / 86400);  // from miscellaneous box 6
    EXPECT_EQ(y.settings.thermo.SilicaLiqSlope, -kMax);
    EXPECT_EQ(y.fields.CompactForm.txtbxInput(3).Text(), "1.79E+308");
    EXPECT_EQ(y.fields.MiscForm.tbInput(1).Text(), "1.79E+308");
    WriteSetupFile(other.model, dir_);
    const std::string text = ReadFile(File());
    if (round == 2) {
      EXPECT_EQ(text, previous);
    }
    previous = text;
  }
}

TEST_F(SetupFileTest, FailedWriteLeavesTheOldFileWhole) {
  PutGolden();
  BuildBusyModel(m());
  m().fields.MiscForm.tbInput(9).Set("fast");
  EXPECT_THROW(WriteSetupFile(m(), dir_), ModelError);
  EXPECT_EQ(ReadFile(File()), GoldenText());

  m().fields.MiscForm.tbInput(9).Set("0.1");
  fs::create_directory(dir_ / "ZVsetup.zvd.tmp~");  // the temporary file cannot be made
  EXPECT_THROW(WriteSetupFile(m(), dir_), std::exception);
  EXPECT_EQ(ReadFile(File()), GoldenText());

  EXPECT_THROW(WriteSetupFile(m(), dir_ / "no such folder"), std::exception);
}

}  // namespace
}  // namespace zelvane
