// A wet magma under a held top node: the setup file of a user's column, read
// by the program's own reader at start-up. 20 nodes of 10 cm of basalt with
// 3.9 wt% H2O at 1 kbar, nodes 1-6 at 1050 C and 7-20 at 1320 C, under
// compaction, cooling rates 0, "Skip Thermal Farfield" checked and both
// "Float T" boxes unchecked. The user finds the initial state with local
// equilibrium and displacement, then chooses crystal settling and mixing
// before Start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"

namespace zelvane::testing {

// The setup file, kept with the driver's test data.
inline std::filesystem::path HeldTopMagmaSetup() {
  return std::filesystem::path(ZELVANE_TEST_DATA) / "held_top_wet_magma.zvd";
}

// Starts `p` in `folder` with the column of the setup file and finds its
// initial state through `s`, then chooses settling and mixing. False (with
// a failure added) when the file or the initial state fails.
inline bool StartHeldTopMagma(Program& p, const std::filesystem::path& folder, const RunServices& s) {
  Model& m = p.model;
  const std::string text = ReadFile(HeldTopMagmaSetup());
  if (text.empty()) {
    ADD_FAILURE() << "cannot read " << HeldTopMagmaSetup();
    return false;
  }
  std::ofstream(folder / "ZVsetup.zvd", std::ios::binary) << text;
  if (!StartUp(m, folder)) {
    ADD_FAILURE() << "start-up failed\n" << p.host.eventLog;
    return false;
  }
  EXPECT_EQ(m.col.NumNodes, 20);
  EXPECT_EQ(m.fields.MainForm.chkSkipFarfield, kChecked);
  EXPECT_EQ(m.fields.MainForm.chkTTop, kUnchecked);
  EXPECT_EQ(m.fields.MainForm.chkTBottom, kUnchecked);
  EXPECT_TRUE(m.fields.MainForm.optionCompact);
  SetOption(m, CrystalOption::Local, true);
  SetOption(m, MixingOption::Displace, true);
  if (!CmdFindInitial(m, s).Succeeded) {
    ADD_FAILURE() << "initial state failed\n" << p.host.eventLog;
    return false;
  }
  SetOption(m, CrystalOption::BottomAccum, true);
  SetOption(m, MixingOption::Mix, true);
  return true;
}

}  // namespace zelvane::testing
