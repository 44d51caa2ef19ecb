// Reading the program out of a package, and replacing the installed program.
#include "update/install.hpp"
#include "update/package.hpp"

#include "fixtures.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace qs::update {
namespace {

using test::Entry;

// Collects whatever read_program hands to the callback into one string, in the order given, and
// passes on read_program's error if it fails; max_bytes defaults to 1 MiB (1 << 20).
Result<std::string> program_of(const test::Bytes& package, std::size_t max_bytes = 1 << 20) {
  std::string out;
  auto r = read_program(package, max_bytes, [&](std::span<const char> bytes) -> Result<void> {
    out.append(bytes.begin(), bytes.end());
    return {};
  });
  if (!r) return unexpected(r.error());
  return out;
}

// The program is the one regular file whatever its name, and a folder entry beside it is allowed;
// a 300 KiB file checks that a program larger than any single piece is read whole.
TEST(Package, TheOneRegularFileIsTheProgram) {
  std::string big(300 * 1024, '\0');
  // The bytes vary from one to the next and include zeros, so text-style handling or a dropped
  // piece would change the result.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  EXPECT_EQ(program_of(test::make_package({{"quelvari-studio", "new program"}})), "new program");
  EXPECT_EQ(program_of(test::make_package({{"bin", "", Entry::Type::Folder}, {"bin/studio", big}})), big);
  // An empty regular file is a valid program, not a failure.
  EXPECT_EQ(program_of(test::make_package({{"empty", ""}})), "");
}

// Refused cases, in order: no entries at all, a folder alone, two regular files, a symlink alone,
// and a regular file next to a symlink.
TEST(Package, RefusesAnythingButOneRegularFile) {
  const std::vector<std::vector<Entry>> cases = {
      {},
      {{"bin", "", Entry::Type::Folder}},
      {{"a", "one"}, {"b", "two"}},
      {{"studio", "/bin/sh", Entry::Type::Symlink}},
      {{"studio", "new"}, {"link", "studio", Entry::Type::Symlink}},
  };
  for (const auto& entries : cases) EXPECT_FALSE(program_of(test::make_package(entries))) << entries.size();
}

TEST(Package, RefusesWhatIsNotAWholeArchive) {
  auto good = test::make_package({{"studio", std::string(10000, 'p')}});
  // Keeps only the first half of the compressed bytes, so the stream ends early.
  test::Bytes cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  test::Bytes damaged = good;
  // Flips every bit of one byte in the middle of the compressed stream.
  damaged[damaged.size() / 2] ^= 0xff;
  EXPECT_FALSE(program_of({}));
  EXPECT_FALSE(program_of(test::bytes_of("not an archive at all, just text")));
  EXPECT_FALSE(program_of(cut));
  EXPECT_FALSE(program_of(damaged));
  // The limit is inclusive: the 10000-byte program fails at 9999 and passes at exactly 10000.
  EXPECT_FALSE(program_of(good, 9999));  // larger than allowed
  EXPECT_TRUE(program_of(good, 10000));
}

// Each test starts with "old program" in a fresh folder, with mode 0750, so that a kept mode can
// be told apart from a default one.
class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(program_) << "old program";
    ::chmod(program_.c_str(), 0750);
  }
  test::TempDir dir_;
  // Declared after dir_, so dir_ is already built when dir_.path() is read here.
  std::filesystem::path program_ = dir_.path() / "quelvari-studio";
};

TEST_F(Install, ReplacesTheProgramWithThePackagesBytesAndKeepsItsMode) {
  ASSERT_TRUE(install_package(test::make_package({{"quelvari-studio", "new program"}}), program_, 1 << 20));
  EXPECT_EQ(test::read_file(program_), "new program");
  struct stat st {};
  ASSERT_EQ(::stat(program_.c_str(), &st), 0);
  // The 0777 mask compares only the permission bits and drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  // A temporary file left beside the program would show up as a second name here.
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"quelvari-studio"});  // nothing left behind
}

TEST_F(Install, AFailedInstallLeavesTheOldProgramAndNothingElse) {
  auto two_files = test::make_package({{"a", "new"}, {"b", "more"}});
  auto cut = test::make_package({{"quelvari-studio", std::string(10000, 'n')}});
  cut.resize(cut.size() / 2);
  // A package with two files, a truncated one and plain text: after each failure, the old program
  // and the folder's contents must be unchanged.
  for (const auto& package : {two_files, cut, test::bytes_of("garbage")}) {
    EXPECT_FALSE(install_package(package, program_, 1 << 20));
    EXPECT_EQ(test::read_file(program_), "old program");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"quelvari-studio"});
  }
}

// Refused targets: a missing file, a path inside a missing folder, a directory, and a symlink,
// even though it points at the real program.
TEST_F(Install, RefusesATargetThatIsNotAnInstalledFile) {
  auto package = test::make_package({{"quelvari-studio", "new"}});
  EXPECT_FALSE(install_package(package, dir_.path() / "missing", 1 << 20));
  EXPECT_FALSE(install_package(package, dir_.path() / "no-folder" / "studio", 1 << 20));
  std::filesystem::create_directory(dir_.path() / "folder");
  EXPECT_FALSE(install_package(package, dir_.path() / "folder", 1 << 20));
  std::filesystem::create_symlink(program_, dir_.path() / "link");
  EXPECT_FALSE(install_package(package, dir_.path() / "link", 1 << 20));
  EXPECT_EQ(test::read_file(program_), "old program");
  // Only what the test itself created remains; the old program is untouched.
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"folder", "link", "quelvari-studio"}));
}

}  // namespace
}  // namespace qs::update
