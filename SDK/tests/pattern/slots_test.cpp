// The count of simultaneous slots, the duration and the sample accessors.

#include <gtest/gtest.h>

#include "pattern_builder.hpp"

namespace orv {
namespace {

using namespace test;

struct Span {
  double start, length;  // length 0: no end
};

Json trackOf(std::initializer_list<Span> spans) {
  Json samples = Json::array();
  for (const Span& s : spans) samples.push_back(timedSample(s.start, s.length));
  return track(samples);
}

std::shared_ptr<Pattern> load(Json tracks, double duration) {
  LoadResult r = loadText(pattern(std::move(tracks), duration).dump());
  EXPECT_EQ(r.code, 0);
  return r.pattern;
}

TEST(SimultaneousSlots, CountsOverlapsAcrossTracks) {
  const struct {
    const char* name;
    Json tracks;
    std::int32_t slots;
  } cases[] = {
      {"samples that only touch", Json::array({trackOf({{0, 1}, {1, 1}})}), 1},
      {"two tracks overlapping", Json::array({trackOf({{0, 1}}), trackOf({{0.5, 1}})}), 2},
      {"two tracks after each other", Json::array({trackOf({{0, 1}}), trackOf({{1, 1}})}), 1},
      {"three at once", Json::array({trackOf({{0, 2}}), trackOf({{0.5, 1}}), trackOf({{1, 1}, {3, 1}})}), 3},
      {"a sample without end sounds for ever", Json::array({trackOf({{0, 0}}), trackOf({{1, 1}, {5, 1}})}), 2},
      // A track gives no ends after its first sample without one: its later samples count as endless.
      {"ends stop at the first endless sample", Json::array({trackOf({{0, 1}, {1, 0}, {2, 1}}), trackOf({{4, 1}})}), 3},
      // The ends of one track come out of order (a long sample, then a short one within it).
      {"ends out of order on one track", Json::array({trackOf({{0, 10}, {1, 1}}), trackOf({{3, 1}})}), 2},
      {"starts out of order on one track", Json::array({trackOf({{2, 1}, {0, 1}}), trackOf({{0.5, 0.1}})}), 2},
  };
  for (const auto& c : cases) {
    auto p = load(c.tracks, 100);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->getMaxSimultaneousSlots(), c.slots) << c.name;
  }
}

TEST(PatternDuration, IsTheLatestEndOfATracksLastSample) {
  LoadResult r = loadText(pattern(Json::array({trackOf({{0, 1}, {1, 1.5}}), trackOf({{0, 1}})}), 2.0).dump());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.pattern->getDuration(), 2.5f);
  EXPECT_EQ(r.lines, (std::vector<std::string>{"[W | Pattern] Duration value is not correct in .opn"}));

  EXPECT_EQ(loadClean(pattern(Json::array({trackOf({{0, 1}, {1, 1.5}})}), 2.5005))->getDuration(), 2.5f);
  // A last sample without end contributes 0.
  EXPECT_EQ(loadClean(pattern(Json::array({trackOf({{0, 3}, {1, 0}})}), 0))->getDuration(), 0.0f);
}

TEST(PatternAccessors, TimesEndsAndLastSample) {
  auto p = loadClean(pattern(Json::array({trackOf({{0.25, 1}, {1.5, 0}}), trackOf({{0, 2}})}), 2.0));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->getTrackCount(), 2);
  EXPECT_EQ(p->getSampleCount(0), 2);
  EXPECT_EQ(p->getSampleCount(1), 1);
  EXPECT_EQ(p->getSampleTimestamp(0, 1), 1.5f);
  EXPECT_EQ(p->getSampleEnd(0, 0), 1.25f);
  EXPECT_EQ(p->getSampleEnd(0, 1), 0.0f);
  EXPECT_FALSE(p->isLastSample(0, 0));
  EXPECT_TRUE(p->isLastSample(0, 1));
  EXPECT_TRUE(p->isLastSample(0, 5));
}

}  // namespace
}  // namespace orv
