// Construction, teardown, device data, patterns, and the playback requests
// of the C interface: each only queues work under the state lock and wakes
// the sequencing thread, which carries it out (loop.cpp).
#include "sequencer/sequencer.hpp"

#include <algorithm>
#include <cmath>
#include <csignal>

#include "core/device_type.hpp"
#include "core/errors.hpp"
#include "core/log.hpp"
#include "pattern/pattern.hpp"
#include "sequencer/sequence.hpp"
#include "sequencer/thread_owner.hpp"

namespace orv {
namespace {

constexpr const char* kTag = "Sequencer";
LoggerStandalone log(LogLevel level) { return logLine(level, kTag); }

// NaN becomes no fade, and any other value is clamped to 0–0.3 s: 1.0 gives 0.3 and -2 gives 0.
float clampFade(float seconds) { return std::isnan(seconds) ? 0.0f : std::clamp(seconds, 0.0f, 0.3f); }

// Writing to a closed socket must report an error, never end the process.
void ignoreSigpipe() {
  // The current disposition is read first (null new action), so SIGPIPE is ignored only when it
  // still has the default handler, and a handler the host application installed stays in place.
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
  }
}

}  // namespace

Sequencer::Sequencer(LinkFactory links, ExchangeTiming timing) : links_(std::move(links)), timing_(timing) {
  // The reserved capacity keeps the first twenty pushes, made under the state lock in playEffect,
  // from reallocating.
  newList_.reserve(20);
  ignoreSigpipe();
  setLogThreshold(7);
  openLogFile();
  log(LogLevel::Trace) << "Sequencer initialized.";
}

Sequencer::~Sequencer() {
  // The threads are joined first, so none of them still uses the tables or the link when they are
  // cleared below.
  shutdown();
  std::unique_ptr<IMessenger> link;
  {
    std::lock_guard lock(stateMutex_);
    patterns_.clear();
    effects_.clear();
    // The link is moved out under the lock and destroyed after the lock is released, so its
    // destructor never runs while stateMutex_ is held.
    link = std::move(link_);
  }
  if (link) {
    if (link->isConnected())
      log(LogLevel::Debug) << "Device is still connected when destructor is called. Thread might have not finish properly.";
    link.reset();
  }
  routines_.clearDevices();
  log(LogLevel::Trace) << "Sequencer destroyed.";
  closeLogFile();
}

void Sequencer::shutdown() {
  // Only a call for which routines_.shutDown() returns true sets the flags and joins; otherwise
  // this returns at once.
  if (!routines_.shutDown()) return;
  {
    std::lock_guard lock(stateMutex_);
    // The flags are set under the lock before the notify, so a thread woken on wake_ reads them as
    // set.
    shuttingDown_ = true;
    disconnectRequested_ = true;
    connectionState_ = ORV_CONNECTION_DISCONNECTING;
  }
  wake_.notify_all();
  routines_.joinAll();
}

bool Sequencer::isOwnThread() const { return threadOwner() == this; }

int Sequencer::scanStatus() {
  std::lock_guard lock(stateMutex_);
  return scanStatus_;
}

int Sequencer::connectionStatus() {
  std::lock_guard lock(stateMutex_);
  return connectionState_;
}

const orv_device_info_t* Sequencer::firstScannedDevice() {
  log(LogLevel::Info) << "Command: getFirstScannedDevice";
  bool finished;
  {
    std::lock_guard lock(stateMutex_);
    // The scan status is read under the lock, but the device table is read after the lock is
    // released.
    finished = scanStatus_ == ORV_SCAN_FINISHED;
  }
  if (!finished) {
    log(LogLevel::Warning) << "Cannot get scanned devices: scanning ongoing.";
    return nullptr;
  }
  // The table is filled before the scan reports itself finished.
  const orv_device_info_t* first = routines_.firstDevice();
  if (!first) log(LogLevel::Warning) << "Cannot get scanned devices: no Orvantis device found.";
  return first;
}

std::uint32_t Sequencer::serialNumber() {
  log(LogLevel::Info) << "Command: getOrvantisSerialNumber";
  std::lock_guard lock(stateMutex_);
  return serialNumber_;
}

