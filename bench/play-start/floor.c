/* The floor of bench-play-start: the very pattern text the program hands the
 * SDK, loaded and played through orv_sdk.h alone, on the simulated vest (run
 * with the simulated hidapi first on LD_LIBRARY_PATH and ORV_SIM_LOG set).
 *
 *   bench-play-start-floor PATTERN_TEXT_FILE RUNS
 *
 * Prints one JSON line per run: the monotonic time (seconds) just before
 * orv_loadPatternFromJSON, the load and play call times in milliseconds. The
 * first play frame's time is the caller's to read from the frame log. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "orv_sdk.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void pause_ms(int ms) {
  struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

static char* read_file(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  fseek(f, 0, SEEK_SET);
  char* text = malloc((size_t)size + 1);
  if (text && fread(text, 1, (size_t)size, f) != (size_t)size) {
    free(text);
    text = NULL;
  }
  if (text) text[size] = '\0';
  fclose(f);
  return text;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s PATTERN_TEXT_FILE RUNS\n", argv[0]);
    return 2;
  }
  char* text = read_file(argv[1]);
  if (!text) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const int runs = atoi(argv[2]);
  const int32_t sdk = orv_createSDKInstance("/dev/null");
  if (sdk < 0 || orv_connectDevice(sdk, ORV_OUTPUT_USB, 1001) != 0) {
    fprintf(stderr, "cannot connect to the simulated vest\n");
    return 1;
  }
  for (int i = 0; i < 1500 && orv_connectionStatus(sdk) != ORV_CONNECTION_CONNECTED; ++i) pause_ms(10);
  if (orv_connectionStatus(sdk) != ORV_CONNECTION_CONNECTED) {
    fprintf(stderr, "the simulated vest did not connect\n");
    return 1;
  }
  pause_ms(500);
  for (int r = 0; r < runs; ++r) {
    orv_effect_properties_t p;
    orv_defaultEffectProperties(&p);
    p.priority = 1;
    const double start = now();
    const int32_t pattern = orv_loadPatternFromJSON(sdk, text);
    const double loaded = now();
    const int32_t effect = pattern >= 0 ? orv_playEffect(sdk, pattern, &p) : pattern;
    const double played = now();
    if (pattern >= 0) orv_unloadPattern(sdk, pattern);
    printf("{\"start\":%.6f,\"load_ms\":%.3f,\"play_ms\":%.3f,\"effect\":%d}\n", start, (loaded - start) * 1e3,
           (played - loaded) * 1e3, effect);
    fflush(stdout);
    pause_ms(400);
    orv_stopAll(sdk);
    pause_ms(300);
  }
  orv_freeSDKInstance(sdk);
  free(text);
  return 0;
}
