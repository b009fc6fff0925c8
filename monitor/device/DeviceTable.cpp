/*
 * Keeps up to 32 thermometers, each as one opened command interface in a slot, behind one mutex
 * that every public call takes and the private helpers assume is held. An enumeration empties the
 * table and reopens every matching interface, while a refresh keeps the slots whose thermometer is
 * still listed at the same path. Admit pairs interfaces by their grandparent node, so each
 * thermometer fills one slot. A write sends header reports and then the payload, and a read sends
 * a header and then fetches one feature report.
 */
#include "monitor/device/DeviceTable.h"

#include "monitor/device/TransferHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kelvo {

std::string DeviceListText(int index) {
    char text[32];
    // Slots count from 0 but the list counts from 1, zero-padded to two digits: index 9 gives "HID
    // Device 10".
    std::snprintf(text, sizeof text, "HID Device %02d", index + 1);
    return text;
}

DeviceTable::DeviceTable(std::shared_ptr<HidPlatform> platform) : platform(std::move(platform)) {}

DeviceTable::~DeviceTable() {
    std::lock_guard lock(mutex);
    // Closes every handle still open while the platform that opened them is still held.
    HidResetTable();
}

void DeviceTable::SetPlatform(std::shared_ptr<HidPlatform> newPlatform) {
    std::lock_guard lock(mutex);
    // Handles are closed through the platform that opened them, before it is replaced.
    HidResetTable();
    platform = std::move(newPlatform);
}

void DeviceTable::PinPort(std::string port, AbsentNotice absent) {
    std::lock_guard lock(mutex);
    pinnedPort = std::move(port);
    pinnedAbsent = std::move(absent);
    // A new pin may tell of its absence again.
    pinnedAbsentTold = false;
}

int DeviceTable::HidEnumerateDevices() {
    AbsentNotice tell;
    std::string text;
    int count = 0;
    {
        std::lock_guard lock(mutex);
        count = Enumerate();
        if (!pinnedPort.empty()) {
            if (count == 0 && !pinnedAbsentTold) {
                // The notice is copied so it can be called after the lock is released.
                tell = pinnedAbsent;
                text = "no thermometer at USB port " + pinnedPort +
                       " ([Extensions] Thermometer); waiting for one there";
            }
            // Cleared once the port shows a thermometer again, so the next absence is told anew.
            pinnedAbsentTold = count == 0;
        }
    }
    // Told outside the lock: the notice may take its time.
    if (tell) {
        tell(text);
    }
    return count;
}

int DeviceTable::Enumerate() {
    // Every slot is closed first, so a failed listing leaves the table empty; the selection itself
    // is kept.
    HidResetTable();
    std::vector<HidInterfaceEntry> interfaces;
    if (!platform || !platform->ListInterfaces(interfaces)) {
        return 0;
    }
    for (const HidInterfaceEntry& entry : interfaces) {
        // A pinned monitor neither lists nor opens any other thermometer.
        if (!pinnedPort.empty() && entry.port != pinnedPort) {
            continue;
        }
        Admit(entry);
    }
    return deviceCount;
}

int DeviceTable::Admit(const HidInterfaceEntry& entry, int kept) {
    // The first slot that is empty or already holds this thermometer.
    int candidate = -1;
    for (int index = 0; index < slotCount; ++index) {
        // Interfaces with the same grandparent belong to one thermometer, and the first of them
        // that opens with the command usage takes the slot. An entry whose grandparent is
        // noDeviceInstance matches an empty slot here, so it is never admitted.
        if (slots[index].parentInstance == entry.grandparent) {
            return -1; // its other interface, or a thermometer kept by a refresh
        }
        // Skipping `kept` stops a refresh from putting a new thermometer in the selected slot
        // after that slot was freed.
        if (candidate < 0 && index != kept && slots[index].parentInstance == noDeviceInstance) {
            candidate = index;
        }
    }
    // A 33rd thermometer has no room left.
    if (candidate < 0) {
        return -1;
    }
    DeviceSlot& slot = slots[candidate];
    // A failed open leaves the slot empty, so a later entry may take it.
    if (!HidOpenInterface(entry.path, slot.cmdInterface, commandUsagePage, commandUsage)) {
        return -1;
    }
    slot.parentInstance = entry.grandparent;
    slot.inUse = true;
    slot.port = entry.port;
    ++deviceCount;
    return candidate;
}

