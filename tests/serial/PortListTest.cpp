// Port enumeration and adapter discovery against sysfs trees built here.
#include "serial/PortList.h"
#include "serial/PortWatch.h"
#include "tests/serial/FakeSysfs.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Vendor ids written to the fake idVendor files. Discovery accepts the first one or the pl2303
// driver (see the clone case); the other two stand for adapters it must pass over.
constexpr char PROLIFIC[] = "067b";
constexpr char FTDI[] = "0403";
constexpr char CH340[] = "1a86";

// One USB tty passed to CFakeSysfs::AddUsbTty; an empty product means no product attribute is
// written.
struct USB_PORT {
    const char* name;
    const char* vendor;
    const char* product;
    const char* driver;
};

// label names the test, usb and board list the ttys added in that order, and expected is the /dev
// path discovery returns, or "" for none.
struct DISCOVERY_CASE {
    const char* label;
    std::vector<USB_PORT> usb;
    std::vector<const char*> board;
    const char* expected;
};

class Discovery : public ::testing::TestWithParam<DISCOVERY_CASE> {};

// Virtual ttys are added after the case's ports; they have no device behind them and must never be
// chosen.
TEST_P(Discovery, FindsTheFirstAdapterPortByName)
{
    CFakeSysfs sysfs;
    for (const USB_PORT& p : GetParam().usb) sysfs.AddUsbTty(p.name, p.vendor, p.product, p.driver);
    for (const char* name : GetParam().board) sysfs.AddBoardTty(name);
    sysfs.AddVirtualTty("tty0");
    sysfs.AddVirtualTty("ptmx");
    EXPECT_EQ(FindAdapterPort(sysfs.Root()).ToUtf8(), GetParam().expected);
}

// A front end that shows the list marks the port the supervisor would open.
TEST_P(Discovery, TheListGivesTheSameChoiceAsTheFinder)
{
    // Builds the same tree without the virtual ttys; AdapterPortIn, working from the records, must
    // agree with FindAdapterPort in every case.
    CFakeSysfs sysfs;
    for (const USB_PORT& p : GetParam().usb) sysfs.AddUsbTty(p.name, p.vendor, p.product, p.driver);
    for (const char* name : GetParam().board) sysfs.AddBoardTty(name);
    SSerInfoList list;
    ListSerialPorts(list, sysfs.Root());
    EXPECT_EQ(AdapterPortIn(list).ToUtf8(), GetParam().expected);
}

// ttyUSB3 wins over ttyUSB10 even though it is added second and sorts later as plain text, so
// ports are ordered by number. An unknown vendor id with the pl2303 driver still counts, and the
// adapter name in capitals on another driver does not.
INSTANTIATE_TEST_SUITE_P(
    Trees, Discovery,
    ::testing::Values(
        DISCOVERY_CASE{"adapter_on_ttyUSB0", {{"ttyUSB0", PROLIFIC, "USB-Serial Controller", "pl2303"}}, {"ttyS0"}, "/dev/ttyUSB0"},
        DISCOVERY_CASE{"adapter_on_ttyUSB12",
                       {{"ttyUSB2", FTDI, "FT232R USB UART", "ftdi_sio"}, {"ttyUSB12", PROLIFIC, "USB-Serial Controller", "pl2303"}},
                       {},
                       "/dev/ttyUSB12"},
        DISCOVERY_CASE{"adapter_second_of_two",
                       {{"ttyUSB1", PROLIFIC, "USB-Serial Controller", "pl2303"}, {"ttyUSB0", CH340, "USB Serial", "ch341-uart"}},
                       {},
                       "/dev/ttyUSB1"},
        DISCOVERY_CASE{"first_of_two_adapters_in_number_order",
                       {{"ttyUSB10", PROLIFIC, "", "pl2303"}, {"ttyUSB3", PROLIFIC, "", "pl2303"}},
                       {},
                       "/dev/ttyUSB3"},
        DISCOVERY_CASE{"clone_chip_known_by_its_driver", {{"ttyUSB4", "0557", "", "pl2303"}}, {}, "/dev/ttyUSB4"},
        DISCOVERY_CASE{"no_ports", {}, {}, ""},
        DISCOVERY_CASE{"other_adapters_only",
                       {{"ttyUSB0", FTDI, "FT232R USB UART", "ftdi_sio"}, {"ttyACM0", "2341", "Arduino Uno", "cdc_acm"}},
                       {"ttyS0", "ttyS1"},
                       ""},
        DISCOVERY_CASE{"name_in_another_letter_case",
                       {{"ttyUSB0", FTDI, "PROLIFIC USB-TO-SERIAL COMM PORT", "ftdi_sio"}},
                       {},
                       ""}),
    [](const auto& param) { return std::string(param.param.label); });

