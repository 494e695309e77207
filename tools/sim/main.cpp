// pelorun-sim: the simulated device on a pseudo-terminal, for people and
// scripts. Prints the path to open, then answers until interrupted.
#include "devsim/DeviceSim.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

// "07 04 00 01", "07:04", "0704": pairs of hex digits, separators ignored.
bool ParseHexBytes(const std::string& text, std::vector<BYTE>& out)
{
    // A pending high digit is kept in high, with -1 meaning none, so separators may sit anywhere:
    // "0 7" gives 07 and "07:04" gives 07 04.
    out.clear();
    int high = -1;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c == ' ' || c == ':' || c == ',' || c == '-') continue;
        else return false;
        // The first digit of a pair is held; the second completes the byte, high nibble first, so
        // "a5" gives 0xA5.
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<BYTE>(high << 4 | digit));
            high = -1;
        }
    }
    // An odd digit count leaves a half byte and is refused: "07 4" fails.
    return high < 0;
}

// The validator only tests that the text parses; main parses it again after a successful check.
CLI::Validator HexBytes()
{
    return CLI::Validator(
        [](std::string& text) {
            std::vector<BYTE> bytes;
            return ParseHexBytes(text, bytes) ? std::string() : "expected hex bytes such as \"07 04 00\"";
        },
        "");
}

// A whole number from nMin up to nMax, said in words when it is not one.
CLI::Validator WholeNumber(long long nMin, long long nMax = LLONG_MAX)
{
    // The range words are built only when the value is refused; WholeNumber(0, 255) refusing "300"
    // says "300 is not a whole number from 0 to 255".
    return CLI::Validator(
        [=](std::string& text) {
            long long value = 0;
            if (CLI::detail::lexical_cast(text, value) && value >= nMin && value <= nMax) return std::string();
            const std::string range = nMax == LLONG_MAX ? " from " + std::to_string(nMin) + " up"
                                                         : " from " + std::to_string(nMin) + " to " + std::to_string(nMax);
            return text + " is not a whole number" + range;
        },
        "");
}

// Appends the option's starting value to the help text: Defaulted("pause before every reply, ms",
// 5) reads "pause before every reply, ms (default 5)".
std::string Defaulted(const std::string& text, long long nDefault)
{
    return text + " (default " + std::to_string(nDefault) + ")";
}

