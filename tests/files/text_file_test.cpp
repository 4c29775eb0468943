#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "column_fixture.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

using testing::FileTest;
using testing::ReadBytes;
using testing::WriteBytes;

class TextFile : public FileTest {};

TEST_F(TextFile, AFailedAppendLeavesNoPartOfTheText) {
  const auto path = dir / "grow.txt";
  WriteBytes(path, std::string(100, 'a'));
  // Let the file grow by 50 bytes only; the write of 1000 fails part way.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 150;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(AppendToFile(path, std::string(1000, 'b')), std::runtime_error);
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadBytes(path), std::string(100, 'a'));

  AppendToFile(path, "b\xC2\xB0");
  EXPECT_EQ(ReadBytes(path), std::string(100, 'a') + "b\xB0");
}

TEST_F(TextFile, ReplaceThroughANamedTemporaryFile) {
  const auto path = dir / "out.txt";
  WriteBytes(path, "old");
  WriteBytes(dir / "temp.txt", "stale");
  ReplaceFile(path, "new", dir / "temp.txt");
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt"));
}

// Lines end at LF, CR LF or a lone CR; a CR LF split by the end of the
// reader's 64 KiB buffer is still one line end; Latin-1 bytes pass unchanged;
// the last line may lack its end.
TEST_F(TextFile, LineReaderSplitsLinesAsTheFieldReaderDoes) {
  const std::string longLine(65535, 'a');  // its CR is the buffer's last byte
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"x\r\ry\n\nz", {"x", "", "y", "", "z"}},
      {"\xB0 C\r\n\r\n", {"\xB0 C", ""}},
      {longLine + "\r\nb\r\n", {longLine, "b"}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "lines.txt", c.bytes);
    LineReader r(dir / "lines.txt");
    std::vector<std::string> got;
    for (std::string line; r.Next(line);) {
      got.push_back(line);
      EXPECT_EQ(r.LineNumber(), static_cast<int>(got.size()));
    }
    EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 20);
  }
  EXPECT_THROW(LineReader(dir / "none.txt"), SysError);
  // A line beyond the longest taken is refused, not held.
  WriteBytes(dir / "lines.txt", "a\r\n" + std::string(LineReader::kMaxLine + 1, 'b'));
  LineReader r(dir / "lines.txt");
  std::string line;
  EXPECT_TRUE(r.Next(line));
  EXPECT_THROW(r.Next(line), std::runtime_error);
}

TEST_F(TextFile, AReplacementShowsNothingUntilItIsCommitted) {
  const auto path = dir / "out.txt";
  WriteBytes(path, "old");
  {
    FileReplacement out(path, dir / "temp.txt");
    out.Write("new ");
    out.Write("text");
    EXPECT_EQ(ReadBytes(path), "old");
  }  // dropped without Commit
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt"));
  FileReplacement out(path, dir / "temp.txt");
  out.Write("new ");
  out.Write("text");
  out.Commit();
  EXPECT_EQ(ReadBytes(path), "new text");
  EXPECT_FALSE(std::filesystem::exists(dir / "temp.txt"));
}

}  // namespace
}  // namespace zelvane
