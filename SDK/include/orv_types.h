/*
 * Orvantis haptic SDK: records, identifiers and codes shared by the C interface.
 *
 * This header is plain C (C99 or later) and C++. Every value here is part of
 * the SDK's binary interface: do not reorder fields or renumber codes.
 */
#ifndef ORV_TYPES_H
#define ORV_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
/* In C++ the records get default member values, so `orv_effect_properties_t p;`
 * holds the same defaults as orv_defaultEffectProperties(). */
#define ORV_DEFAULT_(value) = value
extern "C" {
#else
#define ORV_DEFAULT_(value)
#endif

/* ---- Identifiers ---------------------------------------------------------
 * Instance, pattern and effect identifiers are 32-bit signed integers.
 * Instances are numbered process-wide from 0; patterns and effects per
 * instance from 0. No identifier is ever reused. */

/* ---- Result and error codes ---------------------------------------------
 * Every integer result below zero is one of these codes. */
enum orv_error_code {
    ORV_NO_ERROR = 0,                       /* "No error" */
    ORV_ERROR_OTHER = -1,                   /* "Other" */
    ORV_ERROR_INVALID_PARAMETER = -2,       /* "Invalid parameter" */
    ORV_ERROR_NO_DEVICE_CONNECTED = -3,     /* "No device connected" */
    ORV_ERROR_OUTPUT_NOT_SUPPORTED = -4,    /* "Output is not supported on this platform" */
    ORV_ERROR_INVALID_JSON = -5,            /* "Invalid Json" */
    ORV_ERROR_DEVICE_NOT_REACHABLE = -6,    /* "Device not reachable" */
    ORV_ERROR_PRIORITY_COMMAND_WAITING = -7,/* "A priority command is waiting to be processed" */
    ORV_ERROR_NO_AVAILABLE_SLOT = -8,       /* "No available slot on the board" */
    ORV_ERROR_NO_INSTANCE = -9,             /* "No Orvantis instance created" */
    ORV_ERROR_INVALID_MESSAGE = -10,        /* "Received an invalid message" */
    ORV_ERROR_ALREADY_RUNNING = -11,        /* "Process is already running" */
    ORV_ERROR_ALREADY_CONNECTED = -12,      /* "A device is already connected" */
    /* Passed only to the connection callback, when the first queries after a
     * connection fail. It has no text of its own ("Unknown error"). */
    ORV_ERROR_INITIALIZATION_INTERRUPTED = -13
};

/* ---- Output types (argument of scan and connect) -------------------------
 * Any other value finds no device. */
enum orv_output_type {
    ORV_OUTPUT_AUTO_DETECT = 0, /* Bluetooth first, then USB */
    ORV_OUTPUT_BLUETOOTH = 1,
    ORV_OUTPUT_USB = 2
};

/* ---- ConnectionStatus ---------------------------------------------------- */
enum orv_connection_status {
    ORV_CONNECTION_DISCONNECTED = -1, /* initial */
    ORV_CONNECTION_CONNECTED = 0,
    ORV_CONNECTION_CONNECTING = 1,
    ORV_CONNECTION_DISCONNECTING = 2,
    ORV_CONNECTION_RECONNECTING = 3   /* never entered; only tested */
};

/* ---- ScanStatus ------------------------------------------------------------ */
enum orv_scan_status {
    ORV_SCAN_NEVER_SCANNED = -9,
    ORV_SCAN_FINISHED = 0,
    ORV_SCAN_RUNNING = 1
};

/* ---- EffectState ----------------------------------------------------------- */
enum orv_effect_state {
    ORV_EFFECT_FINISHED = -1,
    ORV_EFFECT_NOT_STARTED = 0, /* queued */
    ORV_EFFECT_MUTED = 1,       /* playing outside the audible budget */
    ORV_EFFECT_PLAYING = 2
};

/* ---- DeviceTypeCode --------------------------------------------------------- */
#define ORV_DEVICE_TYPE_UNKNOWN (-1)
#define ORV_DEVICE_TYPE_VEST 0x01100101

/* Serial number meaning "no device" (and, given to connect, 0 means "any"). */
#define ORV_NO_SERIAL_NUMBER 0xFFFFFFFFu

/*
 * Properties of one played effect, read by orv_playEffect during the call.
 * Ten 4-byte fields in this order.
 */
typedef struct orv_effect_properties_t {
    int32_t priority ORV_DEFAULT_(5);      /* lower values come first in the playing list */
    float volume ORV_DEFAULT_(100.0f);     /* percent; multiplies every track volume */
    float speed ORV_DEFAULT_(1.0f);        /* multiplies the effect clock and every sample's speed */
    int32_t repeatCount ORV_DEFAULT_(1);   /* plays of the whole pattern; 0 = until stopped */
    float repeatDelay ORV_DEFAULT_(0.0f);  /* seconds of silence between repetitions */
    float playAtTime ORV_DEFAULT_(0.0f);   /* pattern time (s) at which the effect starts */
    float maxDuration ORV_DEFAULT_(0.0f);  /* seconds after which the effect stops; 0 = no limit */
    float height ORV_DEFAULT_(0.0f);       /* vertical offset of vicinity key frames (x 0.24 m) */
    float heading ORV_DEFAULT_(0.0f);      /* rotation about the vertical axis, degrees */
    float tilting ORV_DEFAULT_(0.0f);      /* rotation along the torso profile, degrees */
} orv_effect_properties_t;

/*
 * One scanned device. The records of a scan and their texts belong to the
 * instance and stay valid until its next scan or its destruction.
 */
typedef struct orv_device_info_t {
    int32_t outputType;                  /* ORV_OUTPUT_BLUETOOTH or ORV_OUTPUT_USB */
    uint32_t serialNumber;               /* reported by the device */
    int32_t deviceType;                  /* ORV_DEVICE_TYPE_VEST, or ORV_DEVICE_TYPE_UNKNOWN */
    const char* deviceVersion;           /* NUL-terminated firmware version text */
    struct orv_device_info_t* next;      /* next scanned device; NULL on the last */
} orv_device_info_t;

/*
 * Connection callback. Runs on the SDK's own threads with no SDK lock held.
 *   connectionStatus  an orv_connection_status code
 *   error             an orv_error_code (ORV_ERROR_INITIALIZATION_INTERRUPTED included)
 *   serialNumber      the device's serial number, ORV_NO_SERIAL_NUMBER when unknown
 *   userData          the pointer given to orv_setConnectionCallback
 */
typedef void (*orv_connection_callback_t)(int32_t connectionStatus, int32_t error,
                                          uint32_t serialNumber, void* userData);

#ifdef __cplusplus
}
#endif
#undef ORV_DEFAULT_

#endif /* ORV_TYPES_H */
