// A setup file read in part, recovered as the program's message advises:
// the settings corrected, the setup saved (File - Save), Find Init. Eq. and
// Start for a few passes; and the same file just saved, run by a program
// restarted on it. What each run leaves, for the tests to compare.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/scripted_host.h"

namespace zelvane::testing {

// A host that presses Halt at the first yield after pass `haltPass` began,
// so that the passes before it run whole.
class PassHost : public ScriptedHost {
 public:
  int haltPass = 0;
  void AppendEventLog(const std::string& text) override {
    ScriptedHost::AppendEventLog(text);
    if (haltPass > 0 && text == "\r\nBegin iteration: " + std::to_string(haltPass)) halt_ = true;
  }
  void Yield() override {
    ScriptedHost::Yield();
    if (halt_ && flags) flags->AbortRun = true;
  }

 private:
  bool halt_ = false;
};

// What a program did from its start on: the messages it showed, how Find
// Init. Eq. and Start ended, the event log (window and "ZVlog.txt"), the
// output file and the column.
struct RunRecord {
  std::vector<std::string> messages;
  RunOutcome found{}, started{};
  std::string eventLog, logFile, output;
  ColumnState col;
  NodeAssemblage nodes;
};

// Find Init. Eq., then Start halted at the first yield of pass `passes` + 1;
// the messages shown from the start of `host` on.
inline void FindInitialAndRun(Model& m, PassHost& host, const std::filesystem::path& folder, int passes,
                              RunRecord& r) {
  r.found = CmdFindInitial(m).Outcome;
  host.haltPass = passes + 1;
  r.started = CmdStart(m).Outcome;
  CloseThemAll(m);
  for (const auto& msg : host.messages) r.messages.push_back(msg.text);
  r.eventLog = host.eventLog;
  r.logFile = ReadFile(folder / "ZVlog.txt");
  r.output = ReadFile(folder / "ZVoutput.txt");
  r.col = m.col;
  r.nodes = m.nodes;
}

struct Recovery {
  RunRecord recovered, restarted;
  std::string saved;  // the setup file the user saved
};

// `text` as the working setup file of a fresh program folder: started (it
// reads in part), `correct`ed, saved, then Find Init. Eq. and `passes`
// passes; and a program restarted on the saved file in a folder of its own,
// Find Init. Eq. and the same passes. Fails the test when the setup read
// whole, the save failed, or a file changed that the user did not save.
inline Recovery RecoverAndRestart(const std::string& text, int passes,
                                  const std::function<void(Model&)>& correct, const std::string& name) {
  Recovery out;
  {
    ProgramFolder folder("recovered-" + name);
    const std::filesystem::path working = folder.path / kSetupFileName;
    std::ofstream(working, std::ios::binary) << text;
    PassHost host;
    Model m(host);
    host.flags = &m.flags;
    EXPECT_TRUE(StartUp(m, folder.path));
    EXPECT_TRUE(m.run.SetupReadInPart);
    EXPECT_EQ(ReadFile(working), text);
    host.messages.clear();  // the read's own messages
    correct(m);
    SetupFileNames names;
    EXPECT_TRUE(SaveSetupCommand(m, names));
    out.saved = ReadFile(working);
    FindInitialAndRun(m, host, folder.path, passes, out.recovered);
    EXPECT_EQ(ReadFile(working), out.saved);  // nothing wrote over the user's file
  }
  {
    ProgramFolder folder("restarted-" + name);
    std::ofstream(folder.path / kSetupFileName, std::ios::binary) << out.saved;
    PassHost host;
    Model m(host);
    host.flags = &m.flags;
    EXPECT_TRUE(StartUp(m, folder.path));
    EXPECT_FALSE(m.run.SetupReadInPart);
    host.messages.clear();  // a range message, told at start-up, not part of the run
    FindInitialAndRun(m, host, folder.path, passes, out.restarted);
  }
  return out;
}

// The two runs went alike: the same messages and outcomes, the same event
// log and output file, the same column.
inline void ExpectRunsAlike(const Recovery& r) {
  const RunRecord &a = r.recovered, &b = r.restarted;
  EXPECT_EQ(a.messages, b.messages);
  EXPECT_EQ(a.found, b.found);
  EXPECT_EQ(a.started, b.started);
  EXPECT_EQ(a.eventLog, b.eventLog);
  EXPECT_EQ(a.logFile, b.logFile);
  EXPECT_EQ(a.output, b.output);
  EXPECT_TRUE(a.col == b.col);
  EXPECT_TRUE(a.nodes == b.nodes);
}

}  // namespace zelvane::testing
