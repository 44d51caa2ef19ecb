/*
 * orv-sim-demo: creates an SDK instance, scans, connects to the first vest
 * found, prints every connection callback, and disconnects. Uses only the
 * public header. Run it on the simulated vest with the simulated hidapi first
 * on LD_LIBRARY_PATH (see SDK/sim/CMakeLists.txt); exits 0 when the vest was
 * connected and disconnected.
 *
 *   orv-sim-demo [--log FILE] [--link usb|auto]
 */
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "orv_sdk.h"

static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static int callbacks = 0;
static int connected = 0;
static int disconnected = 0;

static const char* status_name(int32_t status) {
    switch (status) {
        case ORV_CONNECTION_DISCONNECTED: return "Disconnected";
        case ORV_CONNECTION_CONNECTED: return "Connected";
        case ORV_CONNECTION_CONNECTING: return "Connecting";
        case ORV_CONNECTION_DISCONNECTING: return "Disconnecting";
        case ORV_CONNECTION_RECONNECTING: return "Reconnecting";
        default: return "?";
    }
}

static void on_connection(int32_t status, int32_t error, uint32_t serial, void* user) {
    (void)user;
    printf("callback: status %d (%s), error %d, serial %u\n", status, status_name(status), error, serial);
    fflush(stdout);
    pthread_mutex_lock(&mutex);
    ++callbacks;
    if (status == ORV_CONNECTION_CONNECTED) connected = 1;
    else if (connected) disconnected = 1;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&mutex);
}

/* Waits until `count` callbacks have come, at most `seconds`. */
static int wait_callbacks(int count, int seconds) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += seconds;
    pthread_mutex_lock(&mutex);
    int timed_out = 0;
    while (callbacks < count && !timed_out) timed_out = pthread_cond_timedwait(&changed, &mutex, &until) != 0;
    const int ok = callbacks >= count;
    pthread_mutex_unlock(&mutex);
    return ok;
}

static void pause_ms(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
    const char* log = "orv-sim-demo.log";
    int32_t output = ORV_OUTPUT_USB;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--log") == 0) log = argv[i + 1];
        else if (strcmp(argv[i], "--link") == 0) output = strcmp(argv[i + 1], "auto") == 0 ? ORV_OUTPUT_AUTO_DETECT : ORV_OUTPUT_USB;
    }

    const int32_t sdk = orv_createSDKInstance(log);
    if (sdk < 0) {
        fprintf(stderr, "orv-sim-demo: cannot create an SDK instance (%d)\n", sdk);
        return 1;
    }
    printf("SDK %s, instance %d, log %s\n", orv_getSDKVersion(sdk), sdk, log);
    orv_setConnectionCallback(sdk, on_connection, NULL);

    if (orv_scanDevices(sdk, output) != 0) return 1;
    for (int i = 0; i < 1000 && orv_scanStatus(sdk) != ORV_SCAN_FINISHED; ++i) pause_ms(10);
    uint32_t serial = 0;
    for (const orv_device_info_t* d = orv_getFirstScannedDevice(sdk); d; d = d->next) {
        printf("found: serial %u, type 0x%08x, version %s, output %d\n", d->serialNumber, (unsigned)d->deviceType,
               d->deviceVersion, d->outputType);
        if (serial == 0) serial = d->serialNumber;
    }
    if (serial == 0) {
        printf("no vest found\n");
        orv_freeSDKInstance(sdk);
        return 1;
    }

    orv_connectDevice(sdk, output, serial);
    if (wait_callbacks(1, 15) && orv_connectionStatus(sdk) == ORV_CONNECTION_CONNECTED) {
        printf("connected to %u: version %s, type 0x%08x\n", orv_getOrvantisSerialNumber(sdk), orv_getOrvantisVersion(sdk),
               (unsigned)orv_getOrvantisType(sdk));
        orv_disconnectDevice(sdk);
        wait_callbacks(2, 15);
    }
    orv_freeSDKInstance(sdk);

    pthread_mutex_lock(&mutex);
    const int ok = connected && disconnected;
    pthread_mutex_unlock(&mutex);
    printf(ok ? "disconnected\n" : "connection failed\n");
    return ok ? 0 : 1;
}
