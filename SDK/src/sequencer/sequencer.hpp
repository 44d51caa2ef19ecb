#pragma once
// Sequencer: one SDK instance. It owns the device link, the connection and
// scan state, the loaded patterns and played effects, and up to three threads:
//   - a routine thread (a scan or a connection, one at a time),
//   - the sequencing thread, which drives the board while connected,
//   - the receiving thread, started and joined by the sequencing thread.
//
// Locks: stateMutex_ guards the fields marked "state", exchangeMutex_ those
// marked "exchange"; the two are never held together, no lock is held across
// a link call or a callback, and routineMutex_ guards only the thread handles
// (never held while joining). Nothing spins: the sequencing thread and
// command exchanges wait on condition variables, the receiving thread in the
// link's bounded reads.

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

namespace orv {

class Pattern;
class Sequence;

// Makes the link of an output type (1 Bluetooth, 2 USB); nullptr when this
// build has no link of that type.
using LinkFactory = std::function<std::unique_ptr<IMessenger>(int outputType)>;
LinkFactory defaultLinkFactory();

// The exchange's time limits. The defaults are the vest's; tests that walk
// through many faults shorten them.
struct ExchangeTiming {
  std::chrono::microseconds answerWait{std::chrono::seconds(1)};      // before a command is resent
  std::chrono::microseconds keepAliveAfter{std::chrono::seconds(1)};  // of silence, before a keep-alive
  std::chrono::microseconds usbSettle{std::chrono::milliseconds(500)};  // after a USB device opens
};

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
  void startRoutine(std::function<void()> body);
  void joinSequencingThread();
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

  std::mutex stateMutex_;
  std::mutex exchangeMutex_;
  std::condition_variable exchangeChanged_;  // with exchangeMutex_: the awaited answer came
  std::condition_variable wake_;             // with stateMutex_: work for the sequencing thread

  // state
  std::uint32_t serialNumber_ = ORV_NO_SERIAL_NUMBER;
  std::string version_ = "noDeviceConnected";
  std::int32_t deviceType_ = ORV_DEVICE_TYPE_UNKNOWN;
  std::int32_t boost_ = 0;
  // exchange
  std::uint32_t registeredMask_ = 0;
  std::uint32_t boardReservedMask_ = 0;
  std::uint32_t desiredMuteMask_ = 0;
  std::uint32_t boardMutedMask_ = 0;
  // state
  std::map<int, std::shared_ptr<Pattern>> patterns_;
  int nextPatternId_ = 0;
  std::map<int, std::shared_ptr<Sequence>> effects_;
  int nextEffectId_ = 0;
  // sequencing thread (emptied under the state lock by stop-all and the clean-up)
  std::map<int, Sequence*> slotTable_;
  // state
  std::vector<int> stopList_;
  std::vector<float> stopFades_;
  std::vector<std::shared_ptr<Sequence>> newList_;
  // sequencing thread
  std::vector<std::shared_ptr<Sequence>> playingList_;
  // exchange
  std::uint8_t expectedAnswer_ = 0xFF;
  bool awaiting_ = false;
  std::uint8_t slotByte_ = 0xFF;
  bool receiving_ = false;  // the receiving thread runs: an answer can still come
  // state
  int scanStatus_ = ORV_SCAN_NEVER_SCANNED;
  int connectionState_ = ORV_CONNECTION_DISCONNECTED;
  std::map<int, std::map<std::uint32_t, std::string>> deviceTable_;
  std::vector<orv_device_info_t> scannedDevices_;
  std::deque<std::string> scannedTexts_;  // deque: records point into it
  // set before the sequencing thread starts, read by it and the receiving thread
  std::atomic<std::int64_t> connectionTime_{0};
  std::atomic<std::int64_t> lastAnswerTime_{0};
  // state
  orv_connection_callback_t callback_ = nullptr;
  void* userData_ = nullptr;
  std::unique_ptr<IMessenger> link_;
  int outputTypeInUse_ = 0;  // routine thread, then read by the sequencing thread
  int outputTypeAsked_ = 0;
  bool disconnectRequested_ = false;
  bool resumeAllRequested_ = false;
  bool pauseAllRequested_ = false;
  bool stopAllRequested_ = false;
  bool paused_ = false;
  bool shuttingDown_ = false;
  std::uint64_t boardEvents_ = 0;  // bumped by every board status; wakes the loop
  // sequencing thread
  IMessenger* activeLink_ = nullptr;  // the link while the sequencing thread runs
  std::uint64_t boardEventsSeen_ = 0;
  bool updateSkipLogged_ = false;

  std::mutex routineMutex_;
  std::thread routineThread_;     // guarded by routineMutex_
  std::thread sequencingThread_;  // guarded by routineMutex_
  std::thread receivingThread_;   // sequencing thread only
  bool shutDown_ = false;         // guarded by routineMutex_
};

}  // namespace orv
