// quillarn-winctl: lists the local top-level windows and sends them messages.
#include "WindowTool.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return winctl::WindowTool(std::cout, std::cerr).Run(args);
}
