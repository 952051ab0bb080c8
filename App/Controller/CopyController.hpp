#pragma once

#include <QObject>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Controller/ControllerContext.hpp"

namespace arranzo {

class WindowController;

/// Copying the layout to the other iPhones connected: the card that lists them (each opened,
/// to show its name), then each checked phone in turn, and one card with every phone's result.
/// The layout copied is the pending target, else the phone's.
class CopyController final : public QObject {
    Q_OBJECT

public:
    CopyController(ControllerContext& context, WindowController& window);
    ~CopyController() override;

    /// Opens the card of the other phones connected; with none, a message says to connect one.
    void requestCopyToOthers();
    const std::optional<std::vector<CopyTarget>>& copyTargets() const { return copyTargets_; }
    void setCopyChecked(std::size_t index, bool checked);
    /// Copies to each checked phone in turn; one result card follows.
    void confirmCopy();
    const std::optional<std::vector<CopyResult>>& copyResults() const { return copyResults_; }
    /// Closes the card of the phones or of the results.
    void dismissCopy();

signals:
    void changed();

private:
    ControllerContext& context_;
    WindowController& window_;
    std::shared_ptr<CopyController*> self_;  // held weakly by deliveries

    std::optional<std::vector<CopyTarget>> copyTargets_;
    // The sessions of `copyTargets_`, in their order (none for a phone that could not be opened):
    // opened to learn each name, they then serve the copy.
    std::vector<std::shared_ptr<gridmoor::DeviceSession>> sessions_;
    std::optional<std::vector<CopyResult>> copyResults_;
};

}  // namespace arranzo
