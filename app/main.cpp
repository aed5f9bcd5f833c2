// Pellamar's entry point.
#include "app/qel_download_app.h"

int main(int argc, char** argv) { return pellamar::CQelDownloadApp(argc, argv).InitInstance(); }
