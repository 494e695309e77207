#pragma once
// Fake sysfs trees for the port list and the flasher's --list-ports.
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A sysfs tree shaped like the kernel's: /class/tty/<name> links into
// /devices, a USB port's tty sits under its interface and USB device, which
// carry the driver links and the idVendor/idProduct/product attributes.
class CFakeSysfs {
public:
    using Path = std::filesystem::path;

    CFakeSysfs() { std::filesystem::create_directories(m_root / "class/tty"); }
    CFakeSysfs(const CFakeSysfs&) = delete;
    CFakeSysfs& operator=(const CFakeSysfs&) = delete;

    std::string Root() const { return m_root.string(); }

    void AddUsbTty(const std::string& name, const std::string& vendor, const std::string& product,
                   const std::string& driver, const std::string& productId = "2303")
    {
        namespace fs = std::filesystem;
        const Path usbDevice = m_root / "devices/pci0000:00/0000:00:14.0/usb1" / ("1-" + std::to_string(++m_nUsb));
        const Path interface = usbDevice / (usbDevice.filename().string() + ":1.0");
        const Path port = interface / name;
        const Path tty = port / "tty" / name;
        fs::create_directories(tty);
        Write(usbDevice / "idVendor", vendor);
        Write(usbDevice / "idProduct", productId);
        if (!product.empty()) Write(usbDevice / "product", product);
        fs::create_directories(m_root / "bus/usb/drivers" / driver);
        fs::create_directories(m_root / "bus/usb-serial/drivers" / driver);
        fs::create_directory_symlink(m_root / "bus/usb/drivers" / driver, interface / "driver");
        fs::create_directory_symlink(m_root / "bus/usb-serial/drivers" / driver, port / "driver");
        fs::create_directory_symlink("../../../" + name, tty / "device");
        Link(name, tty);
    }
    // A port on the main board: a device, but no USB above it.
    void AddBoardTty(const std::string& name)
    {
        const Path device = m_root / "devices/platform/serial8250";
        const Path tty = device / "tty" / name;
        std::filesystem::create_directories(tty);
        std::filesystem::create_directory_symlink("../../../serial8250", tty / "device");
        Link(name, tty);
    }
    // A virtual console or pty: no device behind it.
    void AddVirtualTty(const std::string& name)
    {
        const Path tty = m_root / "devices/virtual/tty" / name;
        std::filesystem::create_directories(tty);
        Link(name, tty);
    }
    // An entry whose device link leads nowhere.
    void AddBrokenTty(const std::string& name)
    {
        const Path tty = m_root / "devices/broken/tty" / name;
        std::filesystem::create_directories(tty);
        std::filesystem::create_directory_symlink("../../gone", tty / "device");
        Link(name, tty);
    }
    void RemoveTtyClass() { std::filesystem::remove_all(m_root / "class"); }
    void RemoveTty(const std::string& name) { std::filesystem::remove(m_root / "class/tty" / name); }

private:
    static void Write(const Path& file, const std::string& text) { std::ofstream(file) << text << "\n"; }
    void Link(const std::string& name, const Path& target)
    {
        const Path classDir = m_root / "class/tty";
        std::filesystem::create_directory_symlink(std::filesystem::relative(target, classDir), classDir / name);
    }

    CTempFolder m_folder{"pelorun-sysfs"};
    Path m_root = m_folder.Root();
    int m_nUsb = 0;
};
