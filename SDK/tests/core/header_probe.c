/* Compiled as C: the public header must stay plain C with the layout the
 * SDK's binary interface fixes. */
#include <stddef.h>

#include "orv_sdk.h"

/* Forty bytes for ten 4-byte fields means the record has no padding, so byte-wise compares in the
   C++ tests see only field data. */
_Static_assert(sizeof(orv_effect_properties_t) == 40, "ten 4-byte fields");
_Static_assert(offsetof(orv_effect_properties_t, priority) == 0, "priority first");
_Static_assert(offsetof(orv_effect_properties_t, repeatCount) == 12, "repeatCount fourth");
_Static_assert(offsetof(orv_effect_properties_t, tilting) == 36, "tilting last");
/* deviceVersion at 16 and next at 24 hold only where pointers are 8 bytes and aligned to 8. */
_Static_assert(offsetof(orv_device_info_t, deviceVersion) == 16, "natural alignment");
_Static_assert(offsetof(orv_device_info_t, next) == 24, "next last");
_Static_assert(ORV_ERROR_INITIALIZATION_INTERRUPTED == -13, "code set");
_Static_assert(ORV_DEVICE_TYPE_VEST == 0x01100101, "vest code");

/* The signature must match orv_connection_callback_t, or the assignment below fails to compile as
   C. */
static void probe_callback(int32_t status, int32_t error, uint32_t serial, void* user) {
    (void)status; (void)error; (void)serial; (void)user;
}

/* Fills a C-side record. The sizeof expressions check every function's
 * declaration (arguments and result) without calling it. */
int orv_header_probe(orv_device_info_t* out) {
    orv_effect_properties_t properties;
    orv_connection_callback_t cb = probe_callback;
    /* sizeof does not evaluate its operand, so no function is called here. That is also why
       dereferencing the result of getFirstScannedDevice(0) is only type-checked, never performed.
       Each term still fails to compile if a declaration does not accept these arguments. */
    size_t checked = sizeof(orv_createSDKInstance("x")) + sizeof(&orv_freeSDKInstance) +
                     sizeof(orv_scanDevices(0, ORV_OUTPUT_USB)) + sizeof(orv_scanStatus(0)) +
                     sizeof(orv_getFirstScannedDevice(0)->next) + sizeof(orv_connectDevice(0, 2, 0u)) +
                     sizeof(orv_connectionStatus(0)) + sizeof(orv_disconnectDevice(0)) +
                     sizeof(*orv_getSDKVersion(0)) + sizeof(orv_getOrvantisSerialNumber(0)) +
                     sizeof(orv_getOrvantisType(0)) + sizeof(*orv_getOrvantisVersion(0)) +
                     sizeof(orv_loadPatternFromJSON(0, "{}")) + sizeof(orv_unloadPattern(0, 0)) +
                     sizeof(orv_playEffect(0, 0, &properties)) + sizeof(orv_stopEffect(0, 0, 0.1f)) +
                     sizeof(orv_effectState(0, 0)) + sizeof(orv_pauseAll(0)) + sizeof(orv_resumeAll(0)) +
                     sizeof(orv_stopAll(0)) + sizeof(orv_setIntensityBoostPercent(0, 5)) +
                     sizeof(orv_getIntensityBoostPercent(0)) + sizeof(orv_setConnectionCallback(0, cb, NULL)) +
                     sizeof(&orv_defaultEffectProperties);
    /* The C side writes each field, and the C++ test reads them back through its own view of the
       layout. Any disagreement between the two compilations shows up as a wrong value. */
    out->outputType = ORV_OUTPUT_USB;
    out->serialNumber = ORV_NO_SERIAL_NUMBER;
    out->deviceType = ORV_DEVICE_TYPE_VEST;
    out->deviceVersion = "c";
    out->next = NULL;
    /* The sum of positive sizes is always above zero, which is what the caller checks. */
    return (int)checked;
}
