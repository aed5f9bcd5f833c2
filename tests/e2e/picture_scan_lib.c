/* A scanner library for end-to-end runs: every entry point passes through to the simulator
 * (PELLAMAR_SIM_LIBRARY), and the file named in PELLAMAR_PICTURE_FILE gets one line for each
 * scanOpenLib, {"scanOpenLib": <its result>}, and for each scanCloseLib, {"atClose": <the
 * simulator's picture just before the close>, "afterClose": <the picture just after it>,
 * "result": <the close's result>}. So a test sees, from outside the program, when the program
 * opened the library and what it left held when it let go of it. */
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include "scanner/qel_scan_api.h"

typedef int32_t (*describe_fn)(char*, int32_t);

static void* simulator;

static void* entry(const char* name) {
  if (simulator == NULL) simulator = dlopen(PELLAMAR_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (simulator == NULL) {
    fprintf(stderr, "picture_scan_lib: %s\n", dlerror());
    abort();
  }
  void* function = dlsym(simulator, name);
  if (function == NULL) {
    fprintf(stderr, "picture_scan_lib: the simulator has no %s\n", name);
    abort();
  }
  return function;
}

/* Every entry point but scanOpenLib and scanCloseLib: X(result type, name, parameters,
 * arguments). */
#define ENTRY_POINTS(X) \
  X(int32_t, scanRescanScsiBus, (void), ()) \
  X(int32_t, scanGetNextScanner, (int32_t* a, int32_t* b, int32_t c), (a, b, c)) \
  X(int32_t, scanOpenScanner, (int32_t a), (a)) \
  X(int32_t, scanCloseScanner, (int32_t a), (a)) \
  X(int32_t, scanGetLastAsc, (int32_t a), (a)) \
  X(int32_t, scanGetHardwareType, (int32_t a), (a)) \
  X(int32_t, scanTestUnitReady, (int32_t a), (a)) \
  X(int32_t, scanReserveUnit, (int32_t a), (a)) \
  X(int32_t, scanReleaseUnit, (int32_t a), (a)) \
  X(int32_t, scanInquiry, (int32_t a, uint8_t* b, int32_t c), (a, b, c)) \
  X(int32_t, scanInquiryPage, (int32_t a, uint8_t* b, int32_t c, int32_t d), (a, b, c, d)) \
  X(int32_t, scanRead, (int32_t a, uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t* f), \
    (a, b, c, d, e, f)) \
  X(int32_t, scanWriteBuffer, \
    (int32_t a, const uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t f), (a, b, c, d, e, f)) \
  X(int32_t, scanReadBuffer, (int32_t a, uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t f), \
    (a, b, c, d, e, f)) \
  X(int32_t, scanSendDiagnostic, (int32_t a, const uint8_t* b, int32_t c), (a, b, c)) \
  X(uint8_t, scanReserveLib, (void), ()) \
  X(uint8_t, scanReleaseLib, (void), ()) \
  X(int32_t, scanApplyDataProcessing, (int32_t a), (a)) \
  X(int32_t, scanGetHostIp, (int32_t a, char* b, int32_t c), (a, b, c)) \
  X(int32_t, scanGetHostName, (int32_t a, char* b, int32_t c), (a, b, c)) \
  X(int32_t, scanScan, (int32_t a), (a)) \
  X(int32_t, scanSend, (int32_t a, const uint8_t* b, int32_t c, int32_t d, int32_t e), \
    (a, b, c, d, e)) \
  X(int32_t, scanSetWindow, (int32_t a, const uint8_t* b, int32_t c), (a, b, c)) \
  X(int32_t, scanObjectPosition, (int32_t a, int32_t b), (a, b)) \
  X(int32_t, scanReceiveDiagnostic, (int32_t a, uint8_t* b, int32_t c), (a, b, c)) \
  X(int32_t, scanGetErrorMessage, (int32_t a, char* b, int32_t c), (a, b, c)) \
  X(int32_t, scanGetDiagnosticsErrorMessage, (int32_t a, char* b, int32_t c), (a, b, c)) \
  X(int32_t, scanApplicationAccountInfo, (const char* a, const char* b), (a, b)) \
  X(int32_t, scanGetScannerNameToDisplay, (int32_t a, char* b, int32_t c), (a, b, c)) \
  X(int32_t, logApplicationAccountInfo, (const char* a, const char* b), (a, b))

#define DECLARE(type, name, parameters, arguments) static type(*name##_real) parameters;
ENTRY_POINTS(DECLARE)
static scanOpenLib_fn scanOpenLib_real;
static scanCloseLib_fn scanCloseLib_real;
static describe_fn describe_real;

/* All resolved once when the library is loaded, before any thread calls it. */
__attribute__((constructor)) static void resolve(void) {
#define RESOLVE(type, name, parameters, arguments) name##_real = (type(*) parameters)entry(#name);
  ENTRY_POINTS(RESOLVE)
  scanOpenLib_real = (scanOpenLib_fn)entry("scanOpenLib");
  scanCloseLib_real = (scanCloseLib_fn)entry("scanCloseLib");
  describe_real = (describe_fn)entry("qelSimDescribe");
}

#define FORWARD(type, name, parameters, arguments) \
  type name parameters { return name##_real arguments; }
ENTRY_POINTS(FORWARD)

/* The picture as a malloc'ed text; "null" when there is none. */
static char* describe(void) {
  /* The picture holds the simulator's clock, so it may grow by a few digits between the call
   * that measures it and the one that fills it: room to spare, and another try when short. */
  for (int attempt = 0; attempt < 5; ++attempt) {
    int32_t length = describe_real(NULL, 0) + 256;
    char* text = length > 256 ? malloc((size_t)length) : NULL;
    if (text != NULL && describe_real(text, length) <= length) return text;
    free(text);
  }
  char* text = malloc(5);
  snprintf(text, 5, "null");
  return text;
}

/* One line appended to the record file; nothing without the variable. */
static void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void record(const char* format, ...) {
  const char* path = getenv("PELLAMAR_PICTURE_FILE");
  FILE* file = path != NULL ? fopen(path, "a") : NULL;
  if (file == NULL) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(file, format, arguments);
  va_end(arguments);
  fclose(file);
}

int32_t scanOpenLib(void) {
  int32_t result = scanOpenLib_real();
  record("{\"scanOpenLib\": %d}\n", (int)result);
  return result;
}

int32_t scanCloseLib(void) {
  char* before = describe();
  int32_t result = scanCloseLib_real();
  char* after = describe();
  record("{\"atClose\": %s, \"afterClose\": %s, \"result\": %d}\n", before, after, (int)result);
  free(before);
  free(after);
  return result;
}
