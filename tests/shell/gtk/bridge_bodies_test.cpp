// The bodies carried beside the bridge's messages: who may post one, and that
// each serves one invoke, of its command and argument, once.
#include "shell/gtk/bridge_bodies.hpp"

#include "shell/gtk/bridge.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qs::gtk {
namespace {

// The application's origin, which admit and collect compare the request and the view's address
// against.
constexpr std::string_view origin = "quelvari://app";
// Ids are 32 lowercase hex digits; these two differ only in their digit.
const std::string id_a(32, 'a');
const std::string id_b(32, 'b');

// A request that passes every admit check; each test changes one field to see which check refuses
// it.
struct Posted {
  // A fresh key for each Posted, so keys of two Posted never match.
  std::string key = make_bridge_key();
  std::string path = std::string(bridge_body_prefix) + id_a;
  BodyRequest request() const {
    BodyRequest r;
    r.main_view = true;
    r.view_uri = "quelvari://app/index.html";
    r.view_key = key;
    r.method = "POST";
    r.path = path;
    r.origin = "quelvari://app";
    // r.key points into this Posted's key, so the request must not outlive it.
    r.key = key.c_str();
    r.command = "plugin:sdk|play";
    r.argument = "pattern";
    // A declared length well within max_bytes.
    r.length = 12;
    return r;
  }
};

// Absent Origin and undeclared length are let through, while an empty or partial key, a sandboxed
// "null" origin, any method but POST and an id that is not exactly 32 lowercase hex digits are
// refused.
TEST(BridgeBodies, AdmitsOnlyAPostOfTheMainViewsTopFrameWithItsKeyUnderANewId) {
  Posted p;
  const std::string other_key = make_bridge_key();
  const std::string short_key = p.key.substr(0, 31);
  const std::string upper_id = std::string(bridge_body_prefix) + std::string(32, 'A');
  const std::string short_id = std::string(bridge_body_prefix) + std::string(31, 'a');
  auto with = [&](auto change) {
    BodyRequest r = p.request();
    change(r);
    // A fresh BridgeBodies for each case, since an id admitted once is refused afterwards.
    return BridgeBodies().admit(r, origin).has_value();
  };
  EXPECT_TRUE(with([](BodyRequest&) {})) << "the bridge script's post";
  EXPECT_TRUE(with([](BodyRequest& r) { r.origin = nullptr; })) << "no Origin header";
  EXPECT_TRUE(with([](BodyRequest& r) { r.length = -1; })) << "no declared length";
  EXPECT_FALSE(with([](BodyRequest& r) { r.key = nullptr; })) << "a frame without the key";
  EXPECT_FALSE(with([&](BodyRequest& r) { r.key = other_key.c_str(); })) << "another key";
  EXPECT_FALSE(with([&](BodyRequest& r) { r.key = short_key.c_str(); })) << "a prefix of the key";
  EXPECT_FALSE(with([](BodyRequest& r) { r.key = ""; })) << "an empty key";
  EXPECT_FALSE(with([](BodyRequest& r) { r.main_view = false; })) << "another view";
  EXPECT_FALSE(with([](BodyRequest& r) { r.view_key = ""; })) << "a view without a key";
  EXPECT_FALSE(with([](BodyRequest& r) { r.view_uri = "about:blank"; })) << "the view elsewhere";
  EXPECT_FALSE(with([](BodyRequest& r) { r.view_uri = "quelvari://app.evil/index.html"; })) << "a look-alike";
  EXPECT_FALSE(with([](BodyRequest& r) { r.origin = "null"; })) << "a sandboxed frame";
  EXPECT_FALSE(with([](BodyRequest& r) { r.origin = "quelvari://app.evil"; })) << "another origin";
  EXPECT_FALSE(with([](BodyRequest& r) { r.method = "GET"; })) << "a GET";
  EXPECT_FALSE(with([](BodyRequest& r) { r.method = "OPTIONS"; })) << "a preflight";
  EXPECT_FALSE(with([](BodyRequest& r) { r.path = "/index.html"; })) << "another path";
  EXPECT_FALSE(with([&](BodyRequest& r) { r.path = upper_id; })) << "an id of capitals";
  EXPECT_FALSE(with([&](BodyRequest& r) { r.path = short_id; })) << "a short id";
  EXPECT_FALSE(with([](BodyRequest& r) { r.command = nullptr; })) << "no command";
  EXPECT_FALSE(with([](BodyRequest& r) { r.argument = ""; })) << "no argument";
  EXPECT_FALSE(with([](BodyRequest& r) { r.length = BridgeBodies::max_bytes + 1; })) << "too long";
}

// A take succeeds only when id, command and argument all match the kept body; a miss under the
// right id still removes it.
TEST(BridgeBodies, ABodyServesOneInvokeOfItsCommandAndArgumentOnce) {
  struct Case {
    const char* what;
    const std::string* id;
    const char* command;
    const char* argument;
    bool taken;
  };
  const Case cases[] = {
      {"its own invoke", &id_a, "plugin:sdk|play", "pattern", true},
      {"another command", &id_a, "plugin:file|save_file", "pattern", false},
      {"the stage of the same argument", &id_a, "plugin:sdk|stage", "pattern", false},
      {"another argument", &id_a, "plugin:sdk|play", "text", false},
      {"another id", &id_b, "plugin:sdk|play", "pattern", false},
  };
  for (const auto& c : cases) {
    BridgeBodies bodies;
    // Each case starts from the same single body under id_a.
    ASSERT_TRUE(bodies.keep(id_a, "plugin:sdk|play", "pattern", "{\"tracks\":[]}"));
    auto got = bodies.take(*c.id, c.command, c.argument);
    EXPECT_EQ(got.has_value(), c.taken) << c.what;
    if (c.taken) {
      EXPECT_EQ(*got, "{\"tracks\":[]}") << c.what;
    }
    // A take under id_b leaves id_a's body in place, so the checks below apply only to cases that
    // named id_a.
    if (c.id != &id_a) continue;
    // Whoever asked for it, a body asked for once is gone.
    EXPECT_EQ(bodies.waiting(), 0u) << c.what;
    EXPECT_FALSE(bodies.take(id_a, "plugin:sdk|play", "pattern")) << c.what << ", then again";
  }
}

// Admitting the id does not spend it, since keep under it still succeeds; from then on neither a
// second post nor a second keep is accepted, before or after the take.
TEST(BridgeBodies, AnIdSeenOnceIsRefusedForAnyLaterBody) {
  Posted p;
  BridgeBodies bodies;
  const auto request = p.request();
  ASSERT_TRUE(bodies.admit(request, origin));
  ASSERT_TRUE(bodies.keep(id_a, "plugin:sdk|play", "pattern", "one"));
  EXPECT_FALSE(bodies.admit(request, origin)) << "posted again while it waits";
  EXPECT_FALSE(bodies.keep(id_a, "plugin:sdk|play", "pattern", "two")) << "swapped while it waits";
  ASSERT_EQ(bodies.take(id_a, "plugin:sdk|play", "pattern"), "one");
  EXPECT_FALSE(bodies.admit(request, origin)) << "posted again once taken";
  EXPECT_FALSE(bodies.keep(id_a, "plugin:sdk|play", "pattern", "two")) << "kept again once taken";

  // A message that named an id before any body came under it spends the id too.
  EXPECT_FALSE(bodies.take(id_b, "plugin:sdk|play", "pattern"));
  EXPECT_FALSE(bodies.keep(id_b, "plugin:sdk|play", "pattern", "late"));
}

TEST(BridgeBodies, BoundsWhatWaitsForItsMessage) {
  BridgeBodies bodies;
  // Writes i in hex into the last eight digits, so ids 0..max_waiting differ and stay 32 lowercase
  // hex digits long.
  auto id = [](std::size_t i) {
    std::string s(32, '0');
    for (std::size_t k = 0; k < 8; ++k) s[31 - k] = "0123456789abcdef"[(i >> (4 * k)) & 15];
    return s;
  };
  // Fills every slot with one-byte bodies.
  for (std::size_t i = 0; i < BridgeBodies::max_waiting; ++i) ASSERT_TRUE(bodies.keep(id(i), "c", "a", "x")) << i;
  EXPECT_FALSE(bodies.keep(id(BridgeBodies::max_waiting), "c", "a", "x")) << "one more than may wait";
  Posted p;
  p.path = std::string(bridge_body_prefix) + id(BridgeBodies::max_waiting);
  // admit refuses a post while no slot is free, even for an id never seen.
  EXPECT_FALSE(bodies.admit(p.request(), origin)) << "admitted while full";
  ASSERT_TRUE(bodies.take(id(0), "c", "a"));
  EXPECT_TRUE(bodies.keep(id(BridgeBodies::max_waiting), "c", "a", "x")) << "room again once one is taken";

  BridgeBodies large;
  // A body of max_bytes - 1 bytes leaves room() at 1, so a two-byte body is refused and a one-byte
  // body still fits.
  ASSERT_TRUE(large.keep(id(0), "c", "a", std::string(BridgeBodies::max_bytes - 1, 'x')));
  EXPECT_EQ(large.room(), 1u);
  EXPECT_FALSE(large.keep(id(1), "c", "a", "xy")) << "more bytes than may wait";
  EXPECT_TRUE(large.keep(id(2), "c", "a", "y"));
}

// A clock the test moves, and the log lines written.
struct Aging {
  // The time the injected clock returns, starting at the clock's epoch; tests move it forward by
  // hand.
  BridgeBodies::Clock::time_point now{};
  std::vector<std::string> lines;
  // The bodies returned call back into this Aging for the time and for each log line, so it must
  // outlive them.
  BridgeBodies bodies(std::size_t answer_bytes = BridgeBodies::default_answer_bytes) {
    return BridgeBodies(
        answer_bytes, [this] { return now; }, [this](const std::string& line) { lines.push_back(line); });
  }
};

// Same encoding as the id lambda above: i = 300 ends the id in "0000012c".
std::string nth_id(std::size_t i) {
  std::string s(32, '0');
  for (std::size_t k = 0; k < 8; ++k) s[31 - k] = "0123456789abcdef"[(i >> (4 * k)) & 15];
  return s;
}

// Age is measured on the injected clock, and a body is dropped only once it is older than max_age,
// not at exactly max_age.
TEST(BridgeBodies, BodiesWhoseMessageNeverComesAreDroppedOnceTooOldAndTheirIdsSpent) {
  Aging aging;
  BridgeBodies bodies = aging.bodies();
  for (std::size_t i = 0; i < BridgeBodies::max_waiting; ++i)
    ASSERT_TRUE(bodies.keep(nth_id(i), "plugin:sdk|play", "pattern", "x")) << i;
  // Exactly max_age old: all are still kept, so the store stays full and nothing is logged.
  aging.now += BridgeBodies::max_age;
  EXPECT_FALSE(bodies.keep(nth_id(100), "plugin:sdk|play", "pattern", "x")) << "full, none too old yet";
  EXPECT_TRUE(aging.lines.empty());

  // One millisecond past max_age: the next admit first drops all of them, logging a line for each,
  // and so finds room.
  aging.now += std::chrono::milliseconds(1);
  Posted p;
  p.path = std::string(bridge_body_prefix) + nth_id(100);
  EXPECT_TRUE(bodies.admit(p.request(), origin)) << "the leftovers no longer hold the room";
  EXPECT_EQ(bodies.waiting(), 0u);
  ASSERT_EQ(aging.lines.size(), BridgeBodies::max_waiting);
  EXPECT_EQ(aging.lines[0],
            "bridge: a body of plugin:sdk|play for its argument \"pattern\" (1 bytes) is dropped, its message not "
            "come in 60 s");
  // Dropped ids stay spent, for take and keep alike.
  for (std::size_t i = 0; i < BridgeBodies::max_waiting; ++i) {
    EXPECT_FALSE(bodies.take(nth_id(i), "plugin:sdk|play", "pattern")) << i << " taken after it was dropped";
    EXPECT_FALSE(bodies.keep(nth_id(i), "plugin:sdk|play", "pattern", "x")) << i << " posted again";
  }

  // Its bytes go with it; a younger body stays.
  BridgeBodies large = aging.bodies();
  ASSERT_TRUE(large.keep(nth_id(0), "c", "a", std::string(BridgeBodies::max_bytes - 1, 'x')));
  // nth_id(0) ages while nth_id(1) is kept 30 s later, taking the last byte of room.
  aging.now += std::chrono::seconds(30);
  ASSERT_TRUE(large.keep(nth_id(1), "c", "a", "y"));
  EXPECT_EQ(large.room(), 0u);
  // At the take nth_id(0) is 61 s old and is dropped, nth_id(1) is 31 s old and is handed out;
  // with both gone room returns to max_bytes.
  aging.now += std::chrono::seconds(31);
  EXPECT_EQ(large.take(nth_id(1), "c", "a"), "y") << "30 s old is young enough";
  EXPECT_EQ(large.room(), BridgeBodies::max_bytes);
  EXPECT_FALSE(large.take(nth_id(0), "c", "a"));
}

// park stores a long answer for a later GET under the answer prefix and collect hands it out once;
// unfetched answers go after max_age, and parking past the byte bound drops the oldest, each with
// a log line.
TEST(BridgeBodies, LongAnswersNeverFetchedAreDroppedOnceTooOldOrPastTheBound) {
  Posted p;
  BodyRequest fetch = p.request();
  fetch.method = "GET";
  fetch.origin = nullptr;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < 4; ++i) paths.push_back(std::string(bridge_answer_prefix) + nth_id(i));
  auto collect = [&](BridgeBodies& bodies, std::size_t i) {
    BodyRequest r = fetch;
    r.path = paths[i];
    return bodies.collect(r, origin);
  };
  Aging aging;
  // A bound of 300 bytes, room for three answers of 100.
  BridgeBodies bodies = aging.bodies(300);
  bodies.park(nth_id(0), std::string(100, 'a'));
  aging.now += std::chrono::seconds(30);
  bodies.park(nth_id(1), std::string(100, 'b'));
  // At 61 s the first answer is 61 s old and the second 31 s.
  aging.now += std::chrono::seconds(31);
  EXPECT_EQ(collect(bodies, 1), std::string(100, 'b')) << "30 s old is young enough";
  EXPECT_FALSE(collect(bodies, 0)) << "61 s unfetched";
  EXPECT_EQ(aging.lines, (std::vector<std::string>{"bridge: a long answer (100 bytes) is dropped, not fetched in 60 s"}));

