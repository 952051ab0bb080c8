#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Controller/ControllerContext.hpp"
#include "Controller/DemoPhone.hpp"

namespace arranzo {

class WindowController;

/// The demo phone: a simulated iPhone in place of the user's, for someone without one at hand.
/// While it runs, its backups, icons and what organising learns are its own, and its apps'
/// genres come from its saved App Store answer; a real iPhone plugged in meanwhile is offered.
class DemoController final : public QObject {
    Q_OBJECT

public:
    enum class Demo { off, starting, on };

    DemoController(ControllerContext& context, WindowController& window);
    ~DemoController() override;

    /// Gives the controller the demo phone to offer; without one there is no demo.
    void setDemoLauncher(std::shared_ptr<DemoLauncher> launcher);
    bool demoAvailable() const { return demoLauncher_ != nullptr; }
    Demo demo() const { return demo_; }
    /// Nothing busy, no write, and no changes unapplied that the demo would drop.
    bool canTryDemo() const;
    /// Starts the demo phone and connects to it. A start that fails leaves a `failed` screen
    /// whose Try Again looks for the user's phone.
    void tryDemo();
    bool canLeaveDemo() const;
    /// Ends the demo phone and looks for the user's again; changes not applied are dropped.
    void leaveDemo();
    /// A real iPhone that connected while the demo runs, offered with a card; the user may
    /// switch to it or stay, and is not asked again about that phone while it stays connected.
    const std::optional<std::string>& realPhoneOffer() const { return realPhoneOffer_; }
    void switchToRealPhone();
    void stayInDemo();

signals:
    void changed();

private:
    // Puts `stores` in place of the controllers' own, which are returned.
    DemoSetup swapStores(DemoSetup stores);
    void demoReady(DemoSetup setup);
    void demoEnded(std::string why);
    // Back to the user's own stores and daemon; the demo phone is no longer used.
    void restoreRealStores();
    void watchForRealPhones(const std::shared_ptr<PollLoop>& loop);

    ControllerContext& context_;
    WindowController& window_;
    std::shared_ptr<DemoController*> self_;  // held weakly by the launcher's answers and the watch

    std::shared_ptr<DemoLauncher> demoLauncher_;
    Demo demo_ = Demo::off;
    int demoToken_ = 0;                      // of the start whose answer may land
    std::optional<DemoSetup> realStores_;    // the user's, set aside while the demo runs
    std::shared_ptr<PollLoop> realWatch_;    // looks for a real phone while the demo runs
    std::optional<std::string> realPhoneOffer_;
    std::vector<std::string> declinedPhones_;  // stayed in the demo when offered; while connected
};

}  // namespace arranzo
