/*
 * Orvantis haptic SDK: the C interface.
 *
 * Every function but orv_createSDKInstance and orv_defaultEffectProperties
 * takes an instance identifier first. A function given an identifier that
 * names no instance returns at once with the value documented as "no
 * instance" and logs nothing. Integer results below zero are error codes
 * (orv_types.h). Unless stated otherwise a function may be called from any
 * thread.
 *
 * Requests that change playback (play, stop, pause, resume, stop all) only
 * queue work and return at once; the instance's sequencing thread carries
 * them out.
 */
#ifndef ORV_SDK_H
#define ORV_SDK_H

#include <stdint.h>

#include "orv_types.h"

#if defined(__GNUC__)
#define ORV_API __attribute__((visibility("default")))
#else
#define ORV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Creates an instance and returns its identifier (0, 1, 2, ...; never reused).
 *   logFilePath  file the SDK logs to; NULL or "" keeps the current path
 *                ("OrvantisSDK.log" at first). The path takes effect when the
 *                log file is next opened: the file is shared by all instances,
 *                opens with the first and closes with the last. It is made
 *                readable by its owner only (0600); past 16 MiB it moves to
 *                the path with ".1" after it, replacing the one there, and
 *                starts again. */
ORV_API int32_t orv_createSDKInstance(const char* logFilePath);

/* Forgets the identifier, disconnects the device (the callback is called
 * during the free) and joins the instance's threads. No instance: does
 * nothing. Called from the instance's own connection callback, it returns at
 * once and the instance is taken down on another thread after the callback. */
ORV_API void orv_freeSDKInstance(int32_t sdkInstance);

/* Starts a scan for devices of an output type (orv_output_type).
 * Returns 0 (scan started), ORV_ERROR_ALREADY_RUNNING (a scan, connection or
 * disconnection runs), ORV_ERROR_ALREADY_CONNECTED, or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_scanDevices(int32_t sdkInstance, int32_t outputType);

/* An orv_scan_status code (ORV_SCAN_NEVER_SCANNED before any scan);
 * ORV_ERROR_NO_INSTANCE (-9, the same value) for no instance. */
ORV_API int32_t orv_scanStatus(int32_t sdkInstance);

/* First device of the last finished scan, linked to the others by `next`;
 * NULL while scanning, before any scan, when nothing was found, or for no
 * instance. The records stay valid until the instance's next scan or free. */
ORV_API const orv_device_info_t* orv_getFirstScannedDevice(int32_t sdkInstance);

/* Asks for a connection to the device with a serial number (0 = the first
 * device found) on an output type. Returns 0 whenever the instance exists,
 * also when the request is refused; the outcome comes through
 * orv_connectionStatus and the connection callback. ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_connectDevice(int32_t sdkInstance, int32_t outputType, uint32_t serialNumber);

/* An orv_connection_status code; ORV_CONNECTION_DISCONNECTED for no instance. */
ORV_API int32_t orv_connectionStatus(int32_t sdkInstance);

/* Asks for the device's disconnection. Returns 0, ORV_ERROR_NO_DEVICE_CONNECTED,
 * ORV_ERROR_ALREADY_RUNNING (a connection or disconnection runs), or
 * ORV_ERROR_NO_INSTANCE. The end is reported through the callback. */
ORV_API int32_t orv_disconnectDevice(int32_t sdkInstance);

/* The SDK version, "1.2.0". The text is process-wide static storage. */
ORV_API const char* orv_getSDKVersion(int32_t sdkInstance);

/* Serial number of the connected device; ORV_NO_SERIAL_NUMBER when none or
 * for no instance. */
ORV_API uint32_t orv_getOrvantisSerialNumber(int32_t sdkInstance);

/* Device type code of the connected device (ORV_DEVICE_TYPE_VEST);
 * ORV_DEVICE_TYPE_UNKNOWN when none or for no instance. */
ORV_API int32_t orv_getOrvantisType(int32_t sdkInstance);

/* Firmware version text of the connected device, "noDeviceConnected" when
 * none. The text lives in a buffer of the calling thread that its next call
 * overwrites (for no instance it is returned unchanged): copy it at once. */
ORV_API const char* orv_getOrvantisVersion(int32_t sdkInstance);

/* Loads a pattern from its JSON text (NUL-terminated UTF-8). Returns the
 * pattern identifier (>= 0), ORV_ERROR_INVALID_JSON, or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_loadPatternFromJSON(int32_t sdkInstance, const char* json);

/* Forgets a pattern; effects playing it keep playing. Returns 0,
 * ORV_ERROR_INVALID_PARAMETER (no such pattern), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_unloadPattern(int32_t sdkInstance, int32_t patternID);

/* Queues an effect that plays a loaded pattern with the given properties
 * (read during the call). Works without a device: the effect starts when one
 * connects. Effects share the vest's 20 slots in priority order (lower values
 * first, then those needing fewer slots); those beyond the first ten slots'
 * worth play muted (ORV_EFFECT_MUTED). Returns the effect identifier (>= 0), ORV_ERROR_INVALID_PARAMETER
 * (no such pattern, or no properties), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_playEffect(int32_t sdkInstance, int32_t patternID,
                               const orv_effect_properties_t* effectProperties);

/* Queues the stop of an effect with a fade time clamped to 0..0.3 s. With a
 * fade the effect sends no new sample and ends once the vest has faded out
 * and freed its slots; without one it ends at once. Returns 0, ORV_ERROR_INVALID_PARAMETER (no such effect, or its stop is
 * already queued), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_stopEffect(int32_t sdkInstance, int32_t effectID, float time);

/* An orv_effect_state code; ORV_EFFECT_FINISHED (-1) when the effect is
 * unknown or removed, and for no instance. */
ORV_API int32_t orv_effectState(int32_t sdkInstance, int32_t effectID);

/* Queues a pause of every effect. Returns 0, ORV_ERROR_PRIORITY_COMMAND_WAITING
 * (a stop-all or resume-all waits), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_pauseAll(int32_t sdkInstance);

/* Queues a resume of every effect. Returns 0, ORV_ERROR_PRIORITY_COMMAND_WAITING
 * (a stop-all waits), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_resumeAll(int32_t sdkInstance);

/* Queues the stop of every effect played before the call; an effect played
 * after it is not stopped by it and stays controllable. Returns 0 or
 * ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_stopAll(int32_t sdkInstance);

/* Sets the intensity boost, clamped to 0..100, added to every actuator byte
 * of every play message. Returns 0 or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_setIntensityBoostPercent(int32_t sdkInstance, int32_t boost);

/* The intensity boost (0..100, initially 0), or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_getIntensityBoostPercent(int32_t sdkInstance);

/* Sets the connection callback and its user data; NULL removes it.
 * Returns 0 or ORV_ERROR_NO_INSTANCE. */
ORV_API int32_t orv_setConnectionCallback(int32_t sdkInstance, orv_connection_callback_t callback,
                                          void* userData);

/* Fills a record with the default effect properties: priority 5, volume 100,
 * speed 1, repeat count 1, 0 elsewhere. NULL does nothing. */
ORV_API void orv_defaultEffectProperties(orv_effect_properties_t* properties);

#ifdef __cplusplus
}
#endif

#endif /* ORV_SDK_H */
