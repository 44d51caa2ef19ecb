// The router and the argument readers: every refusal text of the bridge,
// and type and range checks that nlohmann alone would not make.
#include "shell/app.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <future>
#include <mutex>
#include <thread>

namespace qs {
namespace {

// State that play reads through c.state<Flag>("flag"); it stays false until a test sets it on the
// instance manage_new gives back.
struct Flag {
  bool value = false;
};

// What a value reply carried: whether the call succeeded, and either the answer or the refusal,
// which is a JSON string for router and reader refusals.
struct Reply {
  bool ok;
  Json value;
};

// Each test gets a fresh App, so state managed or plugins added in one test never reach another.
class BridgeTest : public ::testing::Test {
 protected:
  // Registers four plugins reached as "plugin:<name>|<command>" and one application command
  // reached by its bare name; the bodies are small enough that each reply shows which route or
  // argument reader ran.
  BridgeTest() {
    app.add_plugin({"window",
                    {{"drag", Mode::Sync, [](Call&) { return ok(); }},
                     {"check_size", Mode::Async, [](Call&) { return ok("Default"); }}}});
    app.add_plugin({"library",
                    {{"get_effect_data", Mode::Async, [](Call& c) {
                        // The reader refuses anything that is not an integer in 0..255 before the
                        // body runs, so only in-range indices reach the check below.
                        auto index = c.arg<std::uint8_t>("signalIndex");
                        // Indices 204 through 255 pass the reader but come back as a failure whose
                        // value is an object rather than text.
                        if (index > 203) return Answer(fail(Json{{"NotAvailable", index}}));
                        return ok(index);
                      }}}});
    app.add_plugin({"file",
                    {{"save_file", Mode::Async, [](Call& c) {
                        // Reading as Json accepts any present value, even 1, so only a missing
                        // pattern or file can be refused.
                        auto pattern = c.arg<Json>("pattern");
                        auto file = c.arg<Json>("file");
                        auto force = c.optional_arg<bool>("forceAsk");
                        // An absent optional becomes null here, which lets the tests tell a
                        // missing or null forceAsk from a given true.
                        return ok(Json{{"force", force ? Json(*force) : Json(nullptr)}});
                      }}}});
    app.add_plugin({"sdk",
                    {{"play", Mode::Sync, [](Call& c) {
                        auto start = c.arg<float>("start");
                        auto& flag = c.state<Flag>("flag");
                        // With the flag set the reply is the start read as float; 1.5 is exact in
                        // float, so it compares equal to Json(1.5).
                        return ok(flag.value ? start : -1.0f);
                      }}}});
    // Bare names route only to this list, which is why "check_size" without the plugin prefix is
    // refused even though the window plugin has it.
    app.set_commands({{"can_use_usb", Mode::Sync, [](Call&) { return ok(true); }}});
  }

  // Blocks until the value reply has run, for sync and async commands alike; the reply captures
  // the promise by reference, which holds because get() returns only after set_value.
  Reply invoke(const std::string& name, Json args = Json::object()) {
    std::promise<Reply> promise;
    auto future = promise.get_future();
    app.invoke(name, std::move(args), "main", [&](bool ok, const Json& v) { promise.set_value({ok, v}); });
    return future.get();
  }

  App app;
};

// Names match exactly: an unknown plugin is reported before its command is looked at, and a
// command differing by a letter, a suffix or a capital is refused.
TEST_F(BridgeTest, RefusesUnknownNamesWithTheBridgeTexts) {
  struct Case {
    std::string name;
    std::string text;
  } cases[] = {
      {"plugin:windows|drag", "plugin windows not found"},
      {"plugin:window|fly", "command fly not found"},
      {"plugin:window|check_siz", "command check_siz not found"},
      {"plugin:window|check_sizes", "command check_sizes not found"},
      {"plugin:window|Check_size", "command Check_size not found"},
      {"check_size", "command check_size not found"},  // bare names go to the application
      {"can_use_usbx", "command can_use_usbx not found"},
      {"plugin:mac|anything", "plugin mac not found"},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.name);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.value, Json(c.text)) << c.name;
  }
}

