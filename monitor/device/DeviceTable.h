#pragma once

#include "monitor/device/HidPlatform.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvo {

inline constexpr std::uint16_t thermometerVendorId = 0x1130;
inline constexpr std::uint16_t thermometerProductId = 0x660C;
// Top-level collection of the interface that carries all traffic.
inline constexpr std::uint16_t commandUsagePage = 0x0001;
inline constexpr std::uint16_t commandUsage = 0x0003;

// One opened HID interface. A closed record holds no path, no handle and no
// buffer, so a handle is never closed twice.
struct InterfaceRecord {
    std::string devicePath;
    HidHandle handle = invalidHidHandle;
    HidCaps caps;
    HidAttributes attributes;
    std::vector<std::uint8_t> outputReport;
    bool isOpen = false;
};

// One physical thermometer.
struct DeviceSlot {
    DeviceInstance parentInstance = noDeviceInstance;
    bool inUse = false;
    InterfaceRecord cmdInterface;
    std::string port; // see HidInterfaceEntry
};

// The text of slot `index` in the window's device list: "HID Device 01" for 0.
std::string DeviceListText(int index);

// The open thermometers, found by enumeration, and the selected one that
// commands go to. Results follow the device library's convention: 1 for
// success, 0 for failure.
//
// Every operation holds one lock for its whole run, so the sampling worker's
// transfers and a re-enumeration on the user-interface thread never see a
// half-closed record. A command and its answer are two operations: callers
// hold the thermometer for the pair with HidLockDevice.
class DeviceTable {
public:
    static constexpr int slotCount = 32;

    explicit DeviceTable(std::shared_ptr<HidPlatform> platform);
    ~DeviceTable();
    DeviceTable(const DeviceTable&) = delete;
    DeviceTable& operator=(const DeviceTable&) = delete;

    // Closes every slot and talks to another platform from now on.
    void SetPlatform(std::shared_ptr<HidPlatform> platform);
    // From the next enumeration on, lists only the thermometer at `port`
    // (see HidInterfaceEntry); empty lists every one. An enumeration that
    // finds none there tells `absent`, once until it is found again.
    using AbsentNotice = std::function<void(const std::string& text)>;
    void PinPort(std::string port, AbsentNotice absent);

    int HidEnumerateDevices();
    // Lists the thermometers again while they are being read: those still
    // listed keep their slot, open handle and the selection; those no longer
    // listed, and those in slots `failed` (whose transfers failed, as after
    // a quick replug), free their slot; new ones take the first free slots,
    // which it gives back. The selected slot, once freed, stays empty: its
    // reader must not find another thermometer there. A listing that fails
    // changes nothing.
    std::vector<int> HidRefreshDevices(const std::vector<int>& failed = {});
    int HidSelectDevice(int index);
    int HidWriteSelected(const std::uint8_t* data, std::uint8_t command, int length);
    int HidReadSelected(std::uint8_t* buffer, std::uint8_t command, int length);
    int HidWriteDevice(int index, const std::uint8_t* data, std::uint8_t command, int length);
    int HidReadDevice(int index, std::uint8_t* buffer, std::uint8_t command, int length);
    int HidIsDeviceReady(int index);
    // Holds the thermometer in slot `index` for one exchange, against every
    // other thread and process; null when the slot is not ready or the
    // thermometer stays busy. Taken before, never inside, the transfers.
    std::unique_ptr<ExchangeGuard> HidLockDevice(int index);

    int DeviceCount() const;
    // The port of the thermometer in slot `index`; empty for an empty slot.
    std::string DevicePort(int index) const;
    int SelectedIndex() const;
    // A copy of one slot, for inspection; an empty slot outside 0 to 31.
    DeviceSlot Slot(int index) const;

private:
    bool HidOpenInterface(const std::string& path, InterfaceRecord& record, std::uint16_t usagePage,
                          std::uint16_t usage);
    void HidCloseInterface(InterfaceRecord& record);
    void HidReleaseSlot(int index);
    void HidResetTable();
    int Enumerate();
    // Opens the command interface of the thermometer listed as `entry` in the
    // first slot that is free but `kept`, unless it is in the table already;
    // its slot or -1.
    int Admit(const HidInterfaceEntry& entry, int kept = -1);
    bool HidSendReports(InterfaceRecord& record, const std::uint8_t* data, int length, int& sent);
    bool IsReady(int index) const;
    int WriteDevice(int index, const std::uint8_t* data, std::uint8_t command, int length);
    int ReadDevice(int index, std::uint8_t* buffer, std::uint8_t command, int length);

    mutable std::mutex mutex;
    std::shared_ptr<HidPlatform> platform;
    std::array<DeviceSlot, slotCount> slots;
    int deviceCount = 0;
    int selectedIndex = -1;
    std::string pinnedPort;
    AbsentNotice pinnedAbsent;
    bool pinnedAbsentTold = false;
};

} // namespace kelvo
