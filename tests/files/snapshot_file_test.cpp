/*
 * Checks the table that WriteSnapshot puts in a file named after the iteration, by writing a small
 * two-node column and reading the raw bytes back. The fixture sets known values through model()
 * before each test; a test may change some, then writes, splits the bytes at CR LF and cuts a line
 * up with Zones. Zone indexes then serve as column numbers: 0 to 2 for node, temperature and
 * pressure, 3 to 17 for liquid oxides, 18 to 27 for slots, 28 and 29 for solid total and gas, 30
 * to 44 for solid oxides.
 */
#include "files/snapshot_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "files/text_forms.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

using testing::FileTest;
using testing::FillColumn;
using testing::ReadBytes;
using testing::SplitCrLf;

// The items of a line laid out in 14-column zones (each item shorter than a zone).
std::vector<std::string> Zones(const std::string& line) {
  std::vector<std::string> items;
  for (std::size_t at = 0; at < line.size(); at += 14) {
    std::string item = line.substr(at, 14);
    // For an all-blank zone find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
    // empties the item. Leading blanks stay, which is why node 2 is compared as " 2".
    item.erase(item.find_last_not_of(' ') + 1);
    items.push_back(item);
  }
  return items;
}

class Snapshot : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    FillColumn(model(), 2, 0, 0);
    ColumnState& c = model().col;
    // The header follows slot order, not phase number: phases 1, 5, 2 give Olv, Cpx, Plg. Slots
    // left unset here appear as "----".
    c.PhaseOrder(1) = 1;
    c.PhaseOrder(2) = 5;
    c.PhaseOrder(3) = 2;
    c.Temperature(1) = 1473.15;
    c.Pressure(1) = 2500.0;
    // Each entry is the sum up to its slot, so slot 2 holds 15 - 10 = 5 and the flat tail stands
    // for empty slots. The list must have kNumSlots entries, as the loop below reads one per slot.
    const double cumulative[] = {10.0, 15.0, 15.5, 15.5, 15.5, 15.5, 15.5, 15.5, 15.5, 15.5};
    for (int j = 1; j <= kNumSlots; ++j) c.PhaseMass(1, j) = cumulative[j - 1];
    c.MassGas(1) = 1.23456;
    c.LiqOxide(1, 1) = 48.125;
    c.SolidOxide(1, 15) = 0.004;
  }
};

