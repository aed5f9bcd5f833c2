/* Controls of the scanner simulator outside the scanner access interface, for in-process tests
 * and the qel-sim companion. Resolve them with dlsym from the loaded simulator library. */
#ifndef PELLAMAR_SIM_SIM_CONTROL_H
#define PELLAMAR_SIM_SIM_CONTROL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Time source of the simulator; null restores the real clock. The callback is called under the
 * simulator's lock from whichever thread calls an entry point, and must stay valid until replaced. */
typedef uint64_t (*qelSimNowFn)(void* context);
void qelSimSetClock(qelSimNowFn nowMilliseconds, void* context);
/* Config and state file paths; null takes the environment's. Applied at once when the library is
 * open (-160 when the config is unusable), else at the next scanOpenLib. */
int32_t qelSimUseFiles(const char* configPath, const char* statePath);
/* Clears the state file; the fleet starts again from its config. */
int32_t qelSimReset(void);
/* JSON picture of the fleet and the command log. Answers the length of the text plus its zero;
 * the text is written only when that fits into `length`. */
int32_t qelSimDescribe(char* buffer, int32_t length);
/* Empties the command log. */
void qelSimClearLog(void);
/* Writes a sample package into `folder` (created when missing): release.nfo, part files and a
 * flash image, shaped by the JSON `layout` (null or "" for the default sample; see sim/README.md).
 * 0 on success, -156 for a bad layout, -1 when a file cannot be written. */
int32_t qelSimWritePackage(const char* folder, const char* layout);

/* Puts the named scanner's cable back in (plugged 1) or pulls it out (0); kept in the state file.
 * 0, -152 for an unknown name, -160 when the config is unusable. */
int32_t qelSimPlug(const char* name, int32_t plugged);

typedef void (*qelSimSetClock_fn)(qelSimNowFn, void*);
typedef int32_t (*qelSimUseFiles_fn)(const char*, const char*);
typedef int32_t (*qelSimReset_fn)(void);
typedef int32_t (*qelSimDescribe_fn)(char*, int32_t);
typedef void (*qelSimClearLog_fn)(void);
typedef int32_t (*qelSimWritePackage_fn)(const char*, const char*);
typedef int32_t (*qelSimPlug_fn)(const char*, int32_t);

#ifdef __cplusplus
}
#endif

#endif
