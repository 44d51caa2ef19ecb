/* A program of someone else's, built against the installed SDK package:
 * creates an instance, reads its version and the default effect properties,
 * checks that no vest is connected, and frees it. Prints the version; exits non-zero on any failure. */
#include <orv_sdk.h>

#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: sdk_client LOG_FILE\n");
    return 2;
  }
  int32_t sdk = orv_createSDKInstance(argv[1]);
  if (sdk < 0) {
    fprintf(stderr, "orv_createSDKInstance: %d\n", (int)sdk);
    return 1;
  }
  const char* version = orv_getSDKVersion(sdk);
  orv_effect_properties_t properties;
  orv_defaultEffectProperties(&properties);
  int32_t status = orv_connectionStatus(sdk);
  orv_freeSDKInstance(sdk);
  if (version == NULL || status != ORV_CONNECTION_DISCONNECTED) {
    fprintf(stderr, "version %p, connection status %d\n", (const void*)version, (int)status);
    return 1;
  }
  printf("%s\n", version);
  return 0;
}
