// The web page's module: the programs tunepack, sngdump, sng2mid and sngdisk
// in one WebAssembly module. The page's worker (worker.js) starts a fresh instance
// for each run, puts the files into its in-memory file system and calls
// main() with the program's name and its arguments, as on a command line:
//
//     tunepack -q --report=json -o out.sng -- song.mid
//     sngdump --svg --song 0 out.sng
//     sng2mid --song 0 out.sng song.mid
//     sngdisk add disk.img song.sng
//
// Standard output and standard error reach the worker byte for byte.

#include <cstdio>
#include <cstring>
#include <iostream>

#include "sng2mid/convert.h"
#include "sngdisk/tool.h"
#include "sngdump/tool.h"

// tunepack's own main() (app/main.cpp), built into this module under this name.
int tunepack_main(int argc, char** argv);

int main(int argc, char** argv)
{
    int status = 2;
    if (argc >= 2) {
        const char* program = argv[1];
        if (std::strcmp(program, "tunepack") == 0)
            status = tunepack_main(argc - 1, argv + 1);
        else if (std::strcmp(program, "sngdump") == 0)
            status = sngdump::runtool(argc - 1, argv + 1, std::cout, std::cerr);
        else if (std::strcmp(program, "sng2mid") == 0)
            status = sng2mid::runtool(argc - 1, argv + 1);
        else if (std::strcmp(program, "sngdisk") == 0)
            status = sngdisk::runtool(argc - 1, argv + 1, std::cout, std::cerr);
        else
            std::cerr << "no program " << program << " in this module\n";
    }
    // The instance is not ended (the worker reads its files afterwards), so
    // nothing flushes the streams but this.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    return status;
}