std::string Sequencer::versionText() {
  log(LogLevel::Info) << "Command: getOrvantisVersion";
  std::lock_guard lock(stateMutex_);
  return version_;
}

std::int32_t Sequencer::deviceType() {
  log(LogLevel::Info) << "Command: getOrvantisType";
  std::lock_guard lock(stateMutex_);
  return deviceTypeFromCode(deviceType_);
}

// Sequence::sendSample calls this for every sample it sends, so each send also writes this Command
// log line.
std::int32_t Sequencer::intensityBoost() {
  log(LogLevel::Info) << "Command: getIntensityBoostPercent";
  std::lock_guard lock(stateMutex_);
  return boost_;
}

void Sequencer::setIntensityBoost(std::int32_t boost) {
  log(LogLevel::Info) << "Command: setIntensityBoostPercent to " << boost;
  std::lock_guard lock(stateMutex_);
  // Out-of-range values are clamped, not refused: 150 is stored as 100 and -5 as 0.
  boost_ = std::clamp(boost, 0, 100);
}

void Sequencer::setConnectionCallback(orv_connection_callback_t callback, void* userData) {
  log(LogLevel::Info) << "Command: setConnectionCallback (" << reinterpret_cast<void*>(callback) << ")";
  std::lock_guard lock(stateMutex_);
  callback_ = callback;
  userData_ = userData;
}

void Sequencer::noteSdkVersionRead() { log(LogLevel::Info) << "Command: getSDKVersion"; }

int Sequencer::loadPatternFromJSON(const char* text) {
  // A null text is parsed as an empty string, so makePattern reports the error code.
  const std::string_view json = text ? text : "";
  logLineWithText(LogLevel::Info, kTag, "Command: loadPatternFromJSON ## ", json);
  std::shared_ptr<Pattern> pattern;
  // The pattern is parsed without the lock; only the id assignment and the table insertion are
  // done under it.
  if (const int code = makePattern(json, pattern); code != 0) {
    log(LogLevel::Error) << "Unable to load json pattern: " << errorText(code);
    return code;
  }
  int id;
  {
    std::lock_guard lock(stateMutex_);
    // Ids only increase, so an unloaded pattern's id is not given out again.
    id = nextPatternId_++;
    patterns_[id] = std::move(pattern);
  }
  log(LogLevel::Info) << "Pattern loaded. Assigned to ID: " << id;
  return id;
}

int Sequencer::findPattern(int patternId) {
  std::lock_guard lock(stateMutex_);
  return patterns_.count(patternId) ? 0 : ORV_ERROR_INVALID_PARAMETER;
}

// Only the table entry is erased: an effect already playing keeps the pattern through its own
// shared_ptr. Sequence::endWithRefusedMessage calls this too; an id already unloaded then gets the
// error line and code.
int Sequencer::unloadPattern(int patternId) {
  log(LogLevel::Info) << "Command: unloadPattern of ID: " << patternId;
  {
    std::lock_guard lock(stateMutex_);
    if (patterns_.erase(patternId)) return ORV_NO_ERROR;
  }
  log(LogLevel::Error) << "Unable to unload pattern (ID: " << patternId << "): " << errorText(ORV_ERROR_INVALID_PARAMETER);
  return ORV_ERROR_INVALID_PARAMETER;
}

int Sequencer::effectState(int effectId) {
  log(LogLevel::Info) << "Command: effectState(" << effectId << ")";
  {
    std::lock_guard lock(stateMutex_);
    if (auto it = effects_.find(effectId); it != effects_.end()) return it->second->state();
  }
  log(LogLevel::Error) << "Could not get effect state: Effect ID " << effectId << " not found.";
  // An unknown id reports the same state as a finished effect, with an error line added.
  return ORV_EFFECT_FINISHED;
}

std::uint32_t Sequencer::boardReservedMask() { return board_.boardReserved(); }

std::uint32_t Sequencer::boardMutedMask() { return board_.boardMuted(); }

std::uint32_t Sequencer::desiredMuteMask() { return board_.desiredMute(); }

