// sngdump file.sng: shows what a song file holds and checks it.
#include "sngdump/tool.h"

#include <iostream>

int main(int argc, char** argv) { return sngdump::runtool(argc, argv, std::cout, std::cerr); }
