// Runs the file association for this program file, for checks from outside
// with the registry tools:
//   asct_probe registered|register PROGRAM_ID EXTENSION...
// Exit code 0 when the association is in place (registered) or was written
// (register), else 1; 2 for wrong arguments.
#include "engine/Asct.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[1], "registered") != 0 && std::strcmp(argv[1], "register") != 0)) {
        std::fprintf(stderr, "usage: asct_probe registered|register PROGRAM_ID EXTENSION...\n");
        return 2;
    }
    ASSOCIATE association;
    association.ProgramId = argv[2];
    for (int i = 3; i < argc; ++i)
        association.Extensions.push_back(argv[i]);
    const bool ok = std::strcmp(argv[1], "register") == 0 ? association.Register()
                                                          : association.IsRegistered();
    std::printf("%s: %s\n", argv[1], ok ? "yes" : "no");
    return ok ? 0 : 1;
}
