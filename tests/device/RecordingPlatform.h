/*
 * Wraps another HidPlatform for tests. Every override first bumps a shared call counter, then
 * forwards to the inner platform. For opens, closes and transfers it also records what happened,
 * under one mutex. Tests read the records through getters that return copies, so a snapshot never
 * changes under them while worker threads keep calling. The lock is never held across an inner
 * call, so two threads' calls into the inner platform can overlap; only the bookkeeping is
 * serialized.
 */
#pragma once

#include "monitor/device/HidPlatform.h"

#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace kelvo::test {

// Passes every call on to another platform and keeps what crossed it: the
// number of calls, the output reports and feature requests in order, and
// every handle that was closed when it was not open.
class RecordingPlatform : public HidPlatform {
public:
    // One recorded transfer; the defaulted equality lets tests compare whole expected sequences at
    // once.
    struct Transfer {
        enum class Kind { outputReport, featureRequest };
        Kind kind;
        std::vector<std::uint8_t> bytes; // a feature request: what came back
        friend bool operator==(const Transfer&, const Transfer&) = default;
    };

    explicit RecordingPlatform(std::shared_ptr<HidPlatform> inner) : inner(std::move(inner)) {}

    int CallCount() const {
        std::lock_guard lock(mutex);
        return calls;
    }
    std::vector<Transfer> Transfers() const {
        std::lock_guard lock(mutex);
        return transfers;
    }
    void ClearTransfers() {
        std::lock_guard lock(mutex);
        transfers.clear();
    }
    std::set<HidHandle> OpenHandles() const {
        std::lock_guard lock(mutex);
        return open;
    }
    std::vector<HidHandle> BadCloses() const {
        std::lock_guard lock(mutex);
        return badCloses;
    }
    int OpenCount() const {
        std::lock_guard lock(mutex);
        return opens;
    }

    bool ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) override {
        Count();
        return inner->ListInterfaces(interfaces);
    }
    // Only a handle other than invalidHidHandle is tracked and counted, so a failed open leaves
    // OpenHandles and OpenCount unchanged.
    HidHandle Open(const std::string& path) override {
        Count();
        const HidHandle handle = inner->Open(path);
        std::lock_guard lock(mutex);
        if (handle != invalidHidHandle) {
            open.insert(handle);
            ++opens;
        }
        return handle;
    }
    // The handle is checked against the open set before the inner close. Closing twice, or closing
    // a handle that was never opened, lands in BadCloses, and the call is still forwarded.
    void Close(HidHandle handle) override {
        Count();
        {
            std::lock_guard lock(mutex);
            if (open.erase(handle) == 0) {
                badCloses.push_back(handle);
            }
        }
        inner->Close(handle);
    }
    bool GetAttributes(HidHandle handle, HidAttributes& attributes) override {
        Count();
        return inner->GetAttributes(handle, attributes);
    }
    bool GetCaps(HidHandle handle, HidCaps& caps) override {
        Count();
        return inner->GetCaps(handle, caps);
    }
    // An output report is kept only when the inner write succeeded.
    bool WriteOutputReport(HidHandle handle, std::span<const std::uint8_t> report) override {
        Count();
        const bool written = inner->WriteOutputReport(handle, report);
        std::lock_guard lock(mutex);
        if (written) {
            transfers.push_back({Transfer::Kind::outputReport, {report.begin(), report.end()}});
        }
        return written;
    }
    // Unlike writes, a feature request is kept even when it failed, holding whatever the buffer
    // contains after the inner call.
    bool GetFeatureReport(HidHandle handle, std::span<std::uint8_t> report) override {
        Count();
        const bool read = inner->GetFeatureReport(handle, report);
        std::lock_guard lock(mutex);
        transfers.push_back({Transfer::Kind::featureRequest, {report.begin(), report.end()}});
        return read;
    }

    // Not kept among the transfers, whose order tests compare whole.
    std::unique_ptr<ExchangeGuard> LockExchange(const std::string& path) override {
        // Counted like every other call, so CallCount includes lock requests even though no
        // transfer is recorded.
        Count();
        return inner->LockExchange(path);
    }

private:
    void Count() {
        std::lock_guard lock(mutex);
        ++calls;
    }

    std::shared_ptr<HidPlatform> inner;
    mutable std::mutex mutex;
    int calls = 0;
    int opens = 0;
    std::vector<Transfer> transfers;
    std::set<HidHandle> open;
    std::vector<HidHandle> badCloses;
};

} // namespace kelvo::test
