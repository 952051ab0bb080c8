#include "Launch/Startup.hpp"

#include "Launch/MigrationNotice.hpp"

namespace arranzo {

Startup startUp(std::vector<std::string> arguments, const std::function<gridmoor::DataMigrationOutcome()>& migrate,
                const std::function<std::optional<int>(const std::vector<std::string>&)>& diagnostics) {
    // (The update checker's holder comes with the window; no check runs at start.)
    // The Mac registers NSTreatUnknownArgumentsAsOpen = NO so that "--preview-fixture=…" is not
    // taken for a document to open; Qt never treats arguments as documents, so nothing is registered.
    LaunchMode::recordProcessArguments(arguments);  // for LaunchMode::current, which agrees with this
    const LaunchMode mode = LaunchMode::fromArguments(arguments, std::filesystem::current_path());
    if (!mode.isFixture()) {
        const gridmoor::DataMigrationOutcome outcome = migrate();
        if (outcome.kind == gridmoor::DataMigrationOutcome::Case::failed) MigrationNotice::setFailure(outcome.message);
    }
    return Startup{mode, diagnostics ? diagnostics(arguments) : std::nullopt};
}

}  // namespace arranzo