  // Its bytes went with it: three answers fit again, and a fourth pushes out the oldest.
  aging.lines.clear();
  // Parking again under ids 0 and 1 is accepted, unlike keep under a spent id.
  for (std::size_t i = 0; i < 3; ++i) bodies.park(nth_id(i), std::string(100, 'x'));
  EXPECT_TRUE(aging.lines.empty());
  // 400 bytes would pass the 300 bound, so the oldest, nth_id(0), is dropped.
  bodies.park(nth_id(3), std::string(100, 'x'));
  EXPECT_EQ(aging.lines,
            (std::vector<std::string>{"bridge: a long answer (100 bytes) is dropped, past the bound of what may wait"}));
  EXPECT_FALSE(collect(bodies, 0));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(collect(bodies, i)) << i;
}

// Refused fetches leave the answer in place; only the matching GET takes it, and only once.
TEST(BridgeBodies, ALongAnswerIsFetchedOnceByTheBridgeScriptOfItsView) {
  Posted p;
  p.path = std::string(bridge_answer_prefix) + id_a;
  BodyRequest fetch = p.request();
  fetch.method = "GET";
  // The GET carries no Origin header, and collect accepts that.
  fetch.origin = nullptr;
  fetch.command = nullptr;
  fetch.argument = nullptr;
  const std::string other_key = make_bridge_key();
  BridgeBodies bodies;
  bodies.park(id_a, "{\"ok\":1}");
  auto refused = [&](auto change) {
    BodyRequest r = fetch;
    change(r);
    return !bodies.collect(r, origin).has_value();
  };
  EXPECT_TRUE(refused([](BodyRequest& r) { r.key = nullptr; })) << "a frame without the key";
  EXPECT_TRUE(refused([&](BodyRequest& r) { r.key = other_key.c_str(); })) << "another key";
  EXPECT_TRUE(refused([](BodyRequest& r) { r.origin = "null"; })) << "a sandboxed frame";
  EXPECT_TRUE(refused([](BodyRequest& r) { r.main_view = false; })) << "another view";
  EXPECT_TRUE(refused([](BodyRequest& r) { r.method = "POST"; })) << "a POST";
  // The answer prefix alone, with no id after it.
  EXPECT_TRUE(refused([](BodyRequest& r) { r.path = "/bridge/answer/"; })) << "no id";
  EXPECT_EQ(bodies.collect(fetch, origin), "{\"ok\":1}") << "the bridge script, after all those";
  EXPECT_FALSE(bodies.collect(fetch, origin)) << "fetched again";

}

