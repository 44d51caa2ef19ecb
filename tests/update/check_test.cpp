// The whole check against a fake update service on 127.0.0.1: what the user
// is asked, what is downloaded, what is installed, and that every failure
// shows nothing and changes nothing.
#include "update/check.hpp"

#include "document/document.hpp"
#include "fixtures.hpp"
#include "shell/app.hpp"
#include "shell/headless_host.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

namespace qs::update {
namespace {

using test::Bytes;

// One dialog as the window side reported it, copied out of the event so it can be compared after
// the check.
struct Dialog {
  std::string title;
  std::string text;
};

// The exact question expected for the running 1.2.1 against the offered 1.3.0, with the notes that
// offer_json sends.
const char* const update_title = "A new version of Quelvari Studio is available! ";
const char* const update_text =
    "Quelvari Studio 1.3.0 is now available -- you have 1.2.1.\n\nWould you like to install it now?\n\n"
    "Release Notes:\nFaster playback.";

// Each test gets its own temporary folder holding a file named like the program, a service on a
// loopback port, and an App launched on a HeadlessHost whose loop runs on window_thread_. The
// host's callback runs on that thread while the test thread reads, hence mutex_ around dialogs_.
class UpdateCheck : public ::testing::Test {
 protected:
  UpdateCheck()
      : host_([this](const std::string& kind, const std::string&, const Json& value) {
          std::lock_guard lock(mutex_);
          if (kind == "dialog") dialogs_.push_back({value["title"], value["text"]});
        }) {}

  // The program file starts as "old program" so a test can tell whether an install replaced it.
  // host_.run blocks until quit, so it gets its own thread.
  void SetUp() override {
    std::ofstream(program_) << "old program";
    app_.manage_new<Unsaved>();
    ASSERT_TRUE(app_.launch(host_, [this]() -> Result<void> {
      host_.create_window("main");
      return {};
    }));
    window_thread_ = std::thread([this] { host_.run(); });
  }

  // quit ends the host's loop so that the join can return. The app is shut down only once its
  // window thread has ended.
  void TearDown() override {
    host_.quit();
    window_thread_.join();
    app_.shutdown();
  }

  // Points the check at the service's origin, allows plain http only because that origin is
  // loopback, and aims any install at the temporary program file. The shared test key lets
  // packages signed by offer verify.
  Config config() const {
    Config c;
    c.origin = service_.origin();
    c.public_key = key().public_key();
    c.product_name = "Quelvari Studio";
    c.current_version = "1.2.1";
    c.arch = "x86_64";
    c.target = "linux";
    c.program = program_;
    c.loopback_http = true;
    return c;
  }

  // A newer version whose package holds `program`, signed with our key.
  void offer(const std::string& program = "new program") {
    // The package holds one entry named like the program. Signing exactly the bytes the service
    // serves makes the signature match the download.
    package_ = test::make_package({{"quelvari-studio", program}});
    service_.serve_package(package_);
    offer_json(test::base64(key().sign(package_)));
  }
  // An empty signature leaves the field out, and an empty url falls back to the service's own
  // package address. A test can thus vary the signature or the url alone.
  void offer_json(const std::string& signature_base64, const std::string& url = "") {
    Json answer{{"version", "1.3.0"}, {"notes", "Faster playback."}};
    answer["url"] = url.empty() ? service_.package_url() : url;
    if (!signature_base64.empty()) answer["signature"] = signature_base64;
    service_.answer(200, answer.dump());
  }

  // Runs the check, then lets the window thread carry out what it queued.
  Result<Outcome> check(std::stop_token stop = {}) { return check_with(config(), stop); }
  // Waiting on a promise that a dispatched task fulfils holds the test thread until the window
  // thread has reached that task. The wait also keeps settled alive for the lambda that captures
  // it by reference.
  Result<Outcome> check_with(const Config& c, std::stop_token stop = {}) {
    auto outcome = run_check(c, app_, stop);
    std::promise<void> settled;
    host_.dispatch([&] { settled.set_value(); });
    settled.get_future().wait();
    return outcome;
  }

