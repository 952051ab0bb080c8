#include "device/Device.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "runtime/Repeat.hpp"

#include <utility>

namespace gridmoor::core {

namespace {

const char* const homeScreenService = "com.apple.springboardservices";

PlistNode command(const char* name) {
    PlistNode message(plist_new_dict());
    plist_dict_set_item(message.get(), "command", plist_new_string(name));
    return message;
}

PlistNode iconRequest(const std::string& bundleId) {
    PlistNode message = command("getIconPNGData");
    plist_dict_set_item(message.get(), "bundleId", plist_new_string(bundleId.c_str()));
    return message;
}

// Either half of a pipelined batch closes the connection when it fails, so that the other
// half, blocked on the same socket, ends too.
asio::awaitable<void> sendRequests(std::shared_ptr<Connection> service, Bytes requests) {
    try {
        co_await service->writeAll(requests);
    } catch (...) {
        service->close();
        throw;
    }
}

// Reads the answers for `results[next]` onwards, advancing `next` past each one taken. An
// answer that holds no icon is that icon's failure (`answerFailed`) and ends the connection.
asio::awaitable<void> readIconAnswers(std::shared_ptr<Connection> service, std::vector<IconFetch>& results, std::size_t& next,
                                      bool& answerFailed) {
    try {
        for (; next < results.size(); ++next) {
            const PlistNode answer = co_await service->receiveFrame();
            try {
                results[next].png = iconPngFromAnswer(answer.get());
            } catch (const CoreError& e) {
                results[next++].error = e;
                answerFailed = true;
                throw;
            }
        }
    } catch (...) {
        service->close();
        throw;
    }
}

struct Opened {
    std::optional<DeviceEntry> entry;
    std::string name, productVersion, deviceClass;
    std::shared_ptr<Connection> lockdown;  // its session still open
};

asio::awaitable<Opened> openDevice(OperationScope& scope, DaemonAddress address, std::string udid) {
    Opened opened;
    const std::vector<DeviceEntry> entries =
        co_await repeatingCuts<std::vector<DeviceEntry>>(scope, [&] { return listAttachments(scope, address); });
    for (const DeviceEntry& entry : entries) {
        if (entry.udid == udid) {
            opened.entry = entry;
            break;
        }
    }
    if (!opened.entry) throw CoreError(CoreError::Kind::deviceNotFound);

    std::optional<PairRecord> record;
    try {
        record = co_await repeatingCuts<PairRecord>(scope, [&] { return readPairRecord(scope, address, udid); });
    } catch (const CoreError& e) {
        // No record at all means this computer was never trusted.
        if (e.kind() != CoreError::Kind::unexpectedResponse) throw;
    }
    if (!record) throw CoreError(CoreError::Kind::invalidHostId, "no pairing record for this device");

    // A cut ends the session, so each try starts one of its own and reads on it the values not
    // read yet; a try that read one more starts the count of tries again.
    int valuesRead = 0;
    co_await repeatingCuts<bool>(
        scope,
        [&]() -> asio::awaitable<bool> {
            auto connection = co_await connectToPort(scope, address, opened.entry->deviceId, lockdownPort);
            try {
                Lockdown lockdown(connection);
                co_await lockdown.startSession(*record);
                if (valuesRead < 1) {
                    opened.name = co_await lockdown.stringValue("DeviceName");
                    valuesRead = 1;
                }
                if (valuesRead < 2) {
                    opened.productVersion = co_await lockdown.stringValue("ProductVersion");
                    valuesRead = 2;
                }
                if (valuesRead < 3) {
                    // Only the Home Screen's defaults hang on the class: a device that does not
                    // say is taken for an iPhone rather than refused.
                    try {
                        opened.deviceClass = co_await lockdown.stringValue("DeviceClass");
                    } catch (const CoreError& e) {
                        if (e.kind() != CoreError::Kind::unexpectedResponse && e.kind() != CoreError::Kind::lockdown) throw;
                    }
                    valuesRead = 3;
                }
            } catch (...) {
                connection->close();
                throw;
            }
            opened.lockdown = connection;
            co_return true;
        },
        repeatTries, &valuesRead);
    co_return opened;
}

}  // namespace

PlistNode iconStateFromAnswer(PlistNode answer) {
    if (itemAt(answer.get(), "error")) {
        throw CoreError(CoreError::Kind::unexpectedResponse, "device returned error in icon state response");
    }
    truncateDates(answer.get());
    return answer;
}

Bytes iconPngFromAnswer(plist_t answer) {
    auto png = dataAt(answer, "pngData");
    if (!png) throw CoreError(CoreError::Kind::unexpectedResponse, "missing pngData in icon response");
    return std::move(*png);
}

std::vector<DeviceEntry> listDevices(std::chrono::milliseconds limit) { return listDevices(daemonAddress(), limit); }

std::vector<DeviceEntry> listDevices(const DaemonAddress& address, std::chrono::milliseconds limit) {
    return blockOn<std::vector<DeviceEntry>>(limit, [&address](OperationScope& scope) -> asio::awaitable<std::vector<DeviceEntry>> {
        co_return co_await repeatingCuts<std::vector<DeviceEntry>>(scope, [&] { return listAttachments(scope, address); });
    });
}

Device::Device(DaemonAddress address, DeviceEntry entry, std::string name, std::string productVersion, std::string deviceClass)
    : address_(std::move(address)), deviceId_(entry.deviceId), udid_(std::move(entry.udid)), name_(std::move(name)),
      productVersion_(std::move(productVersion)), deviceClass_(std::move(deviceClass)) {}

Device::~Device() {
    if (lockdown_) lockdown_->close();
}

std::unique_ptr<Device> Device::open(const std::string& udid, std::chrono::milliseconds limit) {
    return open(daemonAddress(), udid, limit);
}

std::unique_ptr<Device> Device::open(const DaemonAddress& address, const std::string& udid, std::chrono::milliseconds limit) {
    Opened opened = blockOn<Opened>(limit, [&](OperationScope& scope) { return openDevice(scope, address, udid); });
    auto device = std::make_unique<Device>(address, std::move(*opened.entry), std::move(opened.name), std::move(opened.productVersion),
                                           std::move(opened.deviceClass));
    device->lockdown_ = std::move(opened.lockdown);
    return device;
}

asio::awaitable<std::shared_ptr<Connection>> Device::springboard(OperationScope& scope) {
    if (service_) {
        scope.track(service_);
        co_return service_;
    }
    service_ = co_await startService(scope, homeScreenService);
    co_return service_;
}

asio::awaitable<std::shared_ptr<Connection>> Device::startService(OperationScope& scope, const char* name) {
    const PairRecord record =
        co_await repeatingCuts<PairRecord>(scope, [&] { return readPairRecord(scope, address_, udid_); });
    // The open's session starts the first service, which spares a second secure session; a
    // session the phone has closed since is replaced by a new one at once.
    std::shared_ptr<Connection> kept = std::exchange(lockdown_, nullptr);
    co_return co_await repeatingCuts<std::shared_ptr<Connection>>(scope, [&]() -> asio::awaitable<std::shared_ptr<Connection>> {
        ServiceEndpoint endpoint;
        std::shared_ptr<Connection> connection = std::exchange(kept, nullptr);
        if (connection) {
            scope.track(connection);
            bool stale = false;
            try {
                endpoint = co_await Lockdown(connection).startService(name, record);
            } catch (const asio::system_error&) {
                stale = !scope.expired();
                if (!stale) throw;
            } catch (const CoreError& e) {
                stale = e.kind() == CoreError::Kind::io && !scope.expired();
                if (!stale) throw;
            }
            if (stale) {
                connection->close();
                connection.reset();
            }
        }
        try {
            if (!connection) {
                connection = co_await connectToPort(scope, address_, deviceId_, lockdownPort);
                Lockdown lockdown(connection);
                co_await lockdown.startSession(record);
                co_await lockdown.stringValue("UniqueDeviceID");
                endpoint = co_await lockdown.startService(name, record);
            }
            auto service = co_await connectToPort(scope, address_, deviceId_, endpoint.port);
            if (endpoint.tls) {
                try {
                    co_await service->startTls(record.hostCertificate, record.hostPrivateKey);
                } catch (...) {
                    service->close();
                    throw;
                }
            }
            connection->close();
            co_return service;
        } catch (...) {
            if (connection) connection->close();
            throw;
        }
    });
}

bool Device::keptServiceUsable() {
    if (service_ && !service_->idleAndOpen()) dropService();
    return service_ != nullptr;
}

// A failure of a step on a connection that was kept from before, before the phone answered
// anything: it may have closed the connection a moment ago, which the check before the step
// cannot always see. A connection that broke in the middle of an answer is another failure.
static bool keptConnectionWasClosed(std::exception_ptr error, const OperationScope& scope, bool answered) {
    if (scope.expired() || answered) return false;
    try {
        std::rethrow_exception(error);
    } catch (const asio::system_error&) {
        return true;
    } catch (const CoreError& e) {
        return e.kind() == CoreError::Kind::io || e.kind() == CoreError::Kind::tls;
    } catch (...) {
        return false;
    }
}

template <typename T>
asio::awaitable<T> Device::onService(OperationScope& scope, std::function<asio::awaitable<T>(std::shared_ptr<Connection>)> step,
                                     int tries) {
    co_return co_await repeatingCuts<T>(
        scope,
        [&]() -> asio::awaitable<T> {
            const std::shared_ptr<Connection> kept = keptServiceUsable() ? service_ : nullptr;
            const std::uint64_t receivedBefore = kept ? kept->received() : 0;
            std::exception_ptr failure;
            try {
                co_return co_await step(co_await springboard(scope));
            } catch (...) {
                failure = std::current_exception();
            }
            dropService();
            // A kept connection the phone closed a moment ago costs no try: a new one at once. Not
            // for a step that is never repeated (a write): what became of it is the caller's to find out.
            if (tries < 2 || !kept || !keptConnectionWasClosed(failure, scope, kept->received() != receivedBefore)) {
                std::rethrow_exception(failure);
            }
            try {
                co_return co_await step(co_await springboard(scope));
            } catch (...) {
                dropService();
                throw;
            }
        },
        tries);
}

void Device::dropService() {
    if (service_) service_->close();
    service_.reset();
}

PlistNode Device::getIconState(const std::optional<std::string>& formatVersion, std::chrono::milliseconds limit) {
    try {
        return blockOn<PlistNode>(limit, [&](OperationScope& scope) -> asio::awaitable<PlistNode> {
            co_return co_await onService<PlistNode>(scope, [&](std::shared_ptr<Connection> service) -> asio::awaitable<PlistNode> {
                PlistNode message = command("getIconState");
                if (formatVersion) plist_dict_set_item(message.get(), "formatVersion", plist_new_string(formatVersion->c_str()));
                co_await service->sendFrame(message.get());
                co_return iconStateFromAnswer(co_await service->receiveFrame());
            });
        });
    } catch (...) {
        dropService();
        throw;
    }
}

void Device::setIconState(plist_t state, const std::optional<std::string>& formatVersion, std::chrono::milliseconds limit) {
    try {
        blockOn<bool>(limit, [&](OperationScope& scope) -> asio::awaitable<bool> {
            // Not repeated here: whether a write that was cut reached the phone is for the caller to
            // find out, by reading the layout, before it writes again.
            co_return co_await onService<bool>(
                scope,
                [&](std::shared_ptr<Connection> service) -> asio::awaitable<bool> {
                    PlistNode message = command("setIconState");
                    plist_dict_set_item(message.get(), "iconState", plist_copy(state));
                    if (formatVersion) plist_dict_set_item(message.get(), "formatVersion", plist_new_string(formatVersion->c_str()));
                    co_await service->sendFrame(message.get());
                    // The phone answers nothing to a write, but it answers the next question only
                    // after it has read the write: a connection cut under the write is noticed here
                    // instead of passing for a write taken.
                    co_await service->sendFrame(command("getInterfaceOrientation").get());
                    co_await service->receiveFrame();
                    co_return true;
                },
                1);
        });
    } catch (...) {
        dropService();
        throw;
    }
    // The phone applies a layout on its own time; the read-back must see a fresh connection.
    dropService();
}

PlistNode Device::getHomeScreenIconMetrics(std::chrono::milliseconds limit) {
    try {
        return blockOn<PlistNode>(limit, [&](OperationScope& scope) -> asio::awaitable<PlistNode> {
            // A device that does not know the request hangs up as a cut would: asked once more
            // only, so that an older device costs one pause, not every one.
            co_return co_await onService<PlistNode>(
                scope,
                [&](std::shared_ptr<Connection> service) -> asio::awaitable<PlistNode> {
                    co_await service->sendFrame(command("getHomeScreenIconMetrics").get());
                    PlistNode answer = co_await service->receiveFrame();
                    if (plist_get_node_type(answer.get()) != PLIST_DICT) {
                        throw CoreError(CoreError::Kind::unexpectedResponse, "the Home Screen metrics are not a dictionary");
                    }
                    co_return answer;
                },
                2);
        });
    } catch (...) {
        // A device that does not know the request closes the connection: the next step needs a new one.
        dropService();
        throw;
    }
}

Bytes Device::getWallpaperPng(std::chrono::milliseconds limit) {
    try {
        return blockOn<Bytes>(limit, [&](OperationScope& scope) -> asio::awaitable<Bytes> {
            for (const bool preview : {true, false}) {
                std::exception_ptr failure;
                try {
                    Bytes png = co_await onService<Bytes>(
                        scope,
                        [&](std::shared_ptr<Connection> service) -> asio::awaitable<Bytes> {
                            PlistNode message = command(preview ? "getWallpaperPreviewImage" : "getHomeScreenWallpaperPNGData");
                            if (preview) plist_dict_set_item(message.get(), "wallpaperName", plist_new_string("homescreen"));
                            co_await service->sendFrame(message.get());
                            const PlistNode answer = co_await service->receiveFrame();
                            co_return dataAt(answer.get(), "pngData").value_or(Bytes());
                        },
                        2);
                    if (!png.empty()) co_return png;
                } catch (...) {
                    failure = std::current_exception();
                }
                // A hang-up is how a device says it does not know the request: the next one, or
                // none, on a new connection.
                if (failure && !wasCut(failure, scope)) std::rethrow_exception(failure);
            }
            co_return Bytes();
        });
    } catch (...) {
        dropService();
        throw;
    }
}

Bytes Device::getIconPng(const std::string& bundleId, std::chrono::milliseconds limit) {
    try {
        return blockOn<Bytes>(limit, [&](OperationScope& scope) -> asio::awaitable<Bytes> {
            co_return co_await onService<Bytes>(scope, [&](std::shared_ptr<Connection> service) -> asio::awaitable<Bytes> {
                co_await service->sendFrame(iconRequest(bundleId).get());
                const PlistNode answer = co_await service->receiveFrame();
                co_return iconPngFromAnswer(answer.get());
            });
        });
    } catch (...) {
        dropService();
        throw;
    }
}

std::vector<IconFetch> Device::getIconPngs(const std::vector<std::string>& bundleIds, std::chrono::milliseconds limit) {
    std::vector<IconFetch> results(bundleIds.size());
    std::size_t next = 0;  // the first icon without a result
    // Every failure is caught inside, so that the icons answered before it keep their PNGs.
    blockOn<bool>(limit, [&](OperationScope& scope) -> asio::awaitable<bool> {
        using namespace asio::experimental::awaitable_operators;
        int fruitlessTries = 0;
        int cutTries = 0;                // tries in a row cut before any icon came
        bool keptMayHaveClosed = true;  // the first kept connection that fails before answering costs no icon
        while (next < results.size()) {
            const std::size_t first = next;
            const std::shared_ptr<Connection> kept = keptServiceUsable() ? service_ : nullptr;
            const std::uint64_t receivedBefore = kept ? kept->received() : 0;
            bool answerFailed = false;
            bool cut = false;
            scope.setGaveUp(false);
            std::optional<CoreError> failure;
            try {
                auto service = co_await springboard(scope);
                Bytes requests;
                for (std::size_t i = first; i < bundleIds.size(); ++i) {
                    const Bytes frame = frameOf(iconRequest(bundleIds[i]).get());
                    requests.insert(requests.end(), frame.begin(), frame.end());
                }
                co_await (sendRequests(service, std::move(requests)) && readIconAnswers(service, results, next, answerFailed));
            } catch (...) {
                cut = wasCut(std::current_exception(), scope);
                failure = classify(std::current_exception(), scope.expired());
            }
            if (!failure) break;
            dropService();
            if (kept && keptMayHaveClosed && kept->received() == receivedBefore && !scope.expired() &&
                (failure->kind() == CoreError::Kind::io || failure->kind() == CoreError::Kind::tls)) {
                keptMayHaveClosed = false;
                continue;  // asked again on a fresh connection
            }
            if (scope.gaveUp()) {
                // No new connection could be made, however often it was tried: the rest fail alike.
                for (; next < results.size(); ++next) results[next].error = *failure;
                break;
            }
            if (cut && !answerFailed) {
                // A cut is the cable's doing, not the icon's: the rest are asked for again after a
                // pause, until cuts in a row with nothing answered use up the tries.
                cutTries = next > first ? 1 : cutTries + 1;
                bool again = cutTries < repeatTries;
                if (again) again = co_await pauseWithin(scope, repeatPauses[static_cast<std::size_t>(cutTries - 1)]);
                if (again) continue;
                failure->setAttempts(cutTries);
                for (; next < results.size(); ++next) results[next].error = *failure;
                break;
            }
            cutTries = 0;
            if (!answerFailed) results[next++].error = *failure;  // the icon in flight
            fruitlessTries = next - first > 1 || answerFailed ? 0 : fruitlessTries + 1;
            // A limit that passed, or a second new connection that gave nothing: the rest fail alike.
            if (scope.expired() || fruitlessTries >= 2) {
                for (; next < results.size(); ++next) results[next].error = *failure;
            }
        }
        co_return true;
    });
    return results;
}

}  // namespace gridmoor::core

namespace gridmoor::core {

std::vector<InstalledApp> Device::installedApps(std::chrono::milliseconds limit) {
    return blockOn<std::vector<InstalledApp>>(limit, [&](OperationScope& scope) -> asio::awaitable<std::vector<InstalledApp>> {
        co_return co_await repeatingCuts<std::vector<InstalledApp>>(scope, [&]() -> asio::awaitable<std::vector<InstalledApp>> {
            // A connection of its own, closed after the one Browse: the phone lists apps seldom.
            const std::shared_ptr<Connection> service = co_await startService(scope, installationProxyService);
            BrowseAnswers answers;
            try {
                co_await service->sendFrame(browseRequest().get());
                while (!answers.take((co_await service->receiveFrame()).get())) {
                }
            } catch (...) {
                service->close();
                throw;
            }
            service->close();
            co_return answers.takeApps();
        });
    });
}

}  // namespace gridmoor::core
