// The staged patterns: the last few kept under tokens never drawn twice, the
// oldest handed back for unloading when a new one comes.
#include "sdk/staging.hpp"

#include <gtest/gtest.h>

namespace qs {
namespace {

TEST(StagedPatterns, KeepsTheLastTwoAndHandsBackTheOldestForUnloading) {
  StagedPatterns staged;
  std::vector<std::int32_t> replaced;
  auto a = staged.keep({10, {1.0f}}, replaced);
  auto b = staged.keep({11, {}}, replaced);
  EXPECT_TRUE(replaced.empty());
  ASSERT_TRUE(staged.find(a));
  EXPECT_EQ(staged.find(a)->sdk_pattern, 10);
  EXPECT_EQ(staged.find(a)->span.end, 1.0f);
  EXPECT_FALSE(staged.find(b)->span.end);  // endless

  auto c = staged.keep({12, {2.0f}}, replaced);
  EXPECT_EQ(replaced, std::vector<std::int32_t>{10});
  EXPECT_FALSE(staged.find(a));
  EXPECT_EQ(staged.find(b)->sdk_pattern, 11);
  EXPECT_EQ(staged.find(c)->sdk_pattern, 12);
}

TEST(StagedPatterns, ATokenIsNeverDrawnAgainSoAGoneOneNamesNothing) {
  StagedPatterns staged;
  std::vector<std::int32_t> replaced;
  std::vector<std::uint64_t> tokens;
  for (std::int32_t id = 0; id < 6; ++id) tokens.push_back(staged.keep({id, {}}, replaced));
  for (std::size_t i = 1; i < tokens.size(); ++i) EXPECT_GT(tokens[i], tokens[i - 1]);
  EXPECT_EQ(replaced, (std::vector<std::int32_t>{0, 1, 2, 3}));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(staged.find(tokens[i])) << i;
  EXPECT_FALSE(staged.find(0));
  EXPECT_FALSE(staged.find(tokens.back() + 1));
}

TEST(StagedPatterns, AForgottenTokenNamesNothingAndTheOthersStay) {
  StagedPatterns staged;
  std::vector<std::int32_t> replaced;
  auto a = staged.keep({10, {}}, replaced);
  auto b = staged.keep({11, {}}, replaced);
  staged.forget(a);
  staged.forget(a);
  EXPECT_FALSE(staged.find(a));
  EXPECT_EQ(staged.find(b)->sdk_pattern, 11);
  // Its place is free: the next stage pushes nothing out.
  auto c = staged.keep({12, {}}, replaced);
  EXPECT_TRUE(replaced.empty());
  EXPECT_EQ(staged.find(c)->sdk_pattern, 12);
}

}  // namespace
}  // namespace qs
