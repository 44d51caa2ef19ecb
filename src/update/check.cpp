/*
 * Runs one update check from start to end, with each step returning early with an Outcome or an
 * error text. The cheap refusals come first: no key, or a program that cannot be replaced. Next
 * the service is asked for an offer, and every signature and address check runs before the user is
 * asked. The download is verified against that same signature before it is installed, and the
 * windows are closed only after a successful install.
 */
#include "update/check.hpp"

#include "document/document.hpp"
#include "shell/app.hpp"
#include "update/address.hpp"
#include "update/http.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"
#include "update/offer.hpp"
#include "update/question.hpp"
#include "update/signed_version.hpp"
#include "window/exit_question.hpp"

namespace qs::update {

namespace {

// What the service offers; nothing when it offers no newer version.
Result<std::optional<Offer>> ask_service(const Config& config, const Version& running, std::stop_token stop) {
  // The answer is bounded by max_answer_bytes and answer_timeout, and the endpoint's placeholders
  // are filled from config.
  Request request{
      .url = endpoint_address(config.origin, config.arch, config.target, config.current_version),
      .accept = "application/json",
      .max_bytes = config.max_answer_bytes,
      .timeout = config.answer_timeout,
      .loopback_http = config.loopback_http,
  };
  auto response = http_get(request, stop);
  if (!response) return unexpected(response.error());
  // A 204 means no offer, and any status other than 200 or 204 is an error.
  if (response->status == 204) return std::optional<Offer>();
  if (response->status != 200) return unexpected("the service answered " + std::to_string(response->status));
  std::string body(response->body.begin(), response->body.end());
  auto offer = parse_offer(body);
  if (!offer) return unexpected(offer.error());
  // An offer whose version is no newer than the running one, equal included, counts as up to date.
  if (compare(offer->version, running) <= 0) return std::optional<Offer>();
  return std::optional<Offer>(std::move(*offer));
}

bool has_unsaved_changes(App& app) {
  auto* unsaved = app.try_state<Unsaved>();
  // A program with no Unsaved state counts as having no unsaved changes.
  return unsaved != nullptr && unsaved->value.load();
}

// Consent to the offer, and to losing unsaved changes when there are any.
bool user_agrees(const Config& config, const Offer& offer, App& app) {
  auto question = update_question(config.product_name, config.current_version, offer.version_text, offer.notes);
  if (!app.host().message_box(question)) return false;
  // The exit question is asked only when there are unsaved changes; declining either question
  // declines the update.
  return !has_unsaved_changes(app) || app.host().message_box(exit_question("main"));
}

Result<std::vector<std::uint8_t>> download(const Config& config, const Offer& offer, std::stop_token stop) {
  // No timeout is set here, so the download is bounded only by max_package_bytes and Request's
  // stall limit.
  Request request{
      .url = offer.url,
      .max_bytes = config.max_package_bytes,
      .loopback_http = config.loopback_http,
  };
  auto response = http_get(request, stop);
  if (!response) return unexpected(response.error());
  if (response->status != 200) return unexpected("the package answered " + std::to_string(response->status));
  return std::move(response->body);
}

// The shell ends the program once no window is left.
void end_program(Host& host) {
  host.close("auth");
  host.close("main");
}

}  // namespace

Result<Outcome> run_check(const Config& config, App& app, std::stop_token stop) {
  // An empty key disables the check before any request is made or any question is asked.
  if (config.public_key.empty()) return Outcome::Disabled;
  // What cannot be installed is not offered: an installed package is updated
  // through the package manager.
  if (!can_replace(config.program, config.packaged_folder)) return Outcome::Managed;
  auto key = parse_public_key(config.public_key);
  if (!key) return unexpected(key.error());
  auto running = parse_version(config.current_version);
  if (!running) return unexpected(std::string("the running version is not a version"));

  auto offered = ask_service(config, *running, stop);
  if (!offered) return unexpected(offered.error());
  if (!*offered) return Outcome::UpToDate;
  const Offer& offer = **offered;
  // What cannot be installed is not offered.
  if (offer.signature.empty()) return unexpected(std::string("the offer has no signature"));
  auto signature = parse_signature(offer.signature);
  if (!signature) return unexpected(signature.error());
  // The key ids are compared before any further signature check, so an offer signed with another
  // key fails with its own text.
  if (signature->key_id != key->key_id) return unexpected(std::string("the offer is signed with another key"));
  // An older package, signed for what it was, is not offered as a newer one.
  if (auto trusted = verify_trusted_comment(*key, *signature); !trusted) return unexpected(trusted.error());
  // All checks of the signature and of the package address finish before the user is asked, so a
  // refused offer never raises a question.
  if (auto version = check_signed_version(*signature, offer.version, *running); !version)
    return unexpected(version.error());
  if (!allowed_address(offer.url, config.loopback_http))
    return unexpected(std::string("the package address is refused"));

  if (!user_agrees(config, offer, app)) return Outcome::Declined;
  // A stop requested while the question was open ends the check before anything is downloaded.
  if (stop.stop_requested()) return unexpected(std::string("stopped"));

  auto package = download(config, offer, stop);
  if (!package) return unexpected(package.error());
  // The downloaded bytes are verified against the signature parsed from the offer before anything
  // is written to disk.
  if (auto verified = verify(*key, *signature, *package); !verified) return unexpected(verified.error());
  if (auto installed = install_package(*package, config.program, config.max_program_bytes); !installed)
    return unexpected(installed.error());
  end_program(app.host());
  return Outcome::Installed;
}

// The result is discarded, so any failure leaves the program running as it was.
void check_at_start(App& app, std::stop_token stop) { (void)run_check(product_config(), app, std::move(stop)); }

}  // namespace qs::update
