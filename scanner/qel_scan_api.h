/* The scanner access library's C interface.
 *
 * Pellamar loads a library with this interface at run time (never links against it). The
 * simulator in sim/ and any replacement library implement exactly these names. All entry points
 * use the C calling convention; every integer is 32 bits wide. Buffers hold 8-bit data. */
#ifndef PELLAMAR_SCANNER_QEL_SCAN_API_H
#define PELLAMAR_SCANNER_QEL_SCAN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes the tool knows. */
#define QEL_SCAN_OK 0
/* Positive, unlike the error codes below, so a test for nonzero catches it but a test for negative
   does not. */
#define QEL_SCAN_SHORT_RECORD 2
/* OpenLibraryThread has no case of its own for this code; as an answer to opening it would be
   reported as QEL_SCAN_OPEN_FAILED. */
#define QEL_SCAN_NOT_LOADED (-99)
/* Ends the open attempts at once, with a box that appears even in automatic mode. */
#define QEL_SCAN_NO_DRIVERS (-111)
/* The only answer to scanOpenLib that leads to another attempt. */
#define QEL_SCAN_BUSY (-117)
/* Also set by OpenLibraryThread itself in place of any open result it does not know, and printed
   as the rc value in the failure text. */
#define QEL_SCAN_OPEN_FAILED (-118)
/* Final for OpenLibraryThread, unlike busy: the user is asked to close other applications and no
   further attempt follows. */
#define QEL_SCAN_RESERVED (-151)

/* Entry points the tool calls. */
int32_t scanOpenLib(void);
int32_t scanCloseLib(void);
int32_t scanRescanScsiBus(void);
int32_t scanGetNextScanner(int32_t* scannerId, int32_t* alreadyOpen, int32_t first);
int32_t scanOpenScanner(int32_t id);
int32_t scanCloseScanner(int32_t id);
/* Concerns an earlier command, so ask right after a failure, before sending that scanner anything
   else. */
int32_t scanGetLastAsc(int32_t id);
int32_t scanGetHardwareType(int32_t id);
int32_t scanTestUnitReady(int32_t id);
int32_t scanReserveUnit(int32_t id);
int32_t scanReleaseUnit(int32_t id);
int32_t scanInquiry(int32_t id, uint8_t* buffer, int32_t length);
/* Callers here pass a buffer of 255 bytes and recognise the page by its code in byte 1. */
int32_t scanInquiryPage(int32_t id, uint8_t* buffer, int32_t length, int32_t pageCode);
int32_t scanRead(int32_t id, uint8_t* buffer, int32_t length, int32_t dataType, int32_t qualifier,
                 int32_t* transferred);
/* The buffer id selects the target: CheckPackageFit writes two zero bytes to 0x80 and the package
   description to 0x84. */
int32_t scanWriteBuffer(int32_t id, const uint8_t* data, int32_t mode, int32_t bufferId,
                        int32_t offset, int32_t length);
/* Success does not prove that length bytes were filled, so callers here zero the buffer first. Id
   0x80 gives the 128-byte status record and 0x90 the 34-byte model record. */
int32_t scanReadBuffer(int32_t id, uint8_t* buffer, int32_t mode, int32_t bufferId, int32_t offset,
                       int32_t length);
int32_t scanSendDiagnostic(int32_t id, const uint8_t* parameters, int32_t length);
/* This call and scanReleaseLib return a single byte, where the other entry points return int32_t. */
uint8_t scanReserveLib(void);
uint8_t scanReleaseLib(void);
/* OpenLibraryThread passes 0 after opening the library and 1 before closing it. */
int32_t scanApplyDataProcessing(int32_t mode);