std::vector<int> DeviceTable::HidRefreshDevices(const std::vector<int>& failed) {
    std::lock_guard lock(mutex);
    std::vector<HidInterfaceEntry> interfaces;
    if (!platform || !platform->ListInterfaces(interfaces)) {
        return {};
    }
    // The same filter as in Enumerate, applied before both the keep test and the admissions.
    std::erase_if(interfaces, [this](const HidInterfaceEntry& entry) {
        return !pinnedPort.empty() && entry.port != pinnedPort;
    });
    for (int index = 0; index < slotCount; ++index) {
        DeviceSlot& slot = slots[index];
        if (slot.parentInstance == noDeviceInstance) {
            continue;
        }
        const bool listed =
            std::any_of(interfaces.begin(), interfaces.end(), [&slot](const auto& entry) {
                // Both grandparent and path must match, so a replug that brings a new path frees
                // the slot even on the same node.
                return entry.grandparent == slot.parentInstance &&
                       entry.path == slot.cmdInterface.devicePath;
            });
        // Example: a failed slot 2 that is still listed and not selected is freed and then
        // admitted again to the first empty slot, which can be 2 or a lower one. If it was the
        // selected slot, it never returns to 2.
        if (!listed || std::find(failed.begin(), failed.end(), index) != failed.end()) {
            HidReleaseSlot(index);
            // HidReleaseSlot leaves the count alone, so it is lowered here.
            --deviceCount;
        }
    }
    std::vector<int> added;
    for (const HidInterfaceEntry& entry : interfaces) {
        // A thermometer still in the table returns -1 through its grandparent match, so only newly
        // opened slots are given back.
        if (const int index = Admit(entry, selectedIndex); index >= 0) {
            added.push_back(index);
        }
    }
    return added;
}

int DeviceTable::HidSelectDevice(int index) {
    std::lock_guard lock(mutex);
    // Any index is stored unchecked, and transfers to one that is not ready return 0 through
    // IsReady.
    selectedIndex = index;
    return index;
}

int DeviceTable::HidWriteSelected(const std::uint8_t* data, std::uint8_t command, int length) {
    std::lock_guard lock(mutex);
    if (selectedIndex == -1) {
        return 0;
    }
    return WriteDevice(selectedIndex, data, command, length);
}

int DeviceTable::HidReadSelected(std::uint8_t* buffer, std::uint8_t command, int length) {
    std::lock_guard lock(mutex);
    if (selectedIndex == -1) {
        return 0;
    }
    return ReadDevice(selectedIndex, buffer, command, length);
}

int DeviceTable::HidWriteDevice(int index, const std::uint8_t* data, std::uint8_t command,
                                int length) {
    std::lock_guard lock(mutex);
    return WriteDevice(index, data, command, length);
}

int DeviceTable::HidReadDevice(int index, std::uint8_t* buffer, std::uint8_t command, int length) {
    std::lock_guard lock(mutex);
    return ReadDevice(index, buffer, command, length);
}

int DeviceTable::HidIsDeviceReady(int index) {
    std::lock_guard lock(mutex);
    return IsReady(index) ? 1 : 0;
}

std::unique_ptr<ExchangeGuard> DeviceTable::HidLockDevice(int index) {
    std::string path;
    std::shared_ptr<HidPlatform> current;
    {
        std::lock_guard lock(mutex);
        if (!IsReady(index)) {
            return nullptr;
        }
        // Path and platform are copied under the lock, so a SetPlatform during the wait cannot
        // destroy the platform in use.
        path = slots[index].cmdInterface.devicePath;
        current = platform;
    }
    // Waiting for another exchange must not hold up the table: the holder
    // needs it for its own transfers.
    return current->LockExchange(path);
}

int DeviceTable::DeviceCount() const {
    std::lock_guard lock(mutex);
    return deviceCount;
}

std::string DeviceTable::DevicePort(int index) const {
    std::lock_guard lock(mutex);
    return IsReady(index) ? slots[index].port : std::string{};
}

int DeviceTable::SelectedIndex() const {
    std::lock_guard lock(mutex);
    return selectedIndex;
}

DeviceSlot DeviceTable::Slot(int index) const {
    std::lock_guard lock(mutex);
    if (index < 0 || index >= slotCount) {
        return {};
    }
    return slots[index];
}

bool DeviceTable::IsReady(int index) const {
    // A slot counts only when both fields say so, and HidReleaseSlot clears both together.
    return index >= 0 && index < slotCount && slots[index].inUse &&
           slots[index].parentInstance != noDeviceInstance;
}

