// The exported C functions: look the instance up, forward, and turn any
// exception into an error code so that none crosses the C boundary.
#include "orv_sdk.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/log.hpp"
#include "sequencer/sequencer.hpp"

namespace {

using orv::Sequencer;

// The process-wide table of SDK instances, keyed by identifier (0, 1, 2, ...;
// never reused). Locked: instances may be created, used and freed from any
// thread. A looked-up instance stays alive while the caller holds it, even if
// another thread frees it meanwhile.
class InstanceRegistry {
 public:
  static InstanceRegistry& instance() {
    static InstanceRegistry registry;
    return registry;
  }

  std::int32_t add(std::shared_ptr<Sequencer> sequencer) {
    std::lock_guard lock(mutex_);
    const std::int32_t id = next_++;
    instances_.emplace(id, std::move(sequencer));
    return id;
  }

  std::shared_ptr<Sequencer> find(std::int32_t id) {
    std::lock_guard lock(mutex_);
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : it->second;
  }

  // Removes the identifier and hands the instance to the caller.
  std::shared_ptr<Sequencer> take(std::int32_t id) {
    std::lock_guard lock(mutex_);
    auto it = instances_.find(id);
    if (it == instances_.end()) return nullptr;
    std::shared_ptr<Sequencer> sequencer = std::move(it->second);
    instances_.erase(it);
    return sequencer;
  }

 private:
  std::mutex mutex_;
  std::map<std::int32_t, std::shared_ptr<Sequencer>> instances_;  // guarded by mutex_
  std::int32_t next_ = 0;                                          // guarded by mutex_
};

constexpr const char* kSdkVersion = "1.2.0";

// Runs `body` on the instance, or answers `absent` when the identifier names none.
template <class T, class Body>
T withInstance(int32_t id, T absent, T failure, Body&& body) noexcept {
  try {
    std::shared_ptr<Sequencer> sequencer = InstanceRegistry::instance().find(id);
    if (!sequencer) return absent;
    return body(*sequencer);
  } catch (...) {
    return failure;
  }
}

template <class Body>
int32_t call(int32_t id, int32_t absent, Body&& body) noexcept {
  return withInstance<int32_t>(id, absent, ORV_ERROR_OTHER, std::forward<Body>(body));
}

}  // namespace

extern "C" {

int32_t orv_createSDKInstance(const char* logFilePath) {
  try {
    if (logFilePath && *logFilePath) orv::setLogPath(logFilePath);
    return InstanceRegistry::instance().add(std::make_shared<Sequencer>());
  } catch (...) {
    return ORV_ERROR_OTHER;
  }
}

void orv_freeSDKInstance(int32_t sdkInstance) {
  try {
    std::shared_ptr<Sequencer> sequencer = InstanceRegistry::instance().take(sdkInstance);
    if (!sequencer) return;
    if (sequencer->isOwnThread()) {
      // Freed from its own callback: the thread cannot join itself, so another
      // one takes the instance down once this callback has returned.
      std::thread([sequencer = std::move(sequencer)]() mutable { sequencer.reset(); }).detach();
      return;
    }
    sequencer->shutdown();
  } catch (...) {
  }
}

int32_t orv_scanDevices(int32_t sdkInstance, int32_t outputType) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) { return s.scanDevices(outputType); });
}

int32_t orv_scanStatus(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.scanStatus(); });
}

const orv_device_info_t* orv_getFirstScannedDevice(int32_t sdkInstance) {
  return withInstance<const orv_device_info_t*>(sdkInstance, nullptr, nullptr,
                                                [](Sequencer& s) { return s.firstScannedDevice(); });
}

int32_t orv_connectDevice(int32_t sdkInstance, int32_t outputType, uint32_t serialNumber) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) {
    s.connect(outputType, serialNumber);  // refusals reach the caller through the status and the callback
    return ORV_NO_ERROR;
  });
}

int32_t orv_connectionStatus(int32_t sdkInstance) {
  return call(sdkInstance, ORV_CONNECTION_DISCONNECTED, [](Sequencer& s) { return s.connectionStatus(); });
}

int32_t orv_disconnectDevice(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.disconnect(); });
}

const char* orv_getSDKVersion(int32_t sdkInstance) {
  return withInstance<const char*>(sdkInstance, kSdkVersion, kSdkVersion, [](Sequencer& s) {
    s.noteSdkVersionRead();
    return kSdkVersion;
  });
}

uint32_t orv_getOrvantisSerialNumber(int32_t sdkInstance) {
  return withInstance<uint32_t>(sdkInstance, ORV_NO_SERIAL_NUMBER, ORV_NO_SERIAL_NUMBER,
                                [](Sequencer& s) { return s.serialNumber(); });
}

int32_t orv_getOrvantisType(int32_t sdkInstance) {
  return call(sdkInstance, ORV_DEVICE_TYPE_UNKNOWN, [](Sequencer& s) { return s.deviceType(); });
}

const char* orv_getOrvantisVersion(int32_t sdkInstance) {
  // One text per calling thread: a call on another thread cannot overwrite it
  // while this caller reads it.
  thread_local std::string text = "noDeviceConnected";
  return withInstance<const char*>(sdkInstance, text.c_str(), text.c_str(), [](Sequencer& s) {
    text = s.versionText();
    return text.c_str();
  });
}

int32_t orv_loadPatternFromJSON(int32_t sdkInstance, const char* json) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) { return s.loadPatternFromJSON(json); });
}

int32_t orv_unloadPattern(int32_t sdkInstance, int32_t patternID) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) { return s.unloadPattern(patternID); });
}

int32_t orv_playEffect(int32_t sdkInstance, int32_t patternID, const orv_effect_properties_t* effectProperties) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) {
    return effectProperties ? s.playEffect(patternID, *effectProperties) : ORV_ERROR_INVALID_PARAMETER;
  });
}

int32_t orv_stopEffect(int32_t sdkInstance, int32_t effectID, float time) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) { return s.stopEffect(effectID, time); });
}

int32_t orv_effectState(int32_t sdkInstance, int32_t effectID) {
  return call(sdkInstance, ORV_EFFECT_FINISHED, [&](Sequencer& s) { return s.effectState(effectID); });
}

int32_t orv_pauseAll(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.pauseAll(); });
}

int32_t orv_resumeAll(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.resumeAll(); });
}

int32_t orv_stopAll(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.stopAll(); });
}

int32_t orv_setIntensityBoostPercent(int32_t sdkInstance, int32_t boost) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) {
    s.setIntensityBoost(boost);
    return ORV_NO_ERROR;
  });
}

int32_t orv_getIntensityBoostPercent(int32_t sdkInstance) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [](Sequencer& s) { return s.intensityBoost(); });
}

int32_t orv_setConnectionCallback(int32_t sdkInstance, orv_connection_callback_t callback, void* userData) {
  return call(sdkInstance, ORV_ERROR_NO_INSTANCE, [&](Sequencer& s) {
    s.setConnectionCallback(callback, userData);
    return ORV_NO_ERROR;
  });
}

void orv_defaultEffectProperties(orv_effect_properties_t* properties) {
  if (properties) *properties = orv_effect_properties_t{};
}

}  // extern "C"
