// The attachment list of the mail sender: the command line it is started
// with, the list file "IMG_LIST.DAT" the album program writes, the names the
// open-file dialog returns, and the full paths every entry is completed to.
// Paths are 8-bit text in the ANSI code page, as Simple MAPI takes them.
#pragma once

#include "mailsend/AttachmentListParse.h"

#include <string>
#include <vector>

// The full path of a file name. An empty text stays empty; a name with a
// drive stays as it is; a bare name is taken from the current directory; a
// directory without a drive is made absolute. A result that would not fit in
// MAX_PATH characters gives an empty text, which the list drops.
std::string MakeFullPath(const std::string& text);

// Adds every file a list file names, one per line, completed to full paths,
// in the order of the lines. Blank lines are skipped; a line longer than 259
// characters arrives as pieces of at most 259 characters. A file that cannot
// be opened adds nothing.
void ReadListFile(const std::string& path, std::vector<std::string>& entries);

// Reads the command line: the whole text is lower-cased, blanks outside
// double quotes separate tokens, quotes around a token are dropped. The
// options are tokens of their own, outside quotes: "-x" shows the compose
// dialog; "-f" makes the next token a list file. Every other token is a file,
// completed to its full path; empty tokens add nothing.
CommandLineOptions ParseCommandLine(const std::string& commandLine,
                                    std::vector<std::string>& entries);
