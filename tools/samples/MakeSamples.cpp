// pelorun-make-samples DIR: writes sample.JV and sample.dat into DIR, making
// the folder when it is missing.
#include "samples/SampleFiles.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::cerr << "usage: pelorun-make-samples DIR\n"
                     "Writes a valid host firmware file (DIR/sample.JV) and remote data file (DIR/sample.dat).\n";
        return argc == 2 ? 0 : 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::cerr << "pelorun-make-samples: cannot make the folder " << dir << ": " << error.message() << '\n';
        return 1;
    }
    const bool host = WriteSampleHostFile(dir + "/sample.JV");
    const bool remote = WriteSampleRemoteFile(dir + "/sample.dat");
    if (!host || !remote) {
        std::cerr << "pelorun-make-samples: cannot write into " << dir << " (may you write there?)\n";
        return 1;
    }
    std::cout << dir << "/sample.JV\n" << dir << "/sample.dat\n";
    return 0;
}
