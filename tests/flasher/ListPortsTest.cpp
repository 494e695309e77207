// `pelorun-flash --list-ports` against sysfs trees built here: its whole
// output, so that what a person reads and the port marked as the adapter's
// stay as they are whatever the scan beneath them does.
#include "flasher/ListPorts.h"
#include "tests/serial/FakeSysfs.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// One row of the table: label becomes the test's name through the generator at the end of the
// instantiation, so it may hold only letters, digits and underscores; build fills a fresh fake
// tree; expected is the whole standard output, compared byte for byte.
struct LIST_CASE {
    const char* label;
    std::function<void(CFakeSysfs&)> build;
    const char* expected;
};

class ListPorts : public ::testing::TestWithParam<LIST_CASE> {};

TEST_P(ListPorts, PrintsEveryPortAndMarksTheAdapters)
{
    // Each case builds its own tree, so no port from one case can show up in another.
    CFakeSysfs sysfs;
    GetParam().build(sysfs);
    std::ostringstream out;
    std::ostringstream err;
    // The scan is pointed at the fake root rather than the machine's own sysfs, and its two
    // streams are caught apart so the test can require that standard error stays empty.
    EXPECT_EQ(RunListPorts(out, err, sysfs.Root()), 0);
    EXPECT_EQ(out.str(), GetParam().expected);
    EXPECT_EQ(err.str(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Trees, ListPorts,
    ::testing::Values(
        LIST_CASE{"desktop_with_the_adapter",
                  [](CFakeSysfs& sysfs) {
                      // Ports are added out of order. The expected text lists them by name, with
                      // numbers compared as numbers: ttyS2 comes before ttyS10 and ttyACM0 comes
                      // first. The virtual tty1 and the broken ttyS3 are left out without a word
                      // on standard error.
                      sysfs.AddBoardTty("ttyS10");
                      // This port is marked with the star. Its usb line reads 067b:2303 and its
                      // name is the adapter's, not the product string given here. An empty
                      // product, as on ttyUSB1, leaves name and description as the bare tty name.
                      sysfs.AddUsbTty("ttyUSB0", "067b", "USB-Serial Controller", "pl2303");
                      sysfs.AddBoardTty("ttyS2");
                      sysfs.AddUsbTty("ttyACM0", "2341", "Arduino Uno", "cdc_acm", "0043");
                      sysfs.AddUsbTty("ttyUSB1", "0403", "", "ftdi_sio", "6001");
                      sysfs.AddVirtualTty("tty1");
                      sysfs.AddBrokenTty("ttyS3");
                  },
                  "  /dev/ttyACM0\n"
                  "    name: Arduino Uno (ttyACM0)\n"
                  "    usb: 2341:0043\n"
                  "    description: Arduino Uno\n"
                  "  /dev/ttyS2\n"
                  "    name: ttyS2\n"
                  "    usb: no\n"
                  "    description: ttyS2\n"
                  "  /dev/ttyS10\n"
                  "    name: ttyS10\n"
                  "    usb: no\n"
                  "    description: ttyS10\n"
                  "* /dev/ttyUSB0\n"
                  "    name: Prolific USB-to-Serial Comm Port (ttyUSB0)\n"
                  "    usb: 067b:2303\n"
                  "    description: Prolific USB-to-Serial Comm Port\n"
                  "  /dev/ttyUSB1\n"
                  "    name: ttyUSB1\n"
                  "    usb: 0403:6001\n"
                  "    description: ttyUSB1\n"},
        LIST_CASE{"first_of_two_adapters_and_a_clone_chip",
                  [](CFakeSysfs& sysfs) {
                      // ttyUSB3 sorts before ttyUSB10, so it alone takes the star. The 0557:2008
                      // device on the pl2303 driver still gets the adapter's name.
                      sysfs.AddUsbTty("ttyUSB10", "067b", "", "pl2303");
                      sysfs.AddUsbTty("ttyUSB3", "0557", "", "pl2303", "2008");
                  },
                  "* /dev/ttyUSB3\n"
                  "    name: Prolific USB-to-Serial Comm Port (ttyUSB3)\n"
                  "    usb: 0557:2008\n"
                  "    description: Prolific USB-to-Serial Comm Port\n"
                  "  /dev/ttyUSB10\n"
                  "    name: Prolific USB-to-Serial Comm Port (ttyUSB10)\n"
                  "    usb: 067b:2303\n"
                  "    description: Prolific USB-to-Serial Comm Port\n"},
        LIST_CASE{"no_adapter",
                  [](CFakeSysfs& sysfs) {
                      // The product text is the adapter's name in capitals, on another vendor and
                      // driver. It is printed as given and not marked, and the list ends with the
                      // line saying no port is the adapter's.
                      sysfs.AddUsbTty("ttyUSB0", "0403", "PROLIFIC USB-TO-SERIAL COMM PORT", "ftdi_sio", "6001");
                      sysfs.AddBoardTty("ttyS0");
                  },
                  "  /dev/ttyS0\n"
                  "    name: ttyS0\n"
                  "    usb: no\n"
                  "    description: ttyS0\n"
                  "  /dev/ttyUSB0\n"
                  "    name: PROLIFIC USB-TO-SERIAL COMM PORT (ttyUSB0)\n"
                  "    usb: 0403:6001\n"
                  "    description: PROLIFIC USB-TO-SERIAL COMM PORT\n"
                  "no port is the adapter's (\"Prolific USB-to-Serial Comm Port\")\n"},
        LIST_CASE{"no_ports",
                  [](CFakeSysfs& sysfs) { sysfs.AddVirtualTty("ptmx"); },
                  "no serial ports\n"
                  "no port is the adapter's (\"Prolific USB-to-Serial Comm Port\")\n"}),
    [](const auto& param) { return std::string(param.param.label); });

// With no class/tty folder the scan gives exit status 1, prints nothing on standard output and
// writes one error line. The root is a different path on each run, so the expected message is
// built from it.
TEST(ListPortsFailure, AMachineWithoutATtyClassSaysSoAndFails)
{
    CFakeSysfs sysfs;
    sysfs.RemoveTtyClass();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunListPorts(out, err, sysfs.Root()), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "pelorun-flash: Could not read " + sysfs.Root() +
                             "/class/tty. (err=2); the serial ports cannot be listed on this machine\n");
}

} // namespace