TEST(BridgeBodies, LongAnswersWaitForTheirFetchesUntilTheirBytesPassTheBound) {
  Posted p;
  BodyRequest fetch = p.request();
  fetch.method = "GET";
  fetch.origin = nullptr;
  fetch.command = nullptr;
  fetch.argument = nullptr;
  // Ids of 29 'c's and three hex digits of i, so up to 4096 distinct ids.
  auto nth = [](std::size_t i) { return std::string(29, 'c') + "0123456789abcdef"[i / 256] + "0123456789abcdef"[i / 16 % 16] + "0123456789abcdef"[i % 16]; };
  auto collect = [&](BridgeBodies& bodies, std::size_t i) {
    const std::string path = std::string(bridge_answer_prefix) + nth(i);
    BodyRequest r = fetch;
    r.path = path;
    return bodies.collect(r, origin);
  };
  // A flood: far more answers than bodies may wait, none fetched yet; each is there once.
  BridgeBodies flooded;
  // Far more than max_waiting, showing parked answers are not capped by that count, only by their
  // bytes.
  const std::size_t flood = 40 * BridgeBodies::max_waiting;
  for (std::size_t i = 0; i < flood; ++i) flooded.park(nth(i), std::string(100, 'x'));
  for (std::size_t i = 0; i < flood; ++i) EXPECT_EQ(collect(flooded, i), std::string(100, 'x')) << i;

  // A page that stops fetching: past the bound, the oldest go; fetched ones make room.
  BridgeBodies bounded(300);
  // 300 bytes parked, exactly the bound.
  for (std::size_t i = 0; i < 3; ++i) bounded.park(nth(i), std::string(100, 'x'));
  EXPECT_TRUE(collect(bounded, 1)) << "fetched: its bytes no longer wait";
  // With answer 1 fetched, 200 bytes wait, so answer 3 brings it back to 300 without dropping
  // anything.
  bounded.park(nth(3), std::string(100, 'x'));
  EXPECT_TRUE(collect(bounded, 0)) << "still within the bound";
  bounded.park(nth(4), std::string(150, 'x'));  // 2, 3 and 4 would be 350 bytes
  // Answer 0 was fetched, so 2 and 3 held 200 bytes; dropping 2, the oldest, leaves 3 and 4 at
  // 250, within the bound.
  EXPECT_FALSE(collect(bounded, 2)) << "the oldest left unfetched, past the bound";
  EXPECT_TRUE(collect(bounded, 3));
  EXPECT_TRUE(collect(bounded, 4));
}

}  // namespace
}  // namespace qs::gtk
