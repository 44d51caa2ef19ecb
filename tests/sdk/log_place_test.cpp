// Where the program's SDK log goes: a folder only the user enters, a file
// only the user reads, whatever the umask.
#include "orv_sdk.h"
#include "sdk/state.hpp"

#include "../application/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace qs {
namespace {

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The user data folder pointed at a folder of the test, and the umask open to
// all, for the test's length.
class LogPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_data_ = old;
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    old_mask_ = ::umask(0);
  }
  void TearDown() override {
    ::umask(old_mask_);
    if (old_data_) ::setenv("XDG_DATA_HOME", old_data_->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }
  testing::TempDir data_;
  std::optional<std::string> old_data_;
  mode_t old_mask_ = 0;
};

TEST_F(LogPlace, TheFolderIsTheUsersAloneAlsoOneMadeOpenBefore) {
  auto path = sdk_log_path();
  EXPECT_EQ(mode_of(path.parent_path()), 0700u);
  ASSERT_EQ(::chmod(path.parent_path().c_str(), 0755), 0);
  EXPECT_EQ(sdk_log_path(), path);
  EXPECT_EQ(mode_of(path.parent_path()), 0700u);
}

TEST_F(LogPlace, TheInstanceWritesAFileOnlyTheUserReads) {
  auto path = sdk_log_path();
  std::int32_t id = orv_createSDKInstance(path.c_str());
  ASSERT_GE(id, 0);
  orv_freeSDKInstance(id);
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_NE(testing::TempDir::read(path).find("Sequencer initialized."), std::string::npos);
}

}  // namespace
}  // namespace qs
