// pelorun-make-samples DIR: writes sample.JV and sample.dat into DIR.
#include "tools/samples/SampleFiles.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: pelorun-make-samples DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    const bool host = WriteSampleHostFile(dir + "/sample.JV");
    const bool remote = WriteSampleRemoteFile(dir + "/sample.dat");
    if (!host || !remote) {
        std::cerr << "pelorun-make-samples: cannot write into " << dir << " (does the folder exist?)\n";
        return 1;
    }
    std::cout << dir << "/sample.JV\n" << dir << "/sample.dat\n";
    return 0;
}
