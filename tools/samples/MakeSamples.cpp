// pelorun-make-samples DIR: writes sample.JV and sample.dat into DIR, making
// the folder when it is missing.
#include "samples/SampleFiles.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    const bool bHelp = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    if (argc != 2 || bHelp) {
        // Asked for, the usage is the output; given for a wrong command line, it is the error.
        (bHelp ? std::cout : std::cerr)
            << "usage: pelorun-make-samples DIR\n"
               "Writes a valid host firmware file (DIR/sample.JV) and remote data file (DIR/sample.dat),\n"
               "made up, to try pelorun, pelorun-flash and pelorun-sim on without hardware.\n\n"
               "Options:\n"
               "  -h,--help  Print this help message and exit\n";
        return bHelp ? 0 : 2;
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
