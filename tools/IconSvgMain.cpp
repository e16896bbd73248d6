// Writes the program's scalable icon (see IconSvg.h) to the file named.
#include <fstream>
#include <iostream>

#include "tools/IconSvg.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestonia-icon-svg OUTPUT.svg\n";
        return 2;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << sceneIconSvg();
    file.close();
    if (!file) {
        std::cerr << "kestonia-icon-svg: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
