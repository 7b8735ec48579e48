// The main window's Movie and HTML album commands.
#include "ui/XqwMain.h"

void TfrmMain::InstallMovieHtmlCommands() {}