  // Returns a copy taken under the lock, since the window thread may still append.
  std::vector<Dialog> dialogs() {
    std::lock_guard lock(mutex_);
    return dialogs_;
  }
  // The program file still holds its old text, the folder holds no other file, such as a download
  // or a leftover, and the main window is still open.
  void expect_nothing_changed() {
    EXPECT_EQ(test::read_file(program_), "old program");
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"quelvari-studio"});
    EXPECT_TRUE(host_.has_window("main"));
  }

  // The key is made once, on first use, because making it runs an external command; every test
  // then shares it.
  static const test::TestKey& key() {
    static test::TestKey k;
    return k;
  }

  // dir_ must stay declared before program_, whose initializer reads dir_'s path.
  test::TempDir dir_;
  std::filesystem::path program_ = dir_.path() / "quelvari-studio";
  test::FakeService service_;
  Bytes package_;
  HeadlessHost host_;
  App app_;
  std::thread window_thread_;
  std::mutex mutex_;  // guards dialogs_
  std::vector<Dialog> dialogs_;
};

// Consent leads to two requests in order: the version query with an Accept of application/json,
// then the package. Afterwards the program file holds the new content, the folder still holds only
// that file, and the main window is closed.
TEST_F(UpdateCheck, ANewerVersionWithConsentIsInstalledAndTheProgramEnds) {
  offer("new program");
  host_.dialogs().add_answer("ok");
  auto outcome = check();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, Outcome::Installed);

  auto seen = service_.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/studio/get_version/x86_64/linux/1.2.1");
  EXPECT_EQ(seen[0].accept, "application/json");
  EXPECT_EQ(seen[1].path, "/package.tar.gz");
  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, update_title);
  EXPECT_EQ(shown[0].text, update_text);

  EXPECT_EQ(test::read_file(program_), "new program");
  EXPECT_EQ(dir_.names(), std::vector<std::string>{"quelvari-studio"});
  EXPECT_FALSE(host_.has_window("main"));
}

// Four answers count as up to date: 204 with no body, the running version itself, an older 1.2.0,
// and 1.2.1-rc.2, a prerelease that ranks below the running 1.2.1.
TEST_F(UpdateCheck, NothingNewerAsksNothingAndDownloadsNothing) {
  const std::pair<int, std::string> answers[] = {
      {204, ""},
      {200, R"({"version":"1.2.1","notes":"","url":"","signature":""})"},
      {200, R"({"version":"1.2.0"})"},
      {200, R"({"version":"1.2.1-rc.2"})"},
  };
  for (const auto& [status, body] : answers) {
    service_.answer(status, body);
    auto outcome = check();
    ASSERT_TRUE(outcome) << body << ": " << outcome.error();
    EXPECT_EQ(*outcome, Outcome::UpToDate) << body;
  }
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(service_.package_requested());
  expect_nothing_changed();
}

// Cancel gives Declined, not an error, and the package is never fetched.
TEST_F(UpdateCheck, ARefusalDownloadsNothing) {
  offer();
  host_.dialogs().add_answer("cancel");
  auto outcome = check();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, Outcome::Declined);
  EXPECT_EQ(dialogs().size(), 1u);
  EXPECT_FALSE(service_.package_requested());
  expect_nothing_changed();
}

// The offer's signature covers package_, but the service now serves other bytes. The question is
// shown and the package downloaded, then verification fails with "bad signature" and the program
// is left as it was.
TEST_F(UpdateCheck, ABadSignatureInstallsNothing) {
  offer();
  Bytes other = test::make_package({{"quelvari-studio", "tampered program"}});
  service_.serve_package(other);  // the signature is of the package offered
  host_.dialogs().add_answer("ok");
  auto outcome = check();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), "bad signature");
  EXPECT_EQ(dialogs().size(), 1u);
  EXPECT_TRUE(service_.package_requested());
  expect_nothing_changed();
}

// What cannot be verified is not offered: the user is asked nothing.
TEST_F(UpdateCheck, AnOfferThatCannotBeVerifiedIsNotShown) {
  // A missing signature, text that is not a signature, a signature by another key, and a good
  // signature paired with a url over plain http to a non-loopback host or with a file url: each
  // makes the check fail before any question or download.
  offer();
  std::string good = test::base64(key().sign(package_));
  test::TestKey other;
  const std::pair<std::string, std::string> offers[] = {
      {"", ""},                                                   // no signature
      {test::base64("untrusted comment: nothing else\n"), ""},    // not a signature
      {test::base64(other.sign(package_)), ""},                  // another key
      {good, "http://updates.example/package.tar.gz"},           // a package over plain http
      {good, "file:///bin/sh"},
  };
  for (const auto& [signature, url] : offers) {
    offer_json(signature, url);
    EXPECT_FALSE(check()) << signature << " " << url;
  }
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(service_.package_requested());
  expect_nothing_changed();
}