// drag answers ok() with no value, which arrives as JSON null.
TEST_F(BridgeTest, RoutesPluginAndApplicationCommands) {
  EXPECT_EQ(invoke("plugin:window|check_size").value, Json("Default"));
  EXPECT_EQ(invoke("plugin:window|drag").value, Json(nullptr));
  EXPECT_EQ(invoke("can_use_usb").value, Json(true));
}

// Every refusal reads "invalid args `<key>` for command `<command>`: <reason>"; a number outside a
// width's range is an invalid value, one of the wrong kind an invalid type, and an args array
// counts as missing the key.
TEST_F(BridgeTest, RefusesMissingAndMistypedArguments) {
  struct Case {
    std::string name;
    Json args;
    std::string text;
  } cases[] = {
      {"plugin:file|save_file", {{"file", Json::object()}},
       "invalid args `pattern` for command `save_file`: command save_file missing required key pattern"},
      {"plugin:file|save_file", {{"pattern", Json::object()}},
       "invalid args `file` for command `save_file`: command save_file missing required key file"},
      {"plugin:file|save_file", {{"pattern", 1}, {"file", 1}, {"forceAsk", "yes"}},
       "invalid args `forceAsk` for command `save_file`: invalid type: string \"yes\", expected a boolean"},
      {"plugin:library|get_effect_data", {{"signalIndex", 300}},
       "invalid args `signalIndex` for command `get_effect_data`: invalid value: integer `300`, expected u8"},
      {"plugin:library|get_effect_data", {{"signalIndex", -1}},
       "invalid args `signalIndex` for command `get_effect_data`: invalid value: integer `-1`, expected u8"},
      {"plugin:library|get_effect_data", {{"signalIndex", 1.5}},
       "invalid args `signalIndex` for command `get_effect_data`: invalid type: floating point `1.5`, expected u8"},
      {"plugin:library|get_effect_data", {{"signalIndex", true}},
       "invalid args `signalIndex` for command `get_effect_data`: invalid type: boolean `true`, expected u8"},
      {"plugin:library|get_effect_data", {{"signalIndex", nullptr}},
       "invalid args `signalIndex` for command `get_effect_data`: invalid type: null, expected u8"},
      {"plugin:library|get_effect_data", Json::array(),
       "invalid args `signalIndex` for command `get_effect_data`: command get_effect_data missing required key "
       "signalIndex"},
      {"plugin:sdk|play", {{"start", "0"}},
       "invalid args `start` for command `play`: invalid type: string \"0\", expected f32"},
  };
  for (const auto& c : cases) {
    auto r = invoke(c.name, c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    EXPECT_EQ(r.value, Json(c.text)) << c.args.dump();
  }
}

// Missing and null forceAsk both read as an empty optional; only a boolean gives it a value.
TEST_F(BridgeTest, OptionalArgumentIsAbsentWhenMissingOrNull) {
  Json base = {{"pattern", Json::object()}, {"file", Json::object()}};
  EXPECT_EQ(invoke("plugin:file|save_file", base).value, Json({{"force", nullptr}}));
  auto with_null = base;
  with_null["forceAsk"] = nullptr;
  EXPECT_EQ(invoke("plugin:file|save_file", with_null).value, Json({{"force", nullptr}}));
  auto with_true = base;
  with_true["forceAsk"] = true;
  EXPECT_EQ(invoke("plugin:file|save_file", with_true).value, Json({{"force", true}}));
}

// The body's failure value goes back as it is, an object rather than text: 204 is the first index
// above the body's limit and 255 the last the u8 reader lets through.
TEST_F(BridgeTest, ErrorValuesTravelAsTheyAre) {
  auto r = invoke("plugin:library|get_effect_data", {{"signalIndex", 204}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json({{"NotAvailable", 204}}));
  EXPECT_EQ(invoke("plugin:library|get_effect_data", {{"signalIndex", 255}}).value, Json({{"NotAvailable", 255}}));
}

// Until a Flag is managed the state lookup refuses the call with this text; afterwards the same
// call reaches the body and answers its start.
TEST_F(BridgeTest, RefusesACommandWhoseStateIsNotManaged) {
  auto r = invoke("plugin:sdk|play", {{"start", 1.5}});
  EXPECT_EQ(r.value, Json("state not managed for field `flag` on command `play`. You must call `.manage()` before "
                          "using this command"));
  app.manage_new<Flag>().value = true;
  EXPECT_EQ(invoke("plugin:sdk|play", {{"start", 1.5}}).value, Json(1.5));
}

// Each width checks its own bounds: 255 fits u8 but 256 does not, int8 runs -128..127, int32's
// minimum is read exactly, uint64 refuses -1 and int64 refuses UINT64_MAX.
TEST(ValueReader, IntegersCheckRangeForEveryWidth) {
  EXPECT_EQ(*read_value<std::uint8_t>(Json(255)), 255);
  EXPECT_FALSE(read_value<std::uint8_t>(Json(256)));
  EXPECT_EQ(*read_value<std::int8_t>(Json(-128)), -128);
  EXPECT_FALSE(read_value<std::int8_t>(Json(128)));
  EXPECT_EQ(*read_value<std::int32_t>(Json(-2147483648LL)), INT32_MIN);
  EXPECT_FALSE(read_value<std::int32_t>(Json(2147483648LL)));
  EXPECT_FALSE(read_value<std::uint64_t>(Json(-1)));
  EXPECT_EQ(*read_value<std::uint64_t>(Json(UINT64_MAX)), UINT64_MAX);
  EXPECT_FALSE(read_value<std::int64_t>(Json(UINT64_MAX)));
}

TEST(ValueReader, FloatsTakeAnyNumberAndOptionalsTakeNull) {
  // Floats take integers as well as doubles; 0.1 narrows to the nearest float, the same value 0.1f
  // names.
  EXPECT_EQ(*read_value<float>(Json(2)), 2.0f);
  EXPECT_EQ(*read_value<float>(Json(0.1)), 0.1f);
  EXPECT_FALSE(read_value<float>(Json("1")));
  EXPECT_EQ(*read_value<std::optional<int>>(Json(nullptr)), std::nullopt);
  // A vector reports the failing element's reason with the element type, i32, and no index.
  EXPECT_EQ(read_value<std::vector<int>>(Json({1, "x"})).error(), "invalid type: string \"x\", expected i32");
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

// Doubles beyond float range become infinities, while values just above FLT_MAX round down to it.
TEST(ValueReader, FloatsBeyondTheirRangeRoundLikeTheConversion) {
  EXPECT_EQ(*read_value<float>(Json(1e300)), INFINITY);
  EXPECT_EQ(*read_value<float>(Json(-1e300)), -INFINITY);
  EXPECT_EQ(*read_value<float>(Json(3.4028235e38)), FLT_MAX);
  // 3.40282356e38 is still below the halfway point between FLT_MAX and 2^128, so it rounds to
  // FLT_MAX.
  EXPECT_EQ(*read_value<float>(Json(3.40282356e38)), FLT_MAX);
  // 0x1.ffffffp127 lies exactly halfway between FLT_MAX (0x1.fffffep127) and 2^128; the tie goes
  // to the even mantissa, which overflows to infinity.
  EXPECT_EQ(*read_value<float>(Json(0x1.ffffffp127)), INFINITY);
}

TEST_F(BridgeTest, AnswersEveryCallEvenWhenABodyThrowsSomethingOdd) {
  // Throwing an int, not a std::exception, still yields the generic refusal text.
  app.add_plugin({"odd", {{"throw", Mode::Async, [](Call&) -> Answer { throw 42; }}}});
  EXPECT_EQ(invoke("plugin:odd|throw").value, Json("command throw failed"));
}

TEST_F(BridgeTest, AnAnswerWrittenAsTextGoesAsWrittenOrAsItsValue) {
  // Float digits and the non-ASCII name would likely change if the value were re-serialized, so
  // equality below shows the text was passed on untouched.
  const std::string text = R"({"pattern":{"speed":2.4231250286102295,"name":"Été"},"n":[1,2]})";
  app.add_plugin({"text",
                  {{"sync", Mode::Sync, [&](Call& c) { return c.answer_text(text); }},
                   {"async", Mode::Async, [&](Call& c) { return c.answer_text(text); }},
                   {"refused", Mode::Async, [&](Call& c) -> Answer {
                      // The text written here is discarded, since the failure returned afterwards
                      // decides the answer.
                      c.answer_text(text);
                      return fail("NoFile");
                    }},
                   {"broken", Mode::Async, [](Call& c) { return c.answer_text("{\"cut"); }}}});
  for (std::string mode : {"sync", "async"}) {
    // A caller that takes text gets the very characters; its value reply is not called.
    std::promise<std::string> written;
    // Given a text reply as fifth argument, the call answers there only; the value reply fails the
    // test if it runs.
    app.invoke("plugin:text|" + mode, Json::object(), "main", [](bool, const Json&) { FAIL() << "value reply"; },
               [&](std::string t) { written.set_value(std::move(t)); });
    EXPECT_EQ(written.get_future().get(), text) << mode;
    // Any other gets the value the text holds.
    auto r = invoke("plugin:text|" + mode);
    EXPECT_TRUE(r.ok) << mode;
    // Without a text reply the caller gets the text parsed, so the comparison is of values, not
    // characters.
    EXPECT_EQ(r.value, Json::parse(text)) << mode;
  }
  // A failure answered after all is the answer, text or no text.
  std::promise<Reply> refused;
  // Here the value reply is expected and the text reply must not run.
  app.invoke("plugin:text|refused", Json::object(), "main", [&](bool ok, const Json& v) { refused.set_value({ok, v}); },
             [](std::string) { FAIL() << "text reply"; });
  auto r = refused.get_future().get();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.value, Json("NoFile"));
  EXPECT_EQ(invoke("plugin:text|broken").value, Json("command broken failed: its answer is no JSON"));
}

TEST_F(BridgeTest, AsyncCommandsAnswerWhenTheirBodiesEnd) {
  std::promise<void> release;
  // Shared so the slow body can hold its own copy and wait on it from a worker thread.
  auto gate = release.get_future().share();
  app.add_plugin({"order",
                  {{"slow", Mode::Async, [gate](Call&) { gate.wait(); return ok("slow"); }},
                   {"fast", Mode::Async, [](Call&) { return ok("fast"); }}}});
  std::mutex m;
  std::vector<std::string> answers;
  std::promise<void> both;
  // The second answer releases the test, which then ends: nothing here may
  // touch the test's locals after that (not even unlocking `m`).
  auto record = [&](bool, const Json& v) {
    bool second;
    {
      std::lock_guard lock(m);
      answers.push_back(v.get<std::string>());
      second = answers.size() == 2;
    }
    if (second) both.set_value();
  };
  app.invoke("plugin:order|slow", Json::object(), "main", record);
  app.invoke("plugin:order|fast", Json::object(), "main", record);
  {
    // The fast one answers while the slow one still waits.
    for (int i = 0; i < 1000; ++i) {
      {
        std::lock_guard lock(m);
        if (!answers.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Only now may the slow body finish, so fast should already be first in the list.
  release.set_value();
  both.get_future().wait();
  EXPECT_EQ(answers, (std::vector<std::string>{"fast", "slow"}));
}

// One more call than there are workers: each worker blocks in a body, and the last call is still
// queued when shutdown begins.
TEST(Bridge, ACallDroppedAtShutdownStillAnswers) {
  App app;
  std::promise<void> release;
  auto gate = release.get_future().share();
  // Incremented from worker threads, so atomic; the wait below loops until every worker sits in a
  // body.
  std::atomic<std::size_t> entered{0};
  app.add_plugin({"p", {{"wait", Mode::Async, [gate, &entered](Call&) {
                           ++entered;
                           gate.wait();
                           return ok();
                         }}}});
  const std::size_t workers = app.runtime().worker_count();
  std::vector<std::promise<Reply>> replies(workers + 1);
  for (auto& r : replies)
    app.invoke("plugin:p|wait", Json::object(), "main", [&r](bool ok, const Json& v) { r.set_value({ok, v}); });
  while (entered < workers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The gate opens on another thread 50 ms later, so shutdown starts while the bodies still wait.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
  });
  app.shutdown();
  releaser.join();
  int cancelled = 0;
  for (auto& r : replies) {
    // get() would block for good if any call were never answered, so reaching the count shows each
    // was.
    auto reply = r.get_future().get();
    if (!reply.ok) {
      EXPECT_EQ(reply.value, Json("command wait was cancelled"));
      ++cancelled;
    }
  }
  EXPECT_EQ(cancelled, 1);  // the one still queued; the others ran
}

}  // namespace
}  // namespace qs
