/* A scanner library for end-to-end runs that passes every entry point through to the simulator
 * (PELLAMAR_SIM_LIBRARY) and lets a test act in the middle of a run:
 *
 * - PELLAMAR_GATE_CALL names one call as "op:n" or "op/selector:n" (the n-th call of op, counted
 *   from 1, only those with that buffer identifier, page code or data type when a selector is
 *   given, in decimal). When the program makes that call, the library creates the file
 *   "reached" in the folder PELLAMAR_GATE_FOLDER and waits, before the call reaches the
 *   simulator, until the test creates the file "open" there (at most 120 s).
 * - PELLAMAR_FILL answers reads without asking the simulator: entries "op/selector=how" (or
 *   "op=how" for scanInquiry) separated by ';', where selector "*" stands for any. op is
 *   scanInquiry, scanInquiryPage, scanReadBuffer or scanRead; how is "ff" or "00" (every byte
 *   of the caller's buffer),
 *   "untouched" (the buffer is left as the caller had it) or "text:" followed by the bytes to put
 *   in (cut at the buffer's end, the rest zero). Every matching read answers 0. With
 *   PELLAMAR_FILL_AFTER_GATE set, only reads after the gate's call are answered so (the gate
 *   then needs no folder: without one it does not wait).
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "scanner/qel_scan_api.h"

static void* simulator;

static void* entry(const char* name) {
  if (simulator == NULL) simulator = dlopen(PELLAMAR_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (simulator == NULL) {
    fprintf(stderr, "gate_scan_lib: %s\n", dlerror());
    abort();
  }
  void* function = dlsym(simulator, name);
  if (function == NULL) {
    fprintf(stderr, "gate_scan_lib: the simulator has no %s\n", name);
    abort();
  }
  return function;
}

/* Calls are made by one worker thread at a time, so these need no lock. */
static unsigned gateSeen;
static int gatePassed;

/* True when op with this selector is the gate's op; selector -1 for calls without one. */
static int GateMatches(const char* op, int32_t selector) {
  const char* gate = getenv("PELLAMAR_GATE_CALL");
  if (gate == NULL) return 0;
  const size_t length = strlen(op);
  if (strncmp(gate, op, length) != 0) return 0;
  const char* rest = gate + length;
  if (*rest == '/') {
    char* end = NULL;
    const long wanted = strtol(rest + 1, &end, 10);
    if (wanted != selector) return 0;
    rest = end;
  }
  return *rest == ':';
}

static unsigned GateNth(void) {
  const char* colon = strrchr(getenv("PELLAMAR_GATE_CALL"), ':');
  return (unsigned)strtoul(colon + 1, NULL, 10);
}

static void Gate(const char* op, int32_t selector) {
  if (!GateMatches(op, selector) || ++gateSeen != GateNth()) return;
  gatePassed = 1;
  const char* folder = getenv("PELLAMAR_GATE_FOLDER");
  if (folder == NULL) return;
  char path[4096];
  snprintf(path, sizeof path, "%s/reached", folder);
  FILE* reached = fopen(path, "w");
  if (reached != NULL) fclose(reached);
  snprintf(path, sizeof path, "%s/open", folder);
  const struct timespec step = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 12000 && access(path, F_OK) != 0; ++i) nanosleep(&step, NULL);
}

/* Fills buffer as the PELLAMAR_FILL entry with this key says; 0 when there is none. */
static int FillAs(const char* key, uint8_t* buffer, int32_t length) {
  const char* fill = getenv("PELLAMAR_FILL");
  if (fill == NULL || buffer == NULL || length <= 0) return 0;
  for (const char* at = fill; at != NULL && *at != '\0';) {
    const char* end = strchr(at, ';');
    const size_t entryLength = end != NULL ? (size_t)(end - at) : strlen(at);
    const size_t keyLength = strlen(key);
    if (entryLength >= keyLength && strncmp(at, key, keyLength) == 0) {
      const char* how = at + keyLength;
      const size_t howLength = entryLength - keyLength;
      if (howLength == 2 && strncmp(how, "ff", 2) == 0) {
        memset(buffer, 0xFF, (size_t)length);
      } else if (howLength == 2 && strncmp(how, "00", 2) == 0) {
        memset(buffer, 0, (size_t)length);
      } else if (howLength >= 5 && strncmp(how, "text:", 5) == 0) {
        size_t textLength = howLength - 5;
        if (textLength > (size_t)length) textLength = (size_t)length;
        memset(buffer, 0, (size_t)length);
        memcpy(buffer, how + 5, textLength);
      }
      return 1; /* "untouched" and anything else: the buffer stays as it is */
    }
    at = end != NULL ? end + 1 : NULL;
  }
  return 0;
}

/* Fills buffer as PELLAMAR_FILL says for op and selector; 0 when no entry matches. */
static int Fill(const char* op, int32_t selector, uint8_t* buffer, int32_t length) {
  if (getenv("PELLAMAR_FILL_AFTER_GATE") != NULL && !gatePassed) return 0;
  char key[64];
  if (selector < 0) {
    snprintf(key, sizeof key, "%s=", op);
    return FillAs(key, buffer, length);
  }
  snprintf(key, sizeof key, "%s/%d=", op, (int)selector);
  if (FillAs(key, buffer, length)) return 1;
  snprintf(key, sizeof key, "%s/*=", op);
  return FillAs(key, buffer, length);
}

