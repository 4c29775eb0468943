#include "files/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <stdexcept>
#include <string>

#include "column_fixture.h"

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

}  // namespace
}  // namespace zelvane
