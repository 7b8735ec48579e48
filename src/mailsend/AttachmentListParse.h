// The byte work of the mail sender's attachment list: the tokens of its
// command line and the lines of its list file. No system calls: the same code
// serves the program and the fuzz tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the command line asks for beyond its files.
struct CommandLineOptions {
    bool empty = false;      // nothing at all after the program name
    bool showDialog = false; // "-x": the compose dialog takes the input
};

// One token of the command line, without its surrounding quotes; listFile
// when the token follows "-f" and so names a list file. Empty tokens (two
// blanks in a row, nothing after an option) are tokens too: one after "-f"
// takes the list mode with it.
struct CommandToken {
    std::string text;
    bool listFile = false;
};

// Splits a command line (already lower-cased) into its tokens and options:
// blanks outside double quotes separate tokens; "-x" and "-f" are options
// only as whole tokens outside quotes.
CommandLineOptions TokenizeCommandLine(const std::string& text, std::vector<CommandToken>& tokens);

// The entries of a list file's bytes, as the text-mode line reader gives
// them: the file ends at its first Ctrl-Z, CR LF is a line end, a line longer
// than 259 characters arrives as pieces of at most 259, a piece ends at its
// first NUL, and blanks around each piece go. Empty pieces are left out.
std::vector<std::string> ListFileEntries(const char* bytes, std::size_t size);