// What the service says of a package counts only as far as its signature
// says it too: an older package, signed for what it was, is not shown.
TEST_F(UpdateCheck, AnOlderSignedPackageOfferedAsNewerIsNotShown) {
  // The old package is signed with a comment naming version 1.2.0. forged swaps that text for
  // 99.0.0 after signing, and 13 is the length of "version:1.2.0", so exactly that text is
  // replaced. Only the signature over the comment can reveal the change.
  package_ = test::make_package({{"quelvari-studio", "old program"}});
  service_.serve_package(package_);
  const std::string old_signature = key().sign(package_, false, "timestamp:1600000000\tfile:studio-1.2.0.tar.gz\tversion:1.2.0");
  std::string forged = old_signature;
  forged.replace(forged.find("version:1.2.0"), 13, "version:99.0.0");
  const struct {
    const char* what;
    std::string version;
    std::string signature;
    std::string refusal;
  } offers[] = {
      {"signed 1.2.0, offered 99.0.0", "99.0.0", old_signature, "the package is signed for another version"},
      {"signed 1.2.1, the running one", "99.0.0", key().sign(package_, false, "version:1.2.1"),
       "the package is signed for another version"},
      {"signed without a version", "1.3.0", key().sign(package_, false, "release"), "the signature names no version"},
      {"signed with two versions", "99.0.0", key().sign(package_, false, "version:1.2.0 version:99.0.0"),
       "the signature names more than one version"},
      {"a trusted comment changed to 99.0.0", "99.0.0", forged, "bad trusted comment signature"},
  };
  // Each case answers with its own version and base64 signature. The queued ok is never reached,
  // since every refusal comes before a dialog, as the final empty check confirms.
  for (const auto& o : offers) {
    service_.answer(200, Json{{"version", o.version}, {"notes", ""}, {"url", service_.package_url()},
                              {"signature", test::base64(o.signature)}}
                             .dump());
    host_.dialogs().add_answer("ok");
    auto outcome = check();
    ASSERT_FALSE(outcome) << o.what;
    EXPECT_EQ(outcome.error(), o.refusal) << o.what;
  }
  EXPECT_TRUE(dialogs().empty());
  EXPECT_FALSE(service_.package_requested());
  expect_nothing_changed();
}

TEST_F(UpdateCheck, AServiceThatIsDownOrAnswersBadlyShowsNothing) {
  // 2 << 20 is 2097152 spaces. Like the broken JSON and the two-part version, that body must fail
  // the check, as must a 500 status carrying a valid body and a stopped service.
  for (const auto& body : {std::string("{not json"), std::string(R"({"version":"1.3"})"), std::string(2 << 20, ' ')}) {
    service_.answer(200, body);
    EXPECT_FALSE(check());
  }
  service_.answer(500, R"({"version":"1.3.0"})");
  EXPECT_FALSE(check());
  service_.stop();
  EXPECT_FALSE(check());
  EXPECT_TRUE(dialogs().empty());
  expect_nothing_changed();
}

// With Unsaved set, consenting to the update brings a second question about exiting. Cancelling it
// gives Declined, and nothing is downloaded.
TEST_F(UpdateCheck, UnsavedChangesAskTheExitQuestionAndCancelKeepsEverything) {
  app_.try_state<Unsaved>()->value = true;
  offer();
  host_.dialogs().add_answer("ok");
  host_.dialogs().add_answer("cancel");
  auto outcome = check();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, Outcome::Declined);
  auto shown = dialogs();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, update_title);
  EXPECT_EQ(shown[1].title, "Exit");
  EXPECT_EQ(shown[1].text, "You have unsaved changes, do you want to continue? Theses changes will be lost");
  EXPECT_FALSE(service_.package_requested());
  expect_nothing_changed();
}

