/*
 * Simulated Bluetooth vests for programs that use the SDK's C interface
 * (demos, end-to-end tests). Link orv_sim_bt into the program.
 *
 * orv_sim_bluetooth_install plugs one paired vest named "Orvantis Vest" per
 * serial number into a process-wide set of simulated Bluetooth vests and makes every
 * Bluetooth link created afterwards list and reach those vests: scans with
 * output type ORV_OUTPUT_BLUETOOTH (or AUTO_DETECT) find them, and
 * connections run over one end of a socketpair served by the vest's board.
 * Returns 0, or -2 for a null list with a positive count. Calling it again
 * replaces the earlier vests.
 *
 * orv_sim_bluetooth_uninstall ends the streams and gives the links the
 * system's Bluetooth back. Call it after the last SDK instance is freed.
 */
#ifndef ORV_SIM_BLUETOOTH_H
#define ORV_SIM_BLUETOOTH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int orv_sim_bluetooth_install(const uint32_t* serialNumbers, int count);
void orv_sim_bluetooth_uninstall(void);

#ifdef __cplusplus
}
#endif

#endif /* ORV_SIM_BLUETOOTH_H */
