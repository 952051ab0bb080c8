// The demo phone: started on request in place of the user's phone, with stores of its own,
// and left for the user's phone on request or when one is plugged in and the user agrees.

#include "Controller/DemoController.hpp"

#include <algorithm>

#include "Controller/WindowController.hpp"
#include "Localization/Text.hpp"
#include "DeviceKit/DeviceTransport.hpp"
#include "Safety/Backup.hpp"

namespace arranzo {

DemoController::DemoController(ControllerContext& context, WindowController& window)
    : context_(context), window_(window), self_(std::make_shared<DemoController*>(this)) {}

DemoController::~DemoController() { PollLoop::stop(realWatch_); }

void DemoController::setDemoLauncher(std::shared_ptr<DemoLauncher> launcher) {
    demoLauncher_ = std::move(launcher);
    emit changed();
}

bool DemoController::canTryDemo() const {
    return demoLauncher_ && demo_ == Demo::off && !context_.busy && !context_.quitting && !window_.editor().pendingTarget() &&
           !window_.writing();
}

bool DemoController::canLeaveDemo() const { return demo_ != Demo::off && !context_.busy && !context_.quitting; }

DemoSetup DemoController::swapStores(DemoSetup stores) {
    DemoSetup previous{context_.collaborators.transport, context_.collaborators.backupStore,
                       context_.collaborators.icons ? context_.collaborators.icons->cache() : nullptr, context_.collaborators.genreSource,
                       context_.collaborators.choices};
    context_.collaborators.transport = std::move(stores.transport);
    context_.collaborators.backupStore = std::move(stores.backupStore);
    context_.collaborators.genreSource = std::move(stores.genreSource);
    context_.collaborators.choices = std::move(stores.choices);
    if (context_.collaborators.icons && stores.iconCache) context_.collaborators.icons->useCache(std::move(stores.iconCache));
    return previous;
}

void DemoController::restoreRealStores() {
    PollLoop::stop(realWatch_);
    realPhoneOffer_.reset();
    declinedPhones_.clear();
    if (realStores_) swapStores(*std::exchange(realStores_, std::nullopt));
    demo_ = Demo::off;
}

void DemoController::tryDemo() {
    if (!canTryDemo()) return;
    window_.reset();
    demo_ = Demo::starting;
    window_.connection().setPhase(Phase::connecting());
    const int token = ++demoToken_;
    emit changed();
    const std::weak_ptr<DemoController*> self = self_;
    demoLauncher_->start(
        [self, token](DemoSetup setup) {
            if (const auto alive = self.lock(); alive && (*alive)->demoToken_ == token) (*alive)->demoReady(std::move(setup));
        },
        [self, token](std::string why) {
            if (const auto alive = self.lock(); alive && (*alive)->demoToken_ == token) (*alive)->demoEnded(std::move(why));
        });
}

void DemoController::demoReady(DemoSetup setup) {
    if (demo_ != Demo::starting) return;
    realStores_ = swapStores(std::move(setup));
    demo_ = Demo::on;
    window_.connection().start();  // finds the demo phone, alone behind its daemon, and connects
    realWatch_ = std::make_shared<PollLoop>();
    watchForRealPhones(realWatch_);
}

void DemoController::demoEnded(std::string why) {
    const bool wasOn = demo_ == Demo::on;
    ++demoToken_;
    window_.reset();
    restoreRealStores();
    window_.connection().setPhase(Phase::failed(
        wasOn ? gridmoor::tr("The Demo iPhone stopped.") : gridmoor::tr("The Demo iPhone couldn’t start."), std::move(why)));
    emit changed();
}

void DemoController::leaveDemo() {
    if (!canLeaveDemo()) return;
    ++demoToken_;
    demoLauncher_->stop();
    window_.reset();
    restoreRealStores();
    window_.connection().start();  // the user's phone, if one is connected
}

void DemoController::switchToRealPhone() {
    realPhoneOffer_.reset();
    leaveDemo();
}

void DemoController::stayInDemo() {
    if (!realPhoneOffer_) return;
    declinedPhones_.push_back(*std::exchange(realPhoneOffer_, std::nullopt));
    emit changed();
}

void DemoController::watchForRealPhones(const std::shared_ptr<PollLoop>& loop) {
    if (loop->cancelled || !realStores_) return;
    loop->pause = context_.scheduler.after(context_.pollInterval, [self = std::weak_ptr(self_), loop, transport = realStores_->transport] {
        const auto alive = self.lock();
        if (!alive || loop->cancelled) return;
        (*alive)->context_.scheduler.background<std::vector<gridmoor::DeviceInfo>>(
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
                DemoController& demo = **alive;
                const std::vector<gridmoor::DeviceInfo> devices = std::move(outcome).get();
                const auto connected = [&](const std::string& udid) {
                    return std::any_of(devices.begin(), devices.end(), [&](const gridmoor::DeviceInfo& d) { return d.udid == udid; });
                };
                // A phone unplugged and plugged in again is offered again.
                std::erase_if(demo.declinedPhones_, [&](const std::string& udid) { return !connected(udid); });
                // Never over a card or work under way: the offer waits for the next look.
                if (!demo.realPhoneOffer_ && !demo.context_.busy && !demo.window_.modal()) {
                    for (const gridmoor::DeviceInfo& device : devices) {
                        if (std::find(demo.declinedPhones_.begin(), demo.declinedPhones_.end(), device.udid) != demo.declinedPhones_.end()) {
                            continue;
                        }
                        demo.realPhoneOffer_ = device.udid;
                        emit demo.changed();
                        break;
                    }
                }
                demo.watchForRealPhones(loop);
            });
    });
}

}  // namespace arranzo