TEST_F(Snapshot, HeaderAndNodeLinesInFourteenColumnZones) {
  WriteSnapshot(model(), dir, 120);
  const std::string bytes = ReadBytes(dir / "120.tab");
  const auto lines = SplitCrLf(bytes);
  ASSERT_EQ(lines.size(), 3u);  // the header and one line per node
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

  // The degree sign is the single Latin-1 byte 176.
  EXPECT_EQ(lines[0].substr(14, 6),
            "T(\xB0"
            "C) ");
  // 45 zones of 14 make 630 bytes, so even the last item is padded. Bytes equal columns in the
  // header only because the degree sign takes a single byte.
  for (const auto& l : lines) EXPECT_EQ(l.size(), 45u * 14u);

  // The literals break after \xB0 because C is a hex digit and would otherwise be read as part of
  // the escape.
  const std::vector<std::string> header = {"Node",
                                           "T(\xB0"
                                           "C)",
                                           "P(bar)",
                                           "Liq-SiO2",
                                           "Liq-TiO2",
                                           "Liq-Al2O3",
                                           "Liq-Fe2O3",
                                           "Liq-Cr2O3",
                                           "Liq-FeO",
                                           "Liq-MnO",
                                           "Liq-MgO",
                                           "Liq-CaO",
                                           "Liq-Na2O",
                                           "Liq-K2O",
                                           "Liq-P2O5",
                                           "Liq-H2O",
                                           "Liq-CO2",
                                           "Liq-S",
                                           "Mass: Olv",
                                           "Mass: Cpx",
                                           "Mass: Plg",
                                           "----",
                                           "----",
                                           "----",
                                           "----",
                                           "----",
                                           "----",
                                           "----",
                                           "TotalSolid",
                                           "Mass Gas",
                                           "Sol-SiO2",
                                           "Sol-TiO2",
                                           "Sol-Al2O3",
                                           "Sol-Fe2O3",
                                           "Sol-Cr2O3",
                                           "Sol-FeO",
                                           "Sol-MnO",
                                           "Sol-MgO",
                                           "Sol-CaO",
                                           "Sol-Na2O",
                                           "Sol-K2O",
                                           "Sol-P2O5",
                                           "Sol-H2O",
                                           "Sol-CO2",
                                           "Sol-S"};
  EXPECT_EQ(Zones(lines[0]), header);
  // Compared on the raw line, since Zones has already cut the padding: 8 characters and 6 blanks.
  EXPECT_EQ(lines[0].substr(3 * 14, 14), "Liq-SiO2      ");  // the name keeps its blanks

  const auto node1 = Zones(lines[1]);
  ASSERT_EQ(node1.size(), 45u);
  EXPECT_EQ(lines[1].substr(0, 3), " 1 ");
  // The model holds kelvin and the file shows Celsius: 1473.15 - 273.15 = 1200.00.
  EXPECT_EQ(node1[1], "1200.00");
  EXPECT_EQ(node1[2], "2500.00");
  // 48.125 is exact in binary, a true tie, so this pins rounding away from zero; rounding half to
  // even would give 48.12.
  EXPECT_EQ(node1[3], "48.13");
  // Slot masses taken apart from the cumulative ones, then the total.
  const std::vector<std::string> slots(node1.begin() + 18, node1.begin() + 29);
  // The eleven items are the ten slots and TotalSolid: 10, 15 - 10, 15.5 - 15, seven zeros, then
  // the last cumulative value.
  EXPECT_EQ(slots, (std::vector<std::string>{"10.00", "5.00", "0.50", "0.00", "0.00", "0.00", "0.00", "0.00",
                                             "0.00", "0.00", "15.50"}));
  EXPECT_EQ(node1[29], "1.2346");
  EXPECT_EQ(node1[44], "0.00");
  EXPECT_EQ(Zones(lines[2])[0], " 2");
}

// The low-Ca pyroxene and silica are named by their stable polymorph, as in
// the graphs and the node viewer.
TEST_F(Snapshot, HeaderNamesTheStablePolymorphs) {
  // Slots 4 and 5 are zones 18 + 3 = 21 and 18 + 4 = 22. Their names must come from the
  // abbreviations set in phaseSet below.
  model().col.PhaseOrder(4) = 4;
  model().col.PhaseOrder(5) = 16;
  auto& set = model().ws.phaseSet;
  set.EnstatiteSpecies = 36;
  set.EnstatiteAbbrev = "oen";
  set.SilicaSpecies = 28;
  set.SilicaAbbrev = "crs";
  WriteSnapshot(model(), dir, 7);
  const auto header = Zones(SplitCrLf(ReadBytes(dir / "7.tab"))[0]);
  EXPECT_EQ(header[21], "Mass: oen");
  EXPECT_EQ(header[22], "Mass: crs");
}

TEST_F(Snapshot, ASecondSnapshotOfTheIterationReplacesTheFirst) {
  EXPECT_EQ(SnapshotFileName(120), "120.tab");
  WriteSnapshot(model(), dir, 7);
  model().col.Pressure(1) = 10.0;
  WriteSnapshot(model(), dir, 7);
  EXPECT_EQ(Zones(SplitCrLf(ReadBytes(dir / "7.tab"))[1])[2], "10.00");
}

TEST_F(Snapshot, FailuresReachTheCallerAndLeaveNoFile) {
  model().col.PhaseOrder(4) = 39;
  EXPECT_THROW(WriteSnapshot(model(), dir, 8), SysError);
  // Clearing the bad phase number leaves the infinity as the only cause of the second throw.
  model().col.PhaseOrder(4) = 0;
  // The bad value sits in node 2, so the header and the line of node 1 give no reason to fail
  // before it is reached.
  model().col.LiqOxide(2, 2) = std::numeric_limits<double>::infinity();
  EXPECT_THROW(WriteSnapshot(model(), dir, 8), SysError);
  // One check covers both failed writes, as they share the iteration number.
  EXPECT_FALSE(std::filesystem::exists(dir / "8.tab"));
}

}  // namespace
}  // namespace zelvane
