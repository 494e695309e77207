// fuzz_seeds DIR: starting inputs for the fuzzers, from the sample writers.
// The file readers get full-size files too, so that their read-ahead and
// buffer refills are reached from the first run.
#include "samples/SampleFiles.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

// The most.dat and largest.dat seeds are built from these three counts.
constexpr int SEED_LONGEST_TEXT = 1024;   // the longest text a data file may hold
constexpr int SEED_MOST_RECORDS = 255;
constexpr int SEED_MOST_BLOCKS = 16;

// Each write is evaluated before "&& ok", so one failed file does not skip the others. cut_short
// holds the first 40 sample records with no end-of-file record. The two head files add that
// record, once with HexText's default line ending and once with LF.
bool WriteHostSeeds(const std::filesystem::path& dir)
{
    const auto host = [&](const char* name) { return (dir / "host" / name).string(); };
    const auto records = SampleHostRecords();
    std::vector<std::string> head(records.begin(), records.begin() + 40);
    bool ok = WriteTextFile(host("cut_short.JV"), HexText(head));
    head.push_back(HexEndOfFile());
    ok = WriteTextFile(host("head_crlf.JV"), HexText(head)) && ok;
    ok = WriteTextFile(host("head_lf.JV"), HexText(head, "\n")) && ok;
    // Data records sit on either side of an extended linear address record, and one more record
    // follows the end-of-file record.
    ok = WriteTextFile(host("segments.JV"),
                       HexText({HexDataRecord(0, SlotBytes(0x00043200)), HexExtendedLinear(1),
                                HexDataRecord(0x10, SlotBytes(0x00123456)), HexEndOfFile(),
                                HexRecord(0x02, 0, {0x10, 0x00})})) && ok;
    // Two whole sample host files: one from the sample writer and one built with LF line endings.
    ok = WriteSampleHostFile(host("full.JV")) && ok;
    return WriteTextFile(host("full_lf.JV"), BuildSampleHostText("\n")) && ok;
}

// records_only stops after its three records and the Int32 6 that follows them. sample.dat has 3
// records and 5 blocks, and most.dat has 255 records and 16 blocks.
bool WriteRemoteSeeds(const std::filesystem::path& dir)
{
    const auto remote = [&](const char* name) { return (dir / "remote" / name).string(); };
    bool ok = WriteBytesFile(remote("records_only.dat"), CDataFileBytes().Header().Int32(3)
                                                             .Record(SampleRecordFields(0, 6))
                                                             .Record(SampleRecordFields(1, 6))
                                                             .Record(SampleRecordFields(2, 6))
                                                             .Int32(6).Data());
    ok = WriteSampleRemoteFile(remote("sample.dat"), 3, 5) && ok;
    ok = WriteSampleRemoteFile(remote("most.dat"), SEED_MOST_RECORDS, SEED_MOST_BLOCKS) && ok;
    // Uses the same counts as most.dat, built with SEED_LONGEST_TEXT as well.
    return WriteBytesFile(remote("largest.dat"),
                          BuildLongTextRemoteBytes(SEED_MOST_RECORDS, SEED_MOST_BLOCKS, SEED_LONGEST_TEXT)) && ok;
}

// The settings file is two counted strings, as a data file writes its texts.
bool WriteSettingsSeeds(const std::filesystem::path& dir)
{
    const auto settings = [&](const char* name) { return (dir / "settings" / name).string(); };
    // The first path contains Chinese characters, so non-ASCII text goes through the counted form.
    bool ok = WriteBytesFile(settings("two_paths.sav"),
                             CDataFileBytes().Text("/home/op/数据/遥控器.dat").Text("/home/op/host.JV").Data());
    // Two counts of zero, so both paths are empty.
    ok = WriteBytesFile(settings("empty.sav"), CDataFileBytes().Int32(0).Int32(0).Data()) && ok;
    // A 4095-character path ('/' plus 4094 'p'), then a second count of -1 with no bytes after it.
    return WriteBytesFile(settings("long.sav"),
                          CDataFileBytes().Text("/" + std::string(4094, 'p')).Int32(-1).Data()) && ok;
}

// Replies for the engine target: see FuzzEngineReplies.cpp for their form.
bool WriteEngineSeeds(const std::filesystem::path& dir)
{
    const auto engine = [&](const char* name) { return (dir / "engine" / name).string(); };
    // host_all_good is 200 zero bytes, and remote_all_good is 40 bytes with only the first set to
    // 0x01.
    bool ok = WriteBytesFile(engine("host_all_good.bin"), std::vector<std::uint8_t>(200, 0x00));
    ok = WriteBytesFile(engine("remote_all_good.bin"), [] {
        std::vector<std::uint8_t> bytes(40, 0x00);
        bytes[0] = 0x01;
        return bytes;
    }()) && ok;
    // One 0x00 byte, then 120 bytes where every third one (i = 0, 3, ..., 117, 40 in all) is 0x80
    // and is followed by 0x01 0x00, for 1 + 120 + 80 = 201 bytes.
    return WriteBytesFile(engine("host_refusals.bin"), [] {
        std::vector<std::uint8_t> bytes;
        bytes.push_back(0x00);
        for (int i = 0; i < 120; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0x80 : 0x00));
            if (i % 3 == 0) bytes.insert(bytes.end(), {0x01, 0x00});
        }
        return bytes;
    }()) && ok;
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, and a failed write exits with 1.
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds DIR\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // create_directories without an error_code argument throws when a folder cannot be made.
    for (const char* kind : {"host", "remote", "settings", "engine"}) std::filesystem::create_directories(dir / kind);
    // The four groups are chained with &&, so a failing group skips every group after it.
    const bool ok = WriteHostSeeds(dir) && WriteRemoteSeeds(dir) && WriteSettingsSeeds(dir) && WriteEngineSeeds(dir);
    if (!ok) {
        std::cerr << "fuzz_seeds: cannot write into " << dir << '\n';
        return 1;
    }
    return 0;
}