void PrintSummary(const CDeviceSim& sim)
{
    // Counters are copied once, so every figure in the line comes from the same read.
    const SIM_COUNTERS c = sim.Counters();
    std::printf("probes %d, identifications %d, reads %d, host frames %d, remote frames %d, refused %d, "
                "finishes %d, stray bytes %d, short frames %d, hang-ups %d\n",
                c.nProbes, c.nIdentifications, c.nReads, c.nHostFrames, c.nRemoteFrames, c.nRefused,
                c.nFinishes, c.nStrayBytes, c.nShortFrames, c.nHangUps);
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Simulated device on a pseudo-terminal: prints the path to open and answers the upgrade protocol."};
    SIM_OPTIONS options;
    // Defaults kept as text so the HexBytes check and the help's "(default ...)" both see them.
    std::string id = "07 04 00 00 00 00 00 00";
    std::string head = "00 30 00";
    std::string garbage;
    bool bShort = false;
    bool bOnce = false;
    // Help names each value and says its default in words: the toolkit's
    // own marks (TEXT:HEX=..., INT:POSITIVE) read as noise.
    app.add_option("--id", id, "identification reply, hex bytes; its length is the reply's length (default \"" + id + "\")")
        ->check(HexBytes())->type_name("HEX");
    app.add_option("--head", head, "first three bytes of the read reply, hex (default \"" + head + "\")")
        ->check(HexBytes())->type_name("HEX");
    app.add_flag("--short", bShort, "ask for short frames (read head 04 04 00)");
    app.add_option("--read-len", options.nReadReplyLen, Defaulted("length of the read reply", options.nReadReplyLen))
        ->type_name("N");
    app.add_option("--ready-len", options.nReadyReplyLen, Defaulted("length of each probe answer", options.nReadyReplyLen))
        ->type_name("N");
    app.add_option("--answer-len", options.nBlockAnswerLen, Defaulted("length of each block answer", options.nBlockAnswerLen))
        ->type_name("N");
    app.add_option("--refuse", options.refuseFrames, "block frames (counted from 1, resends included) to refuse")
        ->type_name("K");
    // Held as int so WholeNumber(0, 255) can refuse out-of-range values before the narrowing to
    // BYTE below.
    int refuseByte = SIM_REPLY_NAK;
    app.add_option("--refuse-byte", refuseByte, Defaulted("the answer that refuses a block, 0 to 255", refuseByte))
        ->check(WholeNumber(0, 255))->type_name("BYTE");
    app.add_option("--silent-from", options.nSilentFromFrame, "answer nothing from block frame K on")
        ->check(WholeNumber(1))->type_name("K");
    app.add_option("--babble-from", options.nBabbleFromFrame,
                   "answer nothing from block frame K on, and send a ready byte 61 every --babble-every ms "
                   "instead (a device stuck restarting)")
        ->check(WholeNumber(1))->type_name("K");
    app.add_option("--babble-every", options.nBabbleEveryMs,
                   Defaulted("period of the ready bytes of --babble-from, ms", options.nBabbleEveryMs))
        ->check(WholeNumber(1))->type_name("MS");
    app.add_option("--hang-up-at", options.nHangUpAtFrame, "hang the line up when block frame K arrives (the program then ends)")
        ->check(WholeNumber(1))->type_name("K");
    app.add_option("--hang-up-after", options.nHangUpAfterFrame,
                   "hang the line up at the first request after block frame K (the program then ends)")
        ->check(WholeNumber(1))->type_name("K");
    app.add_flag("--hang-up-at-finish", options.bHangUpAtFinish, "hang the line up when the finish command comes");
    app.add_option("--garbage", garbage, "hex bytes sent after every reply (with --garbage-from: after block answers)")
        ->check(HexBytes())->type_name("HEX");
    app.add_option("--garbage-from", options.nGarbageFromFrame,
                   "send the --garbage bytes only after block answers, from block frame K on")
        ->check(WholeNumber(1))->type_name("K");
    app.add_option("--delay", options.nReplyDelayMs, Defaulted("pause before every reply, ms", options.nReplyDelayMs))
        ->type_name("MS");
    app.add_flag("--throttle", options.bThrottle, "pace both directions at the line rate");
    app.add_option("--rate", options.nBytesPerSecond, Defaulted("line rate when throttled, bytes/s", options.nBytesPerSecond))
        ->type_name("N");
    app.add_option("--gap", options.nFrameGapMs, Defaulted("a request missing bytes this long is dropped, ms", options.nFrameGapMs))
        ->type_name("MS");
    app.add_option("--link", options.strLinkPath, "keep a symbolic link with this path to the pty")->type_name("PATH");
    app.add_flag("--once", bOnce, "end after the first finish command");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help is a success; every refused command line is a usage error, 2, as in the other programs.
        return app.exit(e) == 0 ? 0 : 2;
    }

    std::vector<BYTE> bytes;
    // Return values are ignored: every string given on the command line passed HexBytes.
    ParseHexBytes(id, options.identification);
    ParseHexBytes(head, bytes);
    // --short replaces whatever --head gave.
    if (bShort) bytes = {0x04, 0x04, 0x00};
    // Only the byte count is left to check here, since HexBytes accepts any even-length input.
    if (bytes.size() != 3) {
        std::fprintf(stderr, "pelorun-sim: --head needs exactly three bytes\n");
        return 2;
    }
    // Exactly three bytes, as just checked, fill readHead.
    std::copy(bytes.begin(), bytes.end(), options.readHead);
    // No --garbage leaves an empty list, so nothing extra is sent.
    ParseHexBytes(garbage, options.garbageAfterReply);
    options.refuseByte = static_cast<BYTE>(refuseByte);

    // Signals are taken synchronously below; the device thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before Start creates the device thread; Ctrl+C or SIGTERM then waits, pending, for
    // sigtimedwait instead of ending the process, so Stop and the summary still run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CDeviceSim sim(options);
    if (!sim.Start()) {
        std::fprintf(stderr, "pelorun-sim: could not make a pseudo-terminal (is /dev/ptmx there?)\n");
        return 1;
    }
    // Flushed at once so a script reading through a pipe gets the path before any request is made.
    std::printf("%s\n", sim.PortPath().c_str());
    std::fflush(stdout);
    if (!options.bThrottle) {
        // Its answers come sooner than a real line could carry the request.
        std::fprintf(stderr, "pelorun-sim: answers at once; give pelorun-flash or pelorun --unpaced, "
                             "or pace this device with --throttle\n");
    }

    // 100 ms: the longest a stop signal, a finish seen with --once, or a hang-up waits before the
    // loop notices it.
    const timespec tick{0, 100 * 1000 * 1000};
    for (;;) {
        // sigtimedwait returns the signal number on SIGINT or SIGTERM and -1 when the tick runs
        // out, so only a real signal breaks here.
        if (sigtimedwait(&stopSignals, nullptr, &tick) >= 0) break;
        if (bOnce && sim.Counters().nFinishes > 0) break;
        // A hang-up always ends the program, the --hang-up-* options included.
        if (sim.Counters().nHangUps > 0) break;
    }
    sim.Stop();
    // The summary follows Stop.
    PrintSummary(sim);
    return 0;
}