// The search reads only the ttys under a USB hub: a port on the board is
// never looked at, even one whose device (impossibly) carries the
// adapter's vendor id, though it comes first in the order.
TEST(Discovery, ReadsOnlyTheTtysUnderAUsbHub)
{
    // The board tty is added first, so it comes before ttyUSB3 in the order.
    CFakeSysfs sysfs;
    sysfs.AddBoardTty("ttyS0");
    sysfs.AddUsbTty("ttyUSB3", PROLIFIC, "", "pl2303");
    // Writes the adapter vendor id onto the board device itself, which a real kernel tree does not
    // produce.
    std::ofstream(fs::path(sysfs.Root()) / "devices/platform/serial8250/idVendor") << PROLIFIC << "\n";
    SSerInfoList list;
    ListSerialPorts(list, sysfs.Root());
    // AdapterPortIn picks from the listed records and takes ttyS0, while FindAdapterPort never
    // reads the board tty and returns ttyUSB3; the two differ only in this tree.
    ASSERT_EQ(AdapterPortIn(list).ToUtf8(), "/dev/ttyS0");  // the tree reads as a board adapter
    EXPECT_EQ(FindAdapterPort(sysfs.Root()).ToUtf8(), "/dev/ttyUSB3");
}

TEST(PortList, RecordsCarryPathNamesAndUsbNoteInKernelNameOrder)
{
    CFakeSysfs sysfs;
    // The ports are added in mixed order, with ttyS10 before ttyS2, so the expected order shows
    // the list is sorted afterwards.
    sysfs.AddBoardTty("ttyS10");
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "USB-Serial Controller", "pl2303");
    sysfs.AddBoardTty("ttyS2");
    sysfs.AddUsbTty("ttyACM0", "2341", "Arduino Uno", "cdc_acm");
    sysfs.AddUsbTty("ttyUSB1", FTDI, "", "ftdi_sio");
    // tty1 has no device and ttyS3's device link is broken; neither appears among the expected
    // records.
    sysfs.AddVirtualTty("tty1");
    sysfs.AddBrokenTty("ttyS3");

    SSerInfoList list;
    SSerInfo stale;
    stale.strComName = CString("COM1");
    // The stale record makes the size check below prove that ListSerialPorts empties the list
    // before filling it.
    list.Add(stale);  // the list is emptied first
    ListSerialPorts(list, sysfs.Root());

    struct EXPECTED {
        const char* path;
        const char* com;
        const char* display;
        BOOL bOnUsb;
        const char* description;
    };
    // The sort goes by prefix and then by number, so ttyS2 comes before ttyS10. The display is
    // "product (name)" when a product exists, and the adapter shows the adapter name rather than
    // its product attribute. Every USB tty is marked bOnUsb, even one without a product.
    const EXPECTED expected[] = {
        {"/dev/ttyACM0", "ttyACM0", "Arduino Uno (ttyACM0)", TRUE, "Arduino Uno"},
        {"/dev/ttyS2", "ttyS2", "ttyS2", FALSE, "ttyS2"},
        {"/dev/ttyS10", "ttyS10", "ttyS10", FALSE, "ttyS10"},
        {"/dev/ttyUSB0", "ttyUSB0", "Prolific USB-to-Serial Comm Port (ttyUSB0)", TRUE, "Prolific USB-to-Serial Comm Port"},
        {"/dev/ttyUSB1", "ttyUSB1", "ttyUSB1", TRUE, "ttyUSB1"},
    };
    ASSERT_EQ(list.GetSize(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < list.GetSize(); ++i) {
        SCOPED_TRACE(expected[i].com);
        EXPECT_EQ(list[i].strOpenPath.ToUtf8(), expected[i].path);
        EXPECT_EQ(list[i].strComName.ToUtf8(), expected[i].com);
        EXPECT_EQ(list[i].strDisplayName.ToUtf8(), expected[i].display);
        EXPECT_EQ(list[i].bOnUsb, expected[i].bOnUsb);
        EXPECT_EQ(list[i].strDescription.ToUtf8(), expected[i].description);
    }
}

