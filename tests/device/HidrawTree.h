#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvo::test {

// A temporary folder with a fake sysfs tree in "sys" and room for the fake
// device nodes in "dev".
class HidrawTree {
public:
    HidrawTree() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kelvo-hidraw-XXXXXX").string();
        root = mkdtemp(pattern.data());
        std::filesystem::create_directories(Sys() / "class" / "hidraw");
        std::filesystem::create_directories(Dev());
    }
    ~HidrawTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path Sys() const { return root / "sys"; }
    std::filesystem::path Dev() const { return root / "dev"; }

    // Lays out a node the way the kernel does: the class entry links to the
    // node under its HID device, which sits under a USB interface of a USB
    // device; the node's "device" link leads back up to the HID device.
    void AddNode(const std::string& name, const std::string& usbDevice, int interfaceNumber,
                 const std::string& hidId) {
        const std::string hidDeviceName = hidId.substr(0, 4) + ":" + hidId.substr(9, 4) + ":" +
                                          hidId.substr(18, 4) + "." + name.substr(6);
        const std::filesystem::path relative =
            std::filesystem::path("devices") / "usb1" / usbDevice /
            (usbDevice + ":1." + std::to_string(interfaceNumber)) / hidDeviceName;
        const std::filesystem::path hidDevice = Sys() / relative;
        std::filesystem::create_directories(hidDevice / "hidraw" / name);
        std::filesystem::remove(hidDevice / "hidraw" / name / "device"); // a node added again
        std::ofstream(hidDevice / "uevent")
            << "DRIVER=hid-generic\nHID_ID=" << hidId << "\nHID_NAME=Fake\n";
        std::filesystem::create_directory_symlink("../..", hidDevice / "hidraw" / name / "device");
        std::filesystem::create_directory_symlink(std::filesystem::path("../..") / relative /
                                                      "hidraw" / name,
                                                  Sys() / "class" / "hidraw" / name);
    }

    void RemoveNode(const std::string& name) {
        std::filesystem::remove(Sys() / "class" / "hidraw" / name);
    }

private:
    std::filesystem::path root;
};

inline constexpr const char* thermometerId = "0003:00001130:0000660C";
inline constexpr const char* keyboardId = "0003:0000046D:0000C31C";

// The thermometer's two interfaces: a command interface with 8-byte output
// and 256-byte feature reports, and one that carries nothing.
inline const std::vector<std::uint8_t> commandDescriptor{
    0x05, 0x01, 0x09, 0x03, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95,
    0x08, 0x09, 0x03, 0x91, 0x02, 0x96, 0x00, 0x01, 0x09, 0x03, 0xB1, 0x02, 0xC0};
inline const std::vector<std::uint8_t> otherDescriptor{0x05, 0x01, 0x09, 0x00, 0xA1, 0x01, 0x75,
                                                       0x08, 0x95, 0x08, 0x81, 0x02, 0xC0};
inline const std::vector<std::uint8_t> keyboardDescriptor{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x75,
                                                          0x01, 0x95, 0x08, 0x81, 0x02, 0xC0};

} // namespace kelvo::test
