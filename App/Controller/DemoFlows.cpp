// The demo phone: started on request in place of the user's phone, with stores of its own,
// and left for the user's phone on request or when one is plugged in and the user agrees.

#include <algorithm>

#include "Controller/ConnectionModel.hpp"
#include "Localization/Text.hpp"

namespace arranzo {

void ConnectionModel::setDemoLauncher(std::shared_ptr<DemoLauncher> launcher) {
    demoLauncher_ = std::move(launcher);
    emit changed();
}

bool ConnectionModel::canTryDemo() const {
    return demoLauncher_ && demo_ == Demo::off && !busy_ && !quitting_ && !pending_.target() && !writing();
}

bool ConnectionModel::canLeaveDemo() const { return demo_ != Demo::off && !busy_ && !quitting_; }

void ConnectionModel::resetConnection() {
    stopQuietRetry();
    stop(polling_);
    stop(watching_);
    dropSession();
    clearPending();
    activity_.reset();
    outcome_.reset();
    confirmingApply_ = false;
    showingBackups_ = false;
    restoreCandidate_.reset();
    trashCandidate_.reset();
    askingStoreLookupFor_.reset();
    forgettingChoices_.reset();
    copyTargets_.reset();
    copyResults_.reset();
    backups_.clear();
    lostConnection_ = false;
    discardedOnDisconnect_ = false;
    daemonUnreachable_ = false;
    udid_.clear();
}

DemoSetup ConnectionModel::swapStores(DemoSetup stores) {
    DemoSetup previous{collaborators_.transport, collaborators_.backupStore,
                       collaborators_.icons ? collaborators_.icons->cache() : nullptr, collaborators_.genreSource,
                       collaborators_.choices};
    collaborators_.transport = std::move(stores.transport);
    collaborators_.backupStore = std::move(stores.backupStore);
    collaborators_.genreSource = std::move(stores.genreSource);
    collaborators_.choices = std::move(stores.choices);
    if (collaborators_.icons && stores.iconCache) collaborators_.icons->useCache(std::move(stores.iconCache));
    return previous;
}

void ConnectionModel::restoreRealStores() {
    stop(realWatch_);
    realPhoneOffer_.reset();
    declinedPhones_.clear();
    if (realStores_) swapStores(*std::exchange(realStores_, std::nullopt));
    demo_ = Demo::off;
}

void ConnectionModel::tryDemo() {
    if (!canTryDemo()) return;
    resetConnection();
    demo_ = Demo::starting;
    phase_ = Phase::connecting();
    const int token = ++demoToken_;
    emit changed();
    const std::weak_ptr<ConnectionModel*> self = self_;
    demoLauncher_->start(
        [self, token](DemoSetup setup) {
            if (const auto alive = self.lock(); alive && (*alive)->demoToken_ == token) (*alive)->demoReady(std::move(setup));
        },
        [self, token](std::string why) {
            if (const auto alive = self.lock(); alive && (*alive)->demoToken_ == token) (*alive)->demoEnded(std::move(why));
        });
}

void ConnectionModel::demoReady(DemoSetup setup) {
    if (demo_ != Demo::starting) return;
    realStores_ = swapStores(std::move(setup));
    demo_ = Demo::on;
    start();  // finds the demo phone, alone behind its daemon, and connects
    realWatch_ = std::make_shared<Loop>();
    watchForRealPhones(realWatch_);
}

void ConnectionModel::demoEnded(std::string why) {
    const bool wasOn = demo_ == Demo::on;
    ++demoToken_;
    resetConnection();
    restoreRealStores();
    phase_ = Phase::failed(wasOn ? gridmoor::tr("The Demo iPhone stopped.") : gridmoor::tr("The Demo iPhone couldn’t start."),
                           std::move(why));
    emit changed();
}

void ConnectionModel::leaveDemo() {
    if (!canLeaveDemo()) return;
    ++demoToken_;
    demoLauncher_->stop();
    resetConnection();
    restoreRealStores();
    phase_ = Phase::searching();
    start();  // the user's phone, if one is connected
}

void ConnectionModel::switchToRealPhone() {
    realPhoneOffer_.reset();
    leaveDemo();
}

void ConnectionModel::stayInDemo() {
    if (!realPhoneOffer_) return;
    declinedPhones_.push_back(*std::exchange(realPhoneOffer_, std::nullopt));
    emit changed();
}

void ConnectionModel::watchForRealPhones(const std::shared_ptr<Loop>& loop) {
    if (loop->cancelled || !realStores_) return;
    loop->pause = scheduler_.after(pollInterval_, [self = std::weak_ptr(self_), loop, transport = realStores_->transport] {
        const auto alive = self.lock();
        if (!alive || loop->cancelled) return;
        (*alive)->scheduler_.background<std::vector<gridmoor::DeviceInfo>>(
            [transport] {
                try {
                    return transport->listDevices();
                } catch (...) {  // no daemon of the user's: no phone of theirs either
                    return std::vector<gridmoor::DeviceInfo>();
                }
            },
            [self, loop](Scheduler::Outcome<std::vector<gridmoor::DeviceInfo>> outcome) {
                const auto alive = self.lock();
                if (!alive || loop->cancelled) return;
                ConnectionModel& model = **alive;
                const std::vector<gridmoor::DeviceInfo> devices = std::move(outcome).get();
                const auto connected = [&](const std::string& udid) {
                    return std::any_of(devices.begin(), devices.end(), [&](const gridmoor::DeviceInfo& d) { return d.udid == udid; });
                };
                // A phone unplugged and plugged in again is offered again.
                std::erase_if(model.declinedPhones_, [&](const std::string& udid) { return !connected(udid); });
                // Never over a card or work under way: the offer waits for the next look.
                if (!model.realPhoneOffer_ && !model.busy_ && !model.modal()) {
                    for (const gridmoor::DeviceInfo& device : devices) {
                        if (std::find(model.declinedPhones_.begin(), model.declinedPhones_.end(), device.udid) != model.declinedPhones_.end()) {
                            continue;
                        }
                        model.realPhoneOffer_ = device.udid;
                        emit model.changed();
                        break;
                    }
                }
                model.watchForRealPhones(loop);
            });
    });
}

}  // namespace arranzo
