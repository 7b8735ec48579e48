// The file-type association: the shell opens album files with this program.
//
// Under HKEY_CLASSES_ROOT each extension key (".qka") names the program id;
// the program id key holds its display text, the open command (the program
// file in double quotes, followed at once by %1) and the default icon (the
// program file's icon 1). The album save offers to write it when it is not
// in place.
#pragma once

#include <string>
#include <vector>

class ASSOCIATE {
public:
    ASSOCIATE() = default;
    ~ASSOCIATE() = default;

    // Extension key names with their leading dot.
    std::vector<std::string> Extensions;
    // The program id key name, also its display text.
    std::string ProgramId;

    // True when every extension key exists (whatever program id it names),
    // the program id's open command is exactly this program's and a default
    // icon key exists.
    bool IsRegistered() const;
    // Writes every key and value; true when all were written. Keys written
    // before a failure stay. An empty program id writes nothing (false).
    bool Register() const;

    // The running program file's full path.
    static std::string ProgramFile();
    // The open command for a program file: "<file>"%1.
    static std::string OpenCommand(const std::string& programFile);
};
