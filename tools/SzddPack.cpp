// szdd-pack IN OUT: writes IN in SZDD form to OUT.

#include "platform/SzddWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: szdd-pack IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "szdd-pack: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string data { std::istreambuf_iterator<char>(in), {} };
    const std::string name = argv[1];
    // The header keeps the last character of the name the packed file lost.
    const char missing = name.empty() ? '\0' : name.back();
    if (!kumoroku::platform::SzddWriter::writeFile(argv[2], data, missing)) {
        std::fprintf(stderr, "szdd-pack: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