int DeviceTable::WriteDevice(int index, const std::uint8_t* data, std::uint8_t command,
                             int length) {
    if (!IsReady(index)) {
        return 0;
    }
    InterfaceRecord& record = slots[index].cmdInterface;
    const TransferHeader header = MakeTransferHeader(command, length, TransferDirection::write);
    int sent = 0;
    // The payload goes out only after every header report was written, so 1 means both parts were
    // sent.
    if (!HidSendReports(record, header.data(), static_cast<int>(header.size()), sent)) {
        return 0;
    }
    // A zero length sends the header alone and still returns 1.
    return HidSendReports(record, data, length, sent) ? 1 : 0;
}

int DeviceTable::ReadDevice(int index, std::uint8_t* buffer, std::uint8_t command, int length) {
    // A negative length would ask for a buffer of no sensible size.
    if (!IsReady(index) || length < 0) {
        return 0;
    }
    InterfaceRecord& record = slots[index].cmdInterface;
    // Byte 0 is the report ID 0; the answer follows it.
    std::vector<std::uint8_t> report(static_cast<std::size_t>(length) + 1, 0);
    const TransferHeader header = MakeTransferHeader(command, length, TransferDirection::read);
    int sent = 0;
    if (!HidSendReports(record, header.data(), static_cast<int>(header.size()), sent)) {
        return 0;
    }
    // The reply fills the whole report, and `length` bytes after the ID byte are copied, so
    // `buffer` must have room for them; a zero length copies nothing.
    if (!platform->GetFeatureReport(record.handle, report)) {
        return 0;
    }
    std::copy_n(report.begin() + 1, length, buffer);
    return 1;
}

bool DeviceTable::HidOpenInterface(const std::string& path, InterfaceRecord& record,
                                   std::uint16_t usagePage, std::uint16_t usage) {
    record.devicePath = path;
    const HidHandle handle = platform->Open(path);
    if (handle == invalidHidHandle) {
        record.devicePath.clear();
        return false;
    }
    HidAttributes attributes;
    HidCaps caps;
    // The interface must carry the thermometer's vendor and product IDs and the asked usage; any
    // other interface that opened is closed again and its record reset.
    const bool matches =
        platform->GetAttributes(handle, attributes) && attributes.vendorId == thermometerVendorId &&
        attributes.productId == thermometerProductId && platform->GetCaps(handle, caps) &&
        caps.usagePage == usagePage && caps.usage == usage;
    if (!matches) {
        platform->Close(handle);
        record = InterfaceRecord{};
        return false;
    }
    record.handle = handle;
    record.attributes = attributes;
    record.caps = caps;
    // The buffer is as long as the report, ID byte included, which is the size HidSendReports
    // writes into.
    record.outputReport.assign(caps.outputReportLength, 0);
    record.isOpen = true;
    return true;
}

void DeviceTable::HidCloseInterface(InterfaceRecord& record) {
    if (!record.isOpen) {
        return;
    }
    platform->Close(record.handle);
    record = InterfaceRecord{};
}

void DeviceTable::HidReleaseSlot(int index) {
    DeviceSlot& slot = slots[index];
    HidCloseInterface(slot.cmdInterface);
    slot.parentInstance = noDeviceInstance;
    slot.inUse = false;
    slot.port.clear();
}

void DeviceTable::HidResetTable() {
    for (int index = 0; index < slotCount; ++index) {
        HidReleaseSlot(index);
    }
    deviceCount = 0;
}

bool DeviceTable::HidSendReports(InterfaceRecord& record, const std::uint8_t* data, int length,
                                 int& sent) {
    sent = 0;
    const int reportLength = record.caps.outputReportLength;
    // A report needs its ID byte and room for at least one payload byte, or
    // the framing would never advance.
    if (reportLength < 2) {
        return false;
    }
    // An empty payload writes nothing and succeeds.
    if (length <= 0) {
        return true;
    }
    const int payloadPerReport = reportLength - 1;
    while (sent < length) {
        const int chunk = std::min(payloadPerReport, length - sent);
        // Zeroing each report sets the ID byte to 0 and pads a short final chunk. Example: a
        // report length of 9 leaves 8 payload bytes per report, so 20 bytes go out as three
        // reports carrying 8, 8 and 4.
        std::fill(record.outputReport.begin(), record.outputReport.end(), 0);
        std::memcpy(record.outputReport.data() + 1, data + sent, static_cast<std::size_t>(chunk));
        if (!platform->WriteOutputReport(record.handle, record.outputReport)) {
            return false;
        }
        sent += payloadPerReport;
    }
    return true;
}

} // namespace kelvo