/* Entry points resolved and offered by the tool but never called by it. */
int32_t scanGetHostIp(int32_t id, char* buffer, int32_t length);
int32_t scanGetHostName(int32_t id, char* buffer, int32_t length);
int32_t scanScan(int32_t id);
int32_t scanSend(int32_t id, const uint8_t* data, int32_t length, int32_t dataType, int32_t qualifier);
int32_t scanSetWindow(int32_t id, const uint8_t* window, int32_t length);
int32_t scanObjectPosition(int32_t id, int32_t position);
int32_t scanReceiveDiagnostic(int32_t id, uint8_t* buffer, int32_t length);
/* Takes a code and no scanner id, as does the diagnostics variant that follows. */
int32_t scanGetErrorMessage(int32_t code, char* buffer, int32_t length);
int32_t scanGetDiagnosticsErrorMessage(int32_t code, char* buffer, int32_t length);
int32_t scanApplicationAccountInfo(const char* application, const char* account);
int32_t scanGetScannerNameToDisplay(int32_t id, char* buffer, int32_t length);
/* The one entry point whose name does not begin with "scan", so a lookup that relies on that
   prefix would miss it. */
int32_t logApplicationAccountInfo(const char* application, const char* account);

/* Pointer types of the entry points, in the order the tool resolves them. */
typedef int32_t (*scanOpenLib_fn)(void);
/* Symbols found at run time carry no type, so the compiler cannot compare these typedefs with the
   prototypes above. A change to a prototype must be repeated here by hand, or calls through the
   pointer have undefined behaviour. */
typedef int32_t (*scanCloseLib_fn)(void);
typedef int32_t (*scanRescanScsiBus_fn)(void);
typedef int32_t (*scanGetNextScanner_fn)(int32_t*, int32_t*, int32_t);
typedef int32_t (*scanOpenScanner_fn)(int32_t);
typedef int32_t (*scanCloseScanner_fn)(int32_t);
typedef int32_t (*scanGetLastAsc_fn)(int32_t);
typedef int32_t (*scanGetHardwareType_fn)(int32_t);
/* Placed by resolving order, not by the called and uncalled groups of the prototypes above; keep
   that order when adding entries. */
typedef int32_t (*scanGetHostIp_fn)(int32_t, char*, int32_t);
typedef int32_t (*scanGetHostName_fn)(int32_t, char*, int32_t);
typedef int32_t (*scanTestUnitReady_fn)(int32_t);
typedef int32_t (*scanReserveUnit_fn)(int32_t);
typedef int32_t (*scanReleaseUnit_fn)(int32_t);
typedef int32_t (*scanInquiry_fn)(int32_t, uint8_t*, int32_t);
typedef int32_t (*scanInquiryPage_fn)(int32_t, uint8_t*, int32_t, int32_t);
typedef int32_t (*scanScan_fn)(int32_t);
typedef int32_t (*scanRead_fn)(int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t*);
typedef int32_t (*scanSend_fn)(int32_t, const uint8_t*, int32_t, int32_t, int32_t);
typedef int32_t (*scanSetWindow_fn)(int32_t, const uint8_t*, int32_t);
typedef int32_t (*scanObjectPosition_fn)(int32_t, int32_t);
/* Differs from scanReadBuffer_fn only in the const on the data pointer. */
typedef int32_t (*scanWriteBuffer_fn)(int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*scanReadBuffer_fn)(int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t);
typedef int32_t (*scanReceiveDiagnostic_fn)(int32_t, uint8_t*, int32_t);
typedef int32_t (*scanSendDiagnostic_fn)(int32_t, const uint8_t*, int32_t);
typedef int32_t (*scanGetErrorMessage_fn)(int32_t, char*, int32_t);
typedef int32_t (*scanGetDiagnosticsErrorMessage_fn)(int32_t, char*, int32_t);
typedef int32_t (*scanApplicationAccountInfo_fn)(const char*, const char*);
typedef int32_t (*scanGetScannerNameToDisplay_fn)(int32_t, char*, int32_t);
/* The same type as scanApplicationAccountInfo_fn, so the compiler would not notice if the two
   pointers were swapped. */
typedef int32_t (*logApplicationAccountInfo_fn)(const char*, const char*);
/* The byte-wide result must stay as in the prototype; a caller that expected int32_t could read
   meaningless upper bits. */
typedef uint8_t (*scanReserveLib_fn)(void);
typedef uint8_t (*scanReleaseLib_fn)(void);
typedef int32_t (*scanApplyDataProcessing_fn)(int32_t);

#ifdef __cplusplus
}
#endif

#endif
