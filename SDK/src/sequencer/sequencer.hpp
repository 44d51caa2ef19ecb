#pragma once
// Sequencer: one SDK instance. It owns the device link, the connection state,
// the loaded patterns and played effects, and three parts with their own state
// and lock: the command exchange (command_exchange.hpp), the slot board
// (slot_board.hpp) and the routines with the device table (routines.hpp).
// Up to three threads run:
//   - a routine thread (a scan or a connection, one at a time),
//   - the sequencing thread, which drives the board while connected,
//   - the receiving thread, started and joined by the sequencing thread.
//
// Lock order: there is none to keep, because no two locks are ever held
// together. The state lock (stateMutex_, the fields marked "state" below) and
// the parts' locks are each taken alone and briefly; none is held across a
// link call or a callback, and the routines' thread lock is never held while
// joining. Nothing spins: the sequencing thread and command exchanges wait on
// condition variables, the receiving thread in the link's bounded reads.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "orv_types.h"
#include "protocol/messenger.hpp"
#include "protocol/play_message.hpp"
#include "sequencer/command_exchange.hpp"
#include "sequencer/routines.hpp"
#include "sequencer/slot_board.hpp"

namespace orv {

class Pattern;
class Sequence;

// Makes the link of an output type (1 Bluetooth, 2 USB); nullptr when this
// build has no link of that type.
using LinkFactory = std::function<std::unique_ptr<IMessenger>(int outputType)>;
LinkFactory defaultLinkFactory();

class Sequencer {
 public:
  explicit Sequencer(LinkFactory links = defaultLinkFactory(), ExchangeTiming timing = {});
  Sequencer(const Sequencer&) = delete;
  Sequencer& operator=(const Sequencer&) = delete;
  // Shuts down (see shutdown) and releases everything; must not run on one of
  // the instance's own threads.
  ~Sequencer();

  // Requests disconnection, joins the threads (the callback may be called
  // here) and refuses new scans and connections. Idempotent.
  void shutdown();
  // Whether the calling thread is one of this instance's threads.
  bool isOwnThread() const;

  // ---- devices -------------------------------------------------------------
  int scanDevices(int outputType);
  int scanStatus();
  const orv_device_info_t* firstScannedDevice();
  int connect(int outputType, std::uint32_t serialNumber);
  int connectionStatus();
  int disconnect();
  std::uint32_t serialNumber();
  std::string versionText();
  std::int32_t deviceType();
  std::int32_t intensityBoost();
  void setIntensityBoost(std::int32_t boost);
  void setConnectionCallback(orv_connection_callback_t callback, void* userData);
  void noteSdkVersionRead();

  // ---- patterns and effects ------------------------------------------------
  int loadPatternFromJSON(const char* text);
  int unloadPattern(int patternId);
  int findPattern(int patternId);
  int effectState(int effectId);
  int playEffect(int patternId, const orv_effect_properties_t& properties);
  int stopEffect(int effectId, float fadeSeconds);
  int pauseAll();
  int resumeAll();
  int stopAll();

  // ---- command exchange (sequencing thread) --------------------------------
  int sendCommand(const std::uint8_t* frame, std::size_t length);
  int sendPlay(protocol::play::Buffer& message);
  int sendStopSlot(std::uint8_t slot, float fadeSeconds);
  int sendMuteMask(std::uint32_t mask);

  // ---- called by effects (sequencing thread) -------------------------------
  // Records that `holder` plays on `slot` (muted or not): 0.
  int registerSlot(int slot, bool muted, Sequence& holder);
  // 0, or -2 when no effect holds the slot.
  int unregisterSlot(int slot);

  // Masks as last decoded from the board (tests and the scheduler).
  std::uint32_t boardReservedMask();
  std::uint32_t boardMutedMask();
  std::uint32_t desiredMuteMask();

 private:
  using Clock = std::chrono::steady_clock;

  // Thread bodies.
  void scanningRoutine(int outputType);
  void connectionRoutine(std::uint32_t serialNumber);
  void sequencingLoop();
  void receiveLoop(IMessenger* link);

  // Connection helpers.
  bool tryLink(int outputType, std::uint32_t serialNumber);
  bool firstQueries();
  void runTurns();
  void waitForWork();
  void tearDown(bool afterFailedQueries);
  void resetAfterDisconnection();
  void requestDisconnection();
  void notifyConnection(int status, int error, std::uint32_t serialNumber, bool connecting);
  float secondsSinceConnection() const;

  // Answers, on the receiving thread.
  void dispatchAnswer(const std::uint8_t* frame);
  void dispatchUnawaited(const std::uint8_t* frame);
  void updateBoardStatus(const std::uint8_t* fiveBytes);
  void noteBoardEvent();

  // Loop steps (sequencing thread).
  bool requestPending();  // stop-all, resume-all or pause-all waiting
  void releaseFreedSlots();
  void checkMuteMask();
  void processResumeAll();
  void processPauseAll();
  void processStopAll();
  void processStopList();
  void processPlayList();
  void updatePlayingEffects();
  void removeFinished(const Sequence& effect);
  Clock::time_point nextEffectDue();
  void keepAlive();

  const LinkFactory links_;
  const ExchangeTiming timing_;
  CommandExchange exchange_{timing_.answerWait};
  SlotBoard board_;
  Routines routines_{this};

  std::mutex stateMutex_;
  std::condition_variable wake_;  // with stateMutex_: work for the sequencing thread

  // state
  std::uint32_t serialNumber_ = ORV_NO_SERIAL_NUMBER;
  std::string version_ = "noDeviceConnected";
  std::int32_t deviceType_ = ORV_DEVICE_TYPE_UNKNOWN;
  std::int32_t boost_ = 0;
  std::map<int, std::shared_ptr<Pattern>> patterns_;
  int nextPatternId_ = 0;
  std::map<int, std::shared_ptr<Sequence>> effects_;
  int nextEffectId_ = 0;
  std::vector<int> stopList_;
  std::vector<float> stopFades_;
  std::vector<std::shared_ptr<Sequence>> newList_;
  int scanStatus_ = ORV_SCAN_NEVER_SCANNED;
  int connectionState_ = ORV_CONNECTION_DISCONNECTED;
  orv_connection_callback_t callback_ = nullptr;
  void* userData_ = nullptr;
  std::unique_ptr<IMessenger> link_;
  int outputTypeAsked_ = 0;
  bool disconnectRequested_ = false;
  bool resumeAllRequested_ = false;
  bool pauseAllRequested_ = false;
  bool stopAllRequested_ = false;
  bool paused_ = false;
  bool shuttingDown_ = false;
  std::uint64_t boardEvents_ = 0;  // bumped by every board status; wakes the loop
  // The link while the sequencing thread runs: written under the state lock,
  // read by the sequencing thread (its only writer once it runs) without it.
  IMessenger* activeLink_ = nullptr;

  // set before the sequencing thread starts, read by it and the receiving thread
  std::atomic<std::int64_t> connectionTime_{0};
  std::atomic<std::int64_t> lastAnswerTime_{0};
  int outputTypeInUse_ = 0;  // routine thread, then read by the sequencing thread

  // sequencing thread only
  std::thread receivingThread_;
  std::uint64_t boardEventsSeen_ = 0;
  bool updateSkipLogged_ = false;
};

}  // namespace orv
