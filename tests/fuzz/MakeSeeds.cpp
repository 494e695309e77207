// fuzz_seeds DIR: starting inputs for the fuzzers, from the sample writers.
#include "tools/samples/SampleFiles.h"

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "host");
    std::filesystem::create_directories(dir / "remote");
    const auto host = [&](const char* name) { return (dir / "host" / name).string(); };
    const auto remote = [&](const char* name) { return (dir / "remote" / name).string(); };

    const auto records = SampleHostRecords();
    const std::vector<std::string> head(records.begin(), records.begin() + 40);
    bool ok = WriteTextFile(host("head_crlf.JV"), HexText(head));
    ok = WriteTextFile(host("head_lf.JV"), HexText(head, "\n")) && ok;
    ok = WriteTextFile(host("segments.JV"),
                       HexText({HexDataRecord(0, SlotBytes(0x00043200)), HexExtendedLinear(1),
                                HexDataRecord(0x10, SlotBytes(0x00123456)), HexEndOfFile(),
                                HexRecord(0x02, 0, {0x10, 0x00})})) && ok;

    ok = WriteBytesFile(remote("records_only.dat"), CDataFileBytes().Header().Int32(3)
                                                        .Record(SampleRecordFields(0, 6))
                                                        .Record(SampleRecordFields(1, 6))
                                                        .Record(SampleRecordFields(2, 6))
                                                        .Int32(6).Data()) && ok;
    ok = WriteSampleRemoteFile(remote("sample.dat"), 3, 5) && ok;
    if (!ok) {
        std::cerr << "fuzz_seeds: cannot write into " << dir << '\n';
        return 1;
    }
    return 0;
}