int Sequencer::playEffect(int patternId, const orv_effect_properties_t& p) {
  log(LogLevel::Info) << "Command: playEffect(" << patternId << ", pr-" << p.priority << ", vol-" << p.volume
                      << ", spd-" << p.speed << ", rpc" << p.repeatCount << ", rpd" << p.repeatDelay << ", pat"
                      << p.playAtTime << ", md" << p.maxDuration << ", het" << p.height << ", hng" << p.heading
                      << ", tng" << p.tilting << ")";
  std::shared_ptr<Pattern> pattern;
  {
    std::lock_guard lock(stateMutex_);
    // The shared_ptr is copied under the lock, so the pattern stays alive even if it is unloaded
    // before the Sequence is built below.
    if (auto it = patterns_.find(patternId); it != patterns_.end()) pattern = it->second;
  }
  if (!pattern) {
    log(LogLevel::Error) << "Could not play effect: Pattern ID " << patternId << " not found.";
    return ORV_ERROR_INVALID_PARAMETER;
  }
  // The Sequence is built, and its prepare() runs, on the caller's thread and without the lock,
  // before the effect is handed over.
  auto effect = std::make_shared<Sequence>(*this, std::move(pattern), patternId, p);
  int id;
  {
    std::lock_guard lock(stateMutex_);
    id = nextEffectId_++;
    // The id is set before the effect becomes visible to the sequencing thread through newList_.
    effect->setEffectId(id);
    effects_[id] = effect;
    newList_.push_back(effect);
  }
  wake_.notify_all();
  log(LogLevel::Info) << "Effect assigned to ID: " << id;
  return id;
}

int Sequencer::stopEffect(int effectId, float fadeSeconds) {
  log(LogLevel::Info) << "Command: stopEffect(" << effectId << ", " << fadeSeconds << ")";
  const char* refusal = nullptr;
  {
    std::lock_guard lock(stateMutex_);
    // A stop already queued for this id is refused until the sequencing thread takes it from
    // stopList_.
    if (std::find(stopList_.begin(), stopList_.end(), effectId) != stopList_.end()) {
      refusal = ") is already set to stop.";
    } else if (!effects_.count(effectId)) {
      refusal = ") cannot be stopped as it is not found.";
    } else {
      // stopList_ and stopFades_ are always pushed and cleared together, so entry i of stopFades_
      // is the fade for entry i of stopList_.
      stopList_.push_back(effectId);
      stopFades_.push_back(clampFade(fadeSeconds));
    }
  }
  if (refusal) {
    log(LogLevel::Error) << "Effect (ID: " << effectId << refusal;
    return ORV_ERROR_INVALID_PARAMETER;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

int Sequencer::pauseAll() {
  log(LogLevel::Info) << "Command: pauseAll";
  bool accepted;
  {
    std::lock_guard lock(stateMutex_);
    // A pause is refused while a stopAll or a resumeAll is still pending; a resume is refused only
    // while a stopAll is pending.
    accepted = !stopAllRequested_ && !resumeAllRequested_;
    if (accepted) pauseAllRequested_ = true;
  }
  if (!accepted) {
    log(LogLevel::Warning) << "Unable to pause all effects: " << errorText(ORV_ERROR_PRIORITY_COMMAND_WAITING);
    return ORV_ERROR_PRIORITY_COMMAND_WAITING;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

int Sequencer::resumeAll() {
  log(LogLevel::Info) << "Command: resumeAll";
  bool accepted;
  {
    std::lock_guard lock(stateMutex_);
    accepted = !stopAllRequested_;
    if (accepted) resumeAllRequested_ = true;
  }
  if (!accepted) {
    log(LogLevel::Warning) << "Unable to resume all effects: " << errorText(ORV_ERROR_PRIORITY_COMMAND_WAITING);
    return ORV_ERROR_PRIORITY_COMMAND_WAITING;
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

// Stops what was played before the call; an effect played after it is not
// part of the stop, even while the request is still being carried out.
int Sequencer::stopAll() {
  log(LogLevel::Info) << "Command: stopAll";
  {
    std::lock_guard lock(stateMutex_);
    stopAllRequested_ = true;
    // Pending single stops are dropped along with the effects still queued in newList_, which the
    // sequencing thread then never starts. Their entries in effects_ are not removed here.
    stopList_.clear();
    stopFades_.clear();
    newList_.clear();
  }
  wake_.notify_all();
  return ORV_NO_ERROR;
}

}  // namespace orv