/* Entry points that only pass through: X(result type, name, parameters, arguments, selector). */
#define PLAIN_ENTRY_POINTS(X) \
  X(int32_t, scanOpenLib, (void), (), -1) \
  X(int32_t, scanCloseLib, (void), (), -1) \
  X(int32_t, scanRescanScsiBus, (void), (), -1) \
  X(int32_t, scanGetNextScanner, (int32_t* a, int32_t* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanOpenScanner, (int32_t a), (a), -1) \
  X(int32_t, scanCloseScanner, (int32_t a), (a), -1) \
  X(int32_t, scanGetLastAsc, (int32_t a), (a), -1) \
  X(int32_t, scanGetHardwareType, (int32_t a), (a), -1) \
  X(int32_t, scanTestUnitReady, (int32_t a), (a), -1) \
  X(int32_t, scanReserveUnit, (int32_t a), (a), -1) \
  X(int32_t, scanReleaseUnit, (int32_t a), (a), -1) \
  X(int32_t, scanWriteBuffer, \
    (int32_t a, const uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t f), (a, b, c, d, e, f), d) \
  X(int32_t, scanSendDiagnostic, (int32_t a, const uint8_t* b, int32_t c), (a, b, c), -1) \
  X(uint8_t, scanReserveLib, (void), (), -1) \
  X(uint8_t, scanReleaseLib, (void), (), -1) \
  X(int32_t, scanApplyDataProcessing, (int32_t a), (a), -1) \
  X(int32_t, scanGetHostIp, (int32_t a, char* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanGetHostName, (int32_t a, char* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanScan, (int32_t a), (a), -1) \
  X(int32_t, scanSend, (int32_t a, const uint8_t* b, int32_t c, int32_t d, int32_t e), \
    (a, b, c, d, e), -1) \
  X(int32_t, scanSetWindow, (int32_t a, const uint8_t* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanObjectPosition, (int32_t a, int32_t b), (a, b), -1) \
  X(int32_t, scanReceiveDiagnostic, (int32_t a, uint8_t* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanGetErrorMessage, (int32_t a, char* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanGetDiagnosticsErrorMessage, (int32_t a, char* b, int32_t c), (a, b, c), -1) \
  X(int32_t, scanApplicationAccountInfo, (const char* a, const char* b), (a, b), -1) \
  X(int32_t, scanGetScannerNameToDisplay, (int32_t a, char* b, int32_t c), (a, b, c), -1) \
  X(int32_t, logApplicationAccountInfo, (const char* a, const char* b), (a, b), -1)

/* Reads that PELLAMAR_FILL can answer: X(name, parameters, arguments, selector, buffer,
 * length). */
#define READ_ENTRY_POINTS(X) \
  X(scanInquiry, (int32_t a, uint8_t* b, int32_t c), (a, b, c), -1, b, c) \
  X(scanInquiryPage, (int32_t a, uint8_t* b, int32_t c, int32_t d), (a, b, c, d), d, b, c) \
  X(scanRead, (int32_t a, uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t* f), \
    (a, b, c, d, e, f), d, b, c) \
  X(scanReadBuffer, (int32_t a, uint8_t* b, int32_t c, int32_t d, int32_t e, int32_t f), \
    (a, b, c, d, e, f), d, b, f)

#define DECLARE_PLAIN(type, name, parameters, arguments, selector) \
  static type(*name##_real) parameters;
#define DECLARE_READ(name, parameters, arguments, selector, buffer, length) \
  static int32_t(*name##_real) parameters;
PLAIN_ENTRY_POINTS(DECLARE_PLAIN)
READ_ENTRY_POINTS(DECLARE_READ)

/* All resolved once when the library is loaded, before any thread calls it. */
__attribute__((constructor)) static void resolve(void) {
#define RESOLVE_PLAIN(type, name, parameters, arguments, selector) \
  name##_real = (type(*) parameters)entry(#name);
#define RESOLVE_READ(name, parameters, arguments, selector, buffer, length) \
  name##_real = (int32_t(*) parameters)entry(#name);
  PLAIN_ENTRY_POINTS(RESOLVE_PLAIN)
  READ_ENTRY_POINTS(RESOLVE_READ)
}

#define FORWARD_PLAIN(type, name, parameters, arguments, selector) \
  type name parameters {                                            \
    Gate(#name, selector);                                          \
    return name##_real arguments;                                   \
  }
#define FORWARD_READ(name, parameters, arguments, selector, buffer, length) \
  int32_t name parameters {                                                 \
    Gate(#name, selector);                                                  \
    if (Fill(#name, selector, buffer, length)) return 0;                    \
    return name##_real arguments;                                           \
  }
PLAIN_ENTRY_POINTS(FORWARD_PLAIN)
READ_ENTRY_POINTS(FORWARD_READ)
