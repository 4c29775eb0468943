#include "files/event_log_file.h"

#include <gtest/gtest.h>

#include "column_fixture.h"
#include "state/event_sink.h"

namespace zelvane {
namespace {

using testing::FileTest;
using testing::ReadBytes;
using testing::WriteBytes;

class EventLog : public FileTest {
 protected:
  std::filesystem::path LogPath() const { return dir / kEventLogFileName; }
};

TEST_F(EventLog, LinesReachTheFileOnlyWhileItIsOpen) {
  EventLogFile log(dir);
  EXPECT_FALSE(log.IsOpen());
  log.WriteLine("before");  // dropped: the log is not opened at start-up
  EXPECT_FALSE(std::filesystem::exists(LogPath()));

  WriteBytes(LogPath(), "old run\r\n");
  EXPECT_TRUE(log.OpenNew());  // emptied
  log.WriteLine(
      "T = 1200 \xC2\xB0"
      "C");
  log.WriteIterationLine(12);
  EXPECT_FALSE(log.OpenNew());  // already open: stays open and keeps its lines
  log.WriteLine("two\r\nlines");
  EXPECT_EQ(ReadBytes(LogPath()),
            "T = 1200 \xB0"
            "C\r\nBegin iteration:  12 \r\ntwo\r\nlines\r\n");

  log.Close();
  log.WriteLine("while closed");
  EXPECT_TRUE(log.OpenAppend());
  EXPECT_FALSE(log.OpenAppend());
  log.WriteLine("appended");
  log.Close();
  EXPECT_EQ(ReadBytes(LogPath()),
            "T = 1200 \xB0"
            "C\r\nBegin iteration:  12 \r\ntwo\r\nlines\r\nappended\r\n");

  // Clear: close, open anew, the next message is the first line.
  log.OpenAppend();
  log.Close();
  log.OpenNew();
  log.WriteLine("first");
  EXPECT_EQ(ReadBytes(LogPath()), "first\r\n");
}

TEST_F(EventLog, TheEventSinkWritesThroughIt) {
  EventLogFile log(dir);
  model().sink.SetLogWriter(log.Writer());
  model().sink.ErrorReport("Snapshot saved as file: 7.tab");
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_EQ(host().eventLog, "\r\nSnapshot saved as file: 7.tab");

  log.OpenNew();
  model().sink.ErrorReport(" error in subroutine Gibbs.");
  EXPECT_EQ(ReadBytes(LogPath()), " error in subroutine Gibbs.\r\n");
  model().sink.SetLogWriter(nullptr);
}

// Lines held for a log to be started afresh: the file keeps the earlier
// run's lines until the start, which empties it and writes them first;
// dropped (or closed), the file is left byte for byte.
TEST_F(EventLog, HeldLinesStartTheLogAfreshOnlyWhenAskedTo) {
  EventLogFile log(dir);
  WriteBytes(LogPath(), "earlier run\r\n");
  ASSERT_TRUE(log.HoldLines());
  log.WriteLine("Node 3: retried");
  log.DropHeld();
  log.WriteLine("after the drop");  // closed: dropped
  EXPECT_EQ(ReadBytes(LogPath()), "earlier run\r\n");

  ASSERT_TRUE(log.HoldLines());
  log.WriteLine("Node 4: retried");
  log.Close();
  EXPECT_FALSE(log.StartAfreshWithHeld());  // nothing held any more
  EXPECT_EQ(ReadBytes(LogPath()), "earlier run\r\n");

  ASSERT_TRUE(log.HoldLines());
  log.WriteLine("Node 5: retried");
  ASSERT_TRUE(log.StartAfreshWithHeld());
  log.WriteIterationLine(1);
  log.Close();
  EXPECT_EQ(ReadBytes(LogPath()), "Node 5: retried\r\nBegin iteration:  1 \r\n");

  // An open log is not held: its lines go on reaching the file.
  ASSERT_TRUE(log.OpenAppend());
  EXPECT_FALSE(log.HoldLines());
  log.WriteLine("appended");
  log.Close();
  EXPECT_EQ(ReadBytes(LogPath()), "Node 5: retried\r\nBegin iteration:  1 \r\nappended\r\n");
}

// Held lines added to the earlier log (an initial state that failed): the
// file keeps its lines and takes the held ones after them; with nothing
// held no file is touched or made. The held text is the file's, as View
// Events reads it back.
TEST_F(EventLog, HeldLinesAddedAfterTheEarlierLog) {
  EventLogFile log(dir);
  ASSERT_TRUE(log.HoldLines());
  EXPECT_FALSE(log.AppendHeld());  // nothing held
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(LogPath()));

  WriteBytes(LogPath(), "earlier run\r\n");
  ASSERT_TRUE(log.HoldLines());
  log.WriteLine(
      "T = 1200 \xC2\xB0"
      "C");
  log.WriteLine("Find Init. Eq. failed at node 3");
  EXPECT_EQ(log.HeldText(),
            "T = 1200 \xC2\xB0"
            "C\r\nFind Init. Eq. failed at node 3\r\n");
  ASSERT_TRUE(log.AppendHeld());
  EXPECT_FALSE(log.Holding());
  log.WriteLine("the handler's report");
  log.Close();
  EXPECT_EQ(ReadBytes(LogPath()),
            "earlier run\r\nT = 1200 \xB0"
            "C\r\nFind Init. Eq. failed at node 3\r\nthe handler's report\r\n");
  EXPECT_EQ(ReloadEventLog(log, dir), "earlier run\r\n" + std::string("T = 1200 \xC2\xB0") +
                                          "C\r\nFind Init. Eq. failed at node 3\r\nthe handler's report\r\n");
  log.Close();
}

TEST_F(EventLog, AFailedOpeningLeavesItClosed) {
  EventLogFile log(dir / "missing");
  EXPECT_FALSE(log.OpenNew());
  EXPECT_FALSE(log.OpenAppend());
  EXPECT_FALSE(log.IsOpen());
  log.WriteLine("dropped");
}

TEST_F(EventLog, ViewEventsAndClearWorkOnTheProgramFolder) {
  // The log was last pointed elsewhere (a file dialog's folder, say).
  const std::filesystem::path other = dir / "other";
  std::filesystem::create_directories(other);
  EventLogFile log(other);
  ASSERT_TRUE(log.OpenNew());

  WriteBytes(LogPath(), "first\r\n");
  EXPECT_EQ(ReloadEventLog(log, dir), "first\r\n");
  EXPECT_TRUE(log.IsOpen());  // reopened for appending
  log.WriteLine("second");
  EXPECT_EQ(ReadBytes(LogPath()), "first\r\nsecond\r\n");

  // Clear empties the program folder's log and keeps it open.
  EXPECT_TRUE(ClearEventLog(log, dir));
  log.WriteLine("after");
  EXPECT_EQ(ReloadEventLog(log, dir), "after\r\n");

  // No file: nothing to show, but the log is opened (created) again.
  log.Close();
  std::filesystem::remove(LogPath());
  EXPECT_EQ(ReloadEventLog(log, dir), std::nullopt);
  EXPECT_TRUE(log.IsOpen());

  // A folder where the log cannot be created: Clear tells, the log stays closed.
  EXPECT_FALSE(ClearEventLog(log, dir / "missing"));
  EXPECT_FALSE(log.IsOpen());
}

}  // namespace
}  // namespace zelvane