// Consenting to both questions goes on to install, as it would with no unsaved changes.
TEST_F(UpdateCheck, UnsavedChangesGivenUpInstall) {
  app_.try_state<Unsaved>()->value = true;
  offer("new program");
  host_.dialogs().add_answer("ok");
  host_.dialogs().add_answer("ok");
  auto outcome = check();
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, Outcome::Installed);
  EXPECT_EQ(dialogs().size(), 2u);
  EXPECT_EQ(test::read_file(program_), "new program");
}

// The package verifies, but its two entries a and b include none named like the program, so the
// check fails and the old file stays.
TEST_F(UpdateCheck, ASignedPackageThatIsNotAProgramLeavesTheOldOne) {
  package_ = test::make_package({{"a", "one"}, {"b", "two"}});
  service_.serve_package(package_);
  offer_json(test::base64(key().sign(package_)));
  host_.dialogs().add_answer("ok");
  EXPECT_FALSE(check());
  expect_nothing_changed();
}

// An empty key gives Disabled before any request. A key that cannot be read is an error, also
// before any request.
TEST_F(UpdateCheck, WithoutAKeyNothingIsAskedOfAnyone) {
  offer();
  Config c = config();
  c.public_key.clear();
  auto outcome = check_with(c);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome::Disabled);
  EXPECT_TRUE(service_.requests().empty());

  c.public_key = "not a key";
  EXPECT_FALSE(check_with(c));
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_TRUE(dialogs().empty());
}

// When packaged_folder names the program's own folder, by its path or through a symbolic link to
// it, the check gives Managed without contacting the service. The link is made beside dir_, not in
// it, so the folder listing stays at one file.
TEST_F(UpdateCheck, AProgramOfAnInstalledPackageIsNeverOffered) {
  offer();
  // The package's folder, by its own path or through a link to it.
  std::filesystem::path link = dir_.path().parent_path() / (dir_.path().filename().string() + "-link");
  std::filesystem::create_directory_symlink(dir_.path(), link);
  for (const auto& folder : {dir_.path(), link}) {
    Config c = config();
    c.packaged_folder = folder;
    auto outcome = check_with(c);
    ASSERT_TRUE(outcome) << folder;
    EXPECT_EQ(*outcome, Outcome::Managed) << folder;
  }
  std::filesystem::remove(link);
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_TRUE(dialogs().empty());
  expect_nothing_changed();

  // A program elsewhere is offered the update.
  Config c = config();
  // bin under dir_ is not the program's folder, so the check goes on to the service and asks. The
  // cancel ends it, and the outcome is discarded.
  c.packaged_folder = dir_.path() / "bin";
  host_.dialogs().add_answer("cancel");
  (void)check_with(c);
  EXPECT_FALSE(service_.requests().empty());
  EXPECT_EQ(dialogs().size(), 1u);
}

// product_config gives the build's own settings, with the program resolved through /proc/self/exe.
// In a build without a key, the check gives Disabled and shows nothing.
TEST_F(UpdateCheck, TheBuildsDefaultsReachNothing) {
  Config c = product_config();
  EXPECT_EQ(c.current_version, "1.2.1");
  EXPECT_EQ(c.target, "linux");
  EXPECT_FALSE(c.loopback_http);
  EXPECT_EQ(c.packaged_folder, "/usr/bin");
  EXPECT_TRUE(std::filesystem::equivalent(c.program, "/proc/self/exe"));
  if (!c.public_key.empty()) GTEST_SKIP() << "built with an update key";
  auto outcome = check_with(c);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, Outcome::Disabled);
  EXPECT_TRUE(dialogs().empty());
}

// stall_package makes the download send one byte and then hold. The check runs on another thread;
// once the package request is seen, a stop is requested, and the check must end with "stopped" and
// change nothing.
TEST_F(UpdateCheck, AStopEndsADownloadUnderWay) {
  offer();
  service_.stall_package();
  host_.dialogs().add_answer("ok");
  std::stop_source stop;
  auto outcome = std::async(std::launch::async, [&] { return check(stop.get_token()); });
  while (!service_.package_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop.request_stop();
  auto result = outcome.get();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "stopped");
  expect_nothing_changed();
}

}  // namespace
}  // namespace qs::update
