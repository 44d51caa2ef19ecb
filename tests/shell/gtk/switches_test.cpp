// The shell's test switches: taken out of the command line by a build that
// has them, refused with the switch's name by one that does not.
#include "shell/gtk/switches.hpp"

#include <gtest/gtest.h>

namespace qs::gtk {
namespace {

using Args = std::vector<std::string>;

TEST(Switches, ABuildWithThemTakesThemOutOfTheCommandLine) {
  struct Case {
    Args args;
    bool automation;
    std::optional<std::filesystem::path> answers;
    Args rest;
  };
  const Case cases[] = {
      {{"qs", "a.opn"}, false, std::nullopt, {"qs", "a.opn"}},
      {{"qs", "--automation", "--dialog-answers", "/tmp/answers", "a.opn"}, true, "/tmp/answers", {"qs", "a.opn"}},
      {{"qs", "--dialog-answers"}, false, std::nullopt, {"qs", "--dialog-answers"}},  // no file: not the switch
      {{"--automation"}, false, std::nullopt, {"--automation"}},                      // the program's own path
  };
  for (const auto& c : cases) {
    auto line = take_switches(c.args, true);
    ASSERT_TRUE(line) << line.error();
    EXPECT_EQ(line->options.automation, c.automation) << c.args[1 % c.args.size()];
    EXPECT_EQ(line->options.dialog_answers, c.answers);
    EXPECT_EQ(line->rest, c.rest);
  }
}

TEST(Switches, ABuildWithoutThemRefusesEachByName) {
  const std::pair<Args, std::string> refused[] = {
      {{"qs", "--automation"}, "--automation"},
      {{"qs", "a.opn", "--dialog-answers", "/tmp/answers"}, "--dialog-answers"},
      {{"qs", "--dialog-answers"}, "--dialog-answers"},
  };
  for (const auto& [args, name] : refused) {
    auto line = take_switches(args, false);
    ASSERT_FALSE(line) << name;
    EXPECT_EQ(line.error(), name + " is a switch of development and test builds; this build does not take it");
  }
  auto plain = take_switches({"qs", "a.opn"}, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->rest, (Args{"qs", "a.opn"}));
}

}  // namespace
}  // namespace qs::gtk
