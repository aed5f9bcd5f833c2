// The private notification messages between workers and windows.
//
// A worker reaches the engine's notifyWindow (the main dialog, or the wizard page that started it)
// only through PostToWindow and SendToWindow (engine/notify.h). Sent: the worker waits until the
// window has handled the message, so the window may read messageText meanwhile. Posted: queued;
// everything is in wparam and lparam. The three end messages (UM_LIBRARY_OPENED, UM_SEARCH_DONE,
// UM_DOWNLOAD_DONE) are posted by FinishWorker (engine/worker.h) after idleEvent is signalled. A
// window answers 0 to a message it has no handler for. The --list listing
// (terminal/scanner_listing.cpp) puts a stand-in target in notifyWindow that drops sent messages
// and keeps only the values of the library and search end messages.
#pragma once

#include <cstdint>

namespace pellamar {

// The platform's first private message number; the set below starts one above it.
constexpr uint32_t WM_USER_BASE = 1024;

// wparam: 1 makes the "Searching for scanners ..." line sticky (the search's outcome is appended
// below it), 0 not. lparam: 0.
// Posted by the main dialog to itself: (0, 0) from the Search button, (1, 0) after a
// UM_DOWNLOAD_DONE that asks for a new search; its UM_AUTOSTART handler calls the handler directly
// with (0, 0).
// Handled by the main dialog: starts OpenLibraryThread (dropped while a worker runs or a search is
// under way).
constexpr uint32_t UM_START_SEARCH = 1025;

// wparam: 1 the search ran to its end, 0 it was cancelled. lparam: with wparam 1, the number of
// scanners enumerated, supported or not; else 0.
// Posted by SearchThread at its end ((0, 0) on cancel); the scanner selection page posts (0, 0) to
// itself when the library did not open.
// Handled by the main dialog (fills the scanner selector, or says why it stays empty; its own
// "no text" value -1 reaches that code by a direct call, never in this message) and by the
// scanner selection page.
constexpr uint32_t UM_SEARCH_DONE = 1026;

// wparam: nonzero when the scanners must be searched again (the job rebooted or changed the
// scanner). lparam: 0. What the job did is the engine's jobOutcome (engine/job_outcome.h), which
// the worker wrote before it signalled idle.
// Posted by DownloadThread at its end; the ready page posts (0, 0) to itself when no chosen scanner
// is left.
// Handled by the main dialog (clears the job, then searches again, selects the scanner again or,
// after a cancel, empties the list), the download page (next scanner or a repeat pass, cancelled,
// or failed) and the ready page (shows the result page; parameters unused).
constexpr uint32_t UM_DOWNLOAD_DONE = 1027;

// wparam: percent 0 to 100 of the current step. lparam: nonzero when the overall bar follows too.
// Posted by every worker: OpenLibraryThread and SearchThread with lparam 1; the download thread's
// steps (file transfer, installation, data files, reboot wait, erase) with 0 or 1.
// Handled by the main dialog (step bar; overall bar too when lparam is nonzero) and the wizard
// page base (progress bar 1; lparam unused; the scanner selection page makes it step by 20
// whatever the percent).
constexpr uint32_t UM_PROGRESS = 1028;

// wparam: overall percent 0 to 100. lparam: 0.
// Posted by PostOverallProgress (engine/overall_progress.h) for the download thread, its file
// transfer and installation, and the reboot wait.
// Handled by the main dialog (overall bar) and the wizard page base (progress bar 2, which only
// the download page has).
constexpr uint32_t UM_PROGRESS_STEP = 1029;

// wparam: 1 the running job may be cancelled now, 0 not. lparam: 0.
// Sent by the download thread: the job itself (off at its start, on and off around the reboots),
// the file transfer (on) and the installation (off).
// Handled by the main dialog (enables or greys its Download button, which reads "Cancel" while a
// job runs) and the download page (chooses its cancel question).
constexpr uint32_t UM_ENABLE_CANCEL = 1030;

// wparam: 1 sticky (the next text is appended below this one), 0 the next text replaces it.
// lparam: 0. The text is the engine's messageText.
// Sent by the download thread and the steps it runs (device information, firmware and flash image
// checks, transfers and installation, service jobs, reboot wait), after writing messageText; the
// result page posts (0, 0) to itself when a chosen scanner failed. The library opening and the
// search never send it.
// Handled by the main dialog (message area) and the download page (its text box); the result
// page's handler ignores messageText and raises the "ERROR!" box.
constexpr uint32_t UM_SHOW_MESSAGE = 1031;

// wparam: 0. lparam: 0.
// Sent by the download thread before the download starts when showWhileDownloading is set;
// posted by the model settings job in automatic mode.
// Handled by the main dialog: shows itself normally again at its saved place and size. Its
// UM_AUTOSTART handler calls the handler directly when the wizard hands over to it.
constexpr uint32_t UM_SHOW_WINDOW = 1032;

// wparam: 0. lparam: 0.
// Posted by a window to itself: the main dialog at the end of its initialisation and by the window
// menu's "Run Download Wizard"; the welcome, scanner selection and download pages when they become
// active (the scanner selection page also from Refresh, the download page for a repeat pass).
// Handled by the main dialog (runs the wizard or starts the first search), the welcome page (goes
// on to the scanner selection page in a part file run), the scanner selection page (starts
// OpenLibraryThread) and the download page (starts DownloadThread).
constexpr uint32_t UM_AUTOSTART = 1033;

// 1034 is not used.

// wparam: libraryOpen after the attempt (1 open). lparam: the library's code: 0 (also a cancel
// while the library was busy), -151 reserved by another application, -111 no scanner drivers,
// -117 still busy, -118 any other failure.
// Posted by OpenLibraryThread at its end.
// Handled by the main dialog (starts SearchThread when open; else ends the search as with (1, 0),
// and the program too for codes other than 0, -151 and -117) and the scanner selection page
// (starts SearchThread when open, else posts UM_SEARCH_DONE (0, 0); lparam unused).
constexpr uint32_t UM_LIBRARY_OPENED = 1035;

// wparam: 1 enables, 0 greys the sheet's Cancel button. lparam: 0.
// Sent by wizard pages to the sheet's window: the download page (0) when a job was cancelled, the
// result page (0) when it becomes active and (1) on Back.
// Handled by the wizard sheet.
constexpr uint32_t UM_WIZARD_BUTTONS = 1036;

// wparam: 0. lparam: 0.
// Posted by the ready page to itself when the download of a chosen scanner is to start without
// Next (a part file run, or the next chosen scanner).
// Handled by the ready page: shows the download page, or itself again when selectedScanner is -1.
constexpr uint32_t UM_WIZARD_START = 1037;

// A readable name for logs and test failures ("UM_PROGRESS"), or the number as text.
const char* MessageName(uint32_t message);

}  // namespace pellamar
