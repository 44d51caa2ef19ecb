// A save with each of its file-system calls failing in turn: the 1st, the
// 2nd, ... until a save completes.
#include "document/document.hpp"
#include "file/file_io.hpp"
#include "pattern/text_reader.hpp"

#include "../application/harness.hpp"
#include "../application/temp_dir.hpp"
#include "faulty_files.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace qs {
namespace {

using testing::Harness;
using testing::NthCallFails;
using testing::TempDir;

const std::filesystem::path fixtures = QS_FILE_FIXTURES;

std::vector<std::string> folder_listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SaveFaults, EveryFailingCallAnswersAnErrorAndLeavesTheOldFileWhole) {
  TempDir dir;
  std::string original = TempDir::read(fixtures / "valid-canonical.opn");
  auto path = dir.write("song.opn", original);
  ::chmod(path.c_str(), 0640);  // an existing file's permissions are copied: one more call to fail
  Harness h({"quelvari-studio"}, {"open:" + path.string()});
  auto loaded = h.invoke("plugin:file|load_file");
  ASSERT_TRUE(loaded.ok) << loaded.value;
  Json pattern = loaded.value["pattern"];
  pattern["duration"] = 9.5;  // the new text differs from the old
  const Json args{{"pattern", pattern}, {"file", loaded.value["file"]}, {"forceAsk", false}};
  auto& layer = h.app().try_state<FileLayer>()->files;

  int injected = 0, survived = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "the save never completed";
    NthCallFails files(n);
    h.page_event("unsaved", true);
    layer.store(&files);
    auto r = h.invoke("plugin:file|save_file", args);
    layer.store(&system_files());
    if (static_cast<int>(files.calls.size()) < n) {  // nothing left to fail: the save went through
      ASSERT_TRUE(r.ok) << r.value;
      auto saved = read_pattern(TempDir::read(path));
      ASSERT_TRUE(saved);
      EXPECT_EQ(saved->duration, 9.5f);  // the new file
      EXPECT_EQ(folder_listing(dir.path()), std::vector<std::string>{"song.opn"});
      EXPECT_FALSE(h.app().try_state<Unsaved>()->value.load());
      break;
    }
    ++injected;
    const std::string failed = files.calls[static_cast<std::size_t>(n - 1)];
    bool whole = !r.ok && TempDir::read(path) == original &&
                 folder_listing(dir.path()) == std::vector<std::string>{"song.opn"} &&
                 h.app().try_state<Unsaved>()->value.load() &&
                 (std::filesystem::status(path).permissions() == std::filesystem::perms(0640));
    EXPECT_TRUE(whole) << "call " << n << " (" << failed << ") answered " << r.value;
    if (whole) ++survived;
  }
  std::printf("save faults: %d injected, %d survived\n", injected, survived);
  EXPECT_GE(injected, 7);  // lstat, stat, access, open, fchmod, write, fsync, close, rename
  EXPECT_EQ(survived, injected);
  EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace qs