TEST(PortList, UsbPortsCarryTheirDevicesIds)
{
    CFakeSysfs sysfs;
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "USB-Serial Controller", "pl2303");
    sysfs.AddUsbTty("ttyACM0", "2341", "Arduino Uno", "cdc_acm", "0043");
    sysfs.AddBoardTty("ttyS0");
    SSerInfoList list;
    ListSerialPorts(list, sysfs.Root());
    // The list order is ttyACM0, ttyS0, ttyUSB0. The board port has no USB device, so both of its
    // ids are empty, and ttyUSB0 gets the default product id.
    const std::pair<std::string, std::string> expected[] = {{"2341", "0043"}, {"", ""}, {PROLIFIC, "2303"}};
    ASSERT_EQ(list.GetSize(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < list.GetSize(); ++i) {
        SCOPED_TRACE(list[i].strComName.ToUtf8());
        EXPECT_EQ(list[i].strUsbVendorId.ToUtf8(), expected[i].first);
        EXPECT_EQ(list[i].strUsbProductId.ToUtf8(), expected[i].second);
    }
}

// Without class/tty, listing throws a CString while discovery just returns empty, both for this
// tree and for a root that does not exist.
TEST(PortList, AMissingTtyClassThrowsFromTheListButNotFromDiscovery)
{
    CFakeSysfs sysfs;
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "", "pl2303");
    sysfs.RemoveTtyClass();
    SSerInfoList list;
    EXPECT_THROW(ListSerialPorts(list, sysfs.Root()), CString);
    EXPECT_TRUE(FindAdapterPort(sysfs.Root()).IsEmpty());
    EXPECT_TRUE(FindAdapterPort("/pelorun/no/such/root").IsEmpty());
}

} // namespace

namespace {

// A device folder of the test's own, where nodes appear and go as udev
// makes and removes them.
class CFakeDevFolder {
public:
    std::string Root() const { return m_folder.Root(); }
    // Writes a one-byte file so the name appears in the folder the watch observes.
    void Add(const std::string& name) { std::ofstream(m_root / name).put('\0'); }
    void Remove(const std::string& name) { fs::remove(m_root / name); }

private:
    CTempFolder m_folder{"pelorun-dev"};
    fs::path m_root = m_folder.Root();
};

// ScanCount counts full reads of the tree. A read happens on the first call and again only after a
// node comes or goes in the device folder, however many board ttys there are.
TEST(AdapterPortWatch, ReadsThePortsAgainOnlyWhenADeviceNodeCameOrWent)
{
    CFakeSysfs sysfs;
    CFakeDevFolder dev;
    for (int i = 0; i < 32; ++i) sysfs.AddBoardTty("ttyS" + std::to_string(i));
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "", "pl2303");
    dev.Add("ttyUSB0");
    CAdapterPortWatch watch(sysfs.Root(), dev.Root());

    EXPECT_EQ(watch.FindAdapterPort(), CString("/dev/ttyUSB0"));
    // Ten more calls with the device folder unchanged leave ScanCount at 1, so each returns the
    // cached answer.
    for (int cycle = 0; cycle < 10; ++cycle) EXPECT_EQ(watch.FindAdapterPort(), CString("/dev/ttyUSB0"));
    EXPECT_EQ(watch.ScanCount(), 1u);

    // Unplugged: the tty goes from sysfs and its node from the device folder.
    sysfs.RemoveTty("ttyUSB0");
    dev.Remove("ttyUSB0");
    // Removing the node causes one rescan that finds nothing, and the next call reuses that empty
    // result.
    EXPECT_EQ(watch.FindAdapterPort(), CString());
    EXPECT_EQ(watch.ScanCount(), 2u);
    EXPECT_EQ(watch.FindAdapterPort(), CString());
    EXPECT_EQ(watch.ScanCount(), 2u);

    // Plugged in again, on another socket: found at the next cycle, same rules.
    sysfs.AddUsbTty("ttyUSB1", PROLIFIC, "", "pl2303");
    dev.Add("ttyUSB1");
    EXPECT_EQ(watch.FindAdapterPort(), CString("/dev/ttyUSB1"));
    // After the replug, the watch's answer matches a fresh full discovery of the same tree.
    EXPECT_EQ(watch.FindAdapterPort(), ::FindAdapterPort(sysfs.Root()));
    EXPECT_EQ(watch.ScanCount(), 3u);
}

TEST(AdapterPortWatch, AWatchThatCannotBeSetReadsThePortsEveryCycle)
{
    CFakeSysfs sysfs;
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "", "pl2303");
    // The device folder does not exist, so no watch can be set and every call rescans: two calls
    // make two scans.
    CAdapterPortWatch watch(sysfs.Root(), sysfs.Root() + "/no-such-folder");
    EXPECT_EQ(watch.FindAdapterPort(), CString("/dev/ttyUSB0"));
    EXPECT_EQ(watch.FindAdapterPort(), CString("/dev/ttyUSB0"));
    EXPECT_EQ(watch.ScanCount(), 2u);
}

