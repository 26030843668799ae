#include <unistd.h>

#include <iostream>

#include "cli/CliCommand.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    CCliIo io{std::cout, std::cerr, isatty(2) != 0, true};
    int code = VeskarMain(args, io);
    std::cout.flush();
    return code;
}
