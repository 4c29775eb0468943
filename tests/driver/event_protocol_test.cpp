// The event sink as the run uses it: reports, notices, the caller's side of
// the error protocol and the model's one event log file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/run_log.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedHost;
using testing::TestModel;

// A host whose user presses Halt while the question is shown, then answers.
class HaltDuringQuestion : public ScriptedHost {
 public:
  bool AskYesNo(const std::string& text, MessageIcon icon) override {
    flags->AbortRun = true;
    return ScriptedHost::AskYesNo(text, icon);
  }
};

class EventProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("zelvane_events_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(m.log.SetFolder(dir));
  }
  void TearDown() override {
    m.log.Close();
    fs::remove_all(dir);
  }
  std::string LogFile() const {
    std::ifstream in(dir / "ZVlog.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TestModel tm;
  Model& m = tm.model;
  ScriptedHost& host = tm.host;
  fs::path dir;
};

TEST_F(EventProtocol, AReportBeforeAnyRunReachesWindowAndStatusOnly) {
  m.sink.ErrorReport("Something failed.", false);
  EXPECT_EQ(host.eventLog, "\r\nSomething failed.");
  EXPECT_EQ(host.status, "Something failed.");
  EXPECT_FALSE(fs::exists(dir / "ZVlog.txt"));
  EXPECT_EQ(host.beeps, 0);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_FALSE(m.flags.AbortRun);
}

TEST_F(EventProtocol, TheModelsLogFileIsAttachedToTheSink) {
  ASSERT_TRUE(m.log.OpenNew());
  m.sink.ErrorReport("first", false);
  m.sink.Notice("  Drip completed.");  // the window only
  m.sink.ErrorReport("second", false);
  EXPECT_EQ(LogFile(), "first\r\nsecond\r\n");
  EXPECT_EQ(host.eventLog, "\r\nfirst\r\n  Drip completed.\r\nsecond");
  EXPECT_EQ(host.status, "second");                  // the notice left the status box alone
  EXPECT_FALSE(m.log.SetFolder(dir / "elsewhere"));  // not while open
}

TEST_F(EventProtocol, PromptedReportsAskAndYesStops) {
  struct Case {
    bool answer;
    bool abortAfter;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    m.flags.AbortRun = false;
    host.questions.clear();
    host.answers = {c.answer};
    m.sink.ErrorReport("Itr: 3  - Error in Equilibrate subroutine.", true);
    EXPECT_EQ(m.flags.AbortRun, c.abortAfter);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text, "Itr: 3  - Error in Equilibrate subroutine.\r\n ... Abort?");
    EXPECT_EQ(host.questions[0].icon, MessageIcon::Exclamation);
  }
  EXPECT_EQ(host.beeps, 2);
}

TEST_F(EventProtocol, NoLeavesAHaltPressedDuringTheQuestion) {
  HaltDuringQuestion halting;
  Model model(halting);
  halting.flags = &model.flags;
  halting.answers = {false};
  model.sink.ErrorReport("failed", true);
  EXPECT_TRUE(model.flags.AbortRun);
  EXPECT_FALSE(model.sink.StopAfterFailure(""));  // ErrorFlag clear: nothing to do
}

TEST_F(EventProtocol, StopAfterFailureFollowsTheProtocol) {
  // ErrorFlag clear: nothing is reported.
  EXPECT_FALSE(m.sink.StopAfterFailure("unused"));
  EXPECT_EQ(host.eventLog, "");

  // Without "Show All Errors": reported without a question, flag cleared.
  m.flags.ErrorFlag = true;
  EXPECT_FALSE(m.sink.StopAfterFailure("Itr: 1  - Error in Advect subroutine."));
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(host.status, "Itr: 1  - Error in Advect subroutine.");
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.beeps, 0);

  // With it: No goes on with the flag cleared, Yes stops with it set.
  m.flags.PauseOnError = true;
  m.flags.ErrorFlag = true;
  host.answers = {false, true};
  EXPECT_FALSE(m.sink.StopAfterFailure("step 2"));
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_FALSE(m.flags.AbortRun);
  m.flags.ErrorFlag = true;
  EXPECT_TRUE(m.sink.StopAfterFailure("step 3"));
  EXPECT_TRUE(m.flags.AbortRun);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(host.questions.size(), 2u);

  // A step of the run loop names the iteration.
  m.flags.AbortRun = false;
  m.flags.PauseOnError = false;
  m.flags.ErrorFlag = false;
  EXPECT_FALSE(m.sink.StopAfterFailedStep(12, "  - Error in Equilibrate subroutine."));
  EXPECT_EQ(host.status, "step 3");  // no failure, no report
  m.flags.ErrorFlag = true;
  EXPECT_FALSE(m.sink.StopAfterFailedStep(12, "  - Error in Equilibrate subroutine."));
  EXPECT_EQ(host.status, "Itr: 12  - Error in Equilibrate subroutine.");
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// A dialog names the cause of its calculation's failure: the first report
// since its mark, not a consequence that followed. A mark taken again before
// any report is the same mark; a later mark has its own first report.
TEST_F(EventProtocol, TheFirstReportSinceAMarkIsTheCause) {
  m.sink.ErrorReport("before the calculation");
  const std::uint64_t outer = m.sink.MarkReports();
  EXPECT_EQ(m.sink.FirstReportSince(outer), "");
  EXPECT_EQ(m.sink.MarkReports(), outer);  // the search the dialog started
  m.sink.ErrorReport("Negative liquid component found in computation: SiO2");
  const std::uint64_t inner = m.sink.MarkReports();
  m.sink.ErrorReport("Bulk composition not held in computation: 0.3 g");
  m.sink.ErrorReport("Error in minimization");
  EXPECT_EQ(m.sink.FirstReportSince(outer), "Negative liquid component found in computation: SiO2");
  EXPECT_EQ(m.sink.FirstReportSince(inner), "Bulk composition not held in computation: 0.3 g");
  // Held reports count once they are given.
  const std::uint64_t held = m.sink.MarkReports();
  m.sink.Hold();
  m.sink.ErrorReport("first attempt: cut the step");
  EXPECT_EQ(m.sink.FirstReportSince(held), "");
  std::vector<EventSink::HeldEvent> events;
  m.sink.TakeHeld(events);
  m.sink.Replay(events);
  m.sink.ErrorReport("retry failed");
  EXPECT_EQ(m.sink.FirstReportSince(held), "first attempt: cut the step");
  // A count that was never marked: the last report since.
  EXPECT_EQ(m.sink.FirstReportSince(0), "retry failed");
}

TEST_F(EventProtocol, BeginIterationLines) {
  LogBeginIteration(m, 3);  // log closed: the window alone
  ASSERT_TRUE(m.log.OpenNew());
  LogBeginIteration(m, 7);
  LogBeginIteration(m, 12);
  EXPECT_EQ(LogFile(), "Begin iteration:  7 \r\nBegin iteration:  12 \r\n");
  EXPECT_EQ(host.eventLog, "\r\nBegin iteration: 3\r\nBegin iteration: 7\r\nBegin iteration: 12");
  EXPECT_EQ(host.status, "");
}

TEST_F(EventProtocol, ReportsWhileIdleAppendAfterTheLogIsReopened) {
  {
    std::ofstream out(dir / "ZVlog.txt", std::ios::binary);
    out << "old\r\n";
  }
  ASSERT_TRUE(m.log.OpenAppend());
  m.sink.ErrorReport("idle report", false);
  EXPECT_EQ(LogFile(), "old\r\nidle report\r\n");
}

}  // namespace
}  // namespace zelvane