// The front ends' watch searches the tree the environment names, so that
// their idle cost can be measured on a desktop-like tree.
TEST(AdapterPortWatch, SearchesTheTreeTheEnvironmentNames)
{
    CFakeSysfs sysfs;
    sysfs.AddUsbTty("ttyUSB7", PROLIFIC, "", "pl2303");
    // The lambda keeps CScopedEnv alive only while the watch is built, so the watch reads
    // SYSFS_ROOT_ENV at construction and keeps that root.
    const auto watch = [&] {
        const CScopedEnv root(SYSFS_ROOT_ENV, sysfs.Root());
        return std::make_unique<CAdapterPortWatch>();
    }();
    EXPECT_EQ(watch->FindAdapterPort(), CString("/dev/ttyUSB7"));
    // Once the scope has ended, SysfsRootInUse gives the default /sys again, yet the watch still
    // searched the fake tree.
    EXPECT_EQ(SysfsRootInUse(), "/sys");
}

// A real node that the kernel makes and removes: a pseudo-terminal.
TEST(AdapterPortWatch, SeesARealNodeAppearAndGo)
{
    CFakeSysfs sysfs;
    // The watch observes the real /dev/pts, where opening a pseudo-terminal master creates a node
    // and closing it removes that node.
    CAdapterPortWatch watch(sysfs.Root(), "/dev/pts");
    watch.FindAdapterPort();
    ASSERT_EQ(watch.ScanCount(), 1u);
    // The single initial scan is done; the new pts node must now cause the second.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    watch.FindAdapterPort();
    EXPECT_EQ(watch.ScanCount(), 2u);
    ::close(master);
    // Closing the master removed its pts node, which counts as a change and causes a third scan.
    watch.FindAdapterPort();
    EXPECT_EQ(watch.ScanCount(), 3u);
}

} // namespace

// --all-adapters: every adapter port, named by its /dev/serial/by-path link.
TEST(AdapterStations, EveryAdapterPortByItsSocketsLink)
{
    CFakeSysfs sysfs;
    sysfs.AddUsbTty("ttyUSB0", PROLIFIC, "USB-Serial Controller", "pl2303");
    sysfs.AddUsbTty("ttyUSB1", FTDI, "FT232R USB UART", "ftdi_sio");
    sysfs.AddUsbTty("ttyUSB2", PROLIFIC, "USB-Serial Controller", "pl2303");
    sysfs.AddUsbTty("ttyUSB3", PROLIFIC, "USB-Serial Controller", "pl2303");
    SSerInfoList list;
    ListSerialPorts(list, sysfs.Root());
    // The device files and their links live in the fake tree, not in /dev.
    const fs::path dev = fs::path(sysfs.Root()) / "dev";
    const fs::path byPath = dev / "serial/by-path";
    fs::create_directories(byPath);
    // Points each record's open path at a file in the fake dev folder, so the by-path links below
    // resolve to real files.
    for (int i = 0; i < list.GetSize(); ++i) {
        SSerInfo& info = list[i];
        const fs::path node = dev / info.strComName.ToUtf8();
        std::ofstream(node) << "";
        info.strOpenPath = CString::FromUtf8(node.string());
    }
    // The links are relative to by-path, so "../../ttyUSB0" reaches dev/ttyUSB0.
    fs::create_symlink("../../ttyUSB0", byPath / "pci-0000:00:14.0-usb-0:2:1.0-port0");
    fs::create_symlink("../../ttyUSB1", byPath / "pci-0000:00:14.0-usb-0:3:1.0-port0");
    // ttyUSB1 has a link but is not an adapter, so it is left out. Adapters with a link are named
    // by the link, in list order.
    fs::create_symlink("../../ttyUSB2", byPath / "pci-0000:00:14.0-usb-0:4:1.0-port0");
    // ttyUSB3 has no link: it keeps its device path.
    EXPECT_EQ(AdapterStationPaths(list, byPath.string()),
              (std::vector<std::string>{(byPath / "pci-0000:00:14.0-usb-0:2:1.0-port0").string(),
                                        (byPath / "pci-0000:00:14.0-usb-0:4:1.0-port0").string(),
                                        (dev / "ttyUSB3").string()}));
}
