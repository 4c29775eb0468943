// The cases' setup files cut after every one of their lines, each recovered
// as the program's message advises (what lies outside its range corrected,
// File - Save, Find Init. Eq., Start for three passes) and run again by a
// program restarted on the file saved: the two runs go alike, whatever the
// cut left unread, and no file changes that the user did not save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/file_text.h"
#include "support/setup_recovery.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* file;
  std::function<void(Model&)> correct;
};

class SetupRecoveryLong : public ::testing::TestWithParam<Case> {};

TEST_P(SetupRecoveryLong, EveryCutRecoveredThroughSaveRunsAsARestart) {
  const std::vector<std::string> lines =
      testing::CrLfLines(testing::ReadFile(fs::path(ZELVANE_TEST_DATA) / GetParam().file));
  ASSERT_EQ(lines.size(), 187u + 2u * 20u);
  int found = 0;
  for (std::size_t cut = 0; cut < lines.size(); ++cut) {
    SCOPED_TRACE("cut after line " + std::to_string(cut));
    const testing::Recovery r = testing::RecoverAndRestart(
        testing::CrLfText({lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(cut)}), 3,
        GetParam().correct, "long");
    EXPECT_EQ(r.recovered.eventLog.find("Subscript out of range"), std::string::npos);
    testing::ExpectRunsAlike(r);
    found += r.recovered.found == RunOutcome::InitialComplete;
  }
  // Cut after the node section (line 54), the column is the case's and its
  // initial state is found.
  EXPECT_GE(found, static_cast<int>(lines.size()) - 54);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetupRecoveryLong,
                         ::testing::Values(Case{"drip_fraction_above_range.zvd",
                                                [](Model& m) { m.fields.MiscForm.tbInput(13).Set("0.90"); }},
                                           Case{"held_top_wet_magma.zvd", [](Model&) {}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.index == 0 ? "DripColumn" : "HeldTopMagma";
                         });

}  // namespace
}  // namespace zelvane
