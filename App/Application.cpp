#include "Application.hpp"

#include <QApplication>
#include <QIcon>
#include <QLocale>
#include <QStyleFactory>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "Controller/Assembly.hpp"
#include "Controller/QtScheduler.hpp"
#include "Controller/UserSettings.hpp"
#include "Diagnostics/Diagnostics.hpp"
#include "Diagnostics/PreviewSnapshotter.hpp"
#include "Launch/SingleInstance.hpp"
#include "Launch/Startup.hpp"
#include "AppCatalog/CurlFetcher.hpp"
#include "Files/Resources.hpp"
#include "Localization/Catalog.hpp"
#include "Localization/Text.hpp"
#include "Views/Window/MainWindow.hpp"
#include "Views/Shared/Theme.hpp"
#include "Views/Shared/Typography.hpp"

namespace arranzo {

namespace {

bool hasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Dates, times and counts follow the desktop's locale; when the texts are in another language
// than it (LANGUAGE=de on an English desktop), they follow the texts, so that a window never
// mixes two. A right-to-left language mirrors the window.
void followLanguage(const std::string& language) {
    if (!language.empty()) {
        const QLocale texts(QString::fromStdString(language));
        if (QLocale().language() != texts.language()) QLocale::setDefault(texts);
        QGuiApplication::setLayoutDirection(texts.textDirection());
    }
    gridmoor::useNumbers([](std::int64_t n) { return QLocale().toString(n).toStdString(); });
}

}  // namespace

int runApplication(int argc, char** argv, const std::function<void(MainWindow&)>& shown) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const bool windowless = LaunchMode::value("--snapshot-dir", arguments).has_value() || Diagnostics::isRequested(arguments);
    // Snapshot runs and diagnostic modes draw offscreen by themselves when there is no display.
    if (windowless && !hasDisplay() && !std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName("Arranzo");
    QApplication::setApplicationVersion(ARRANZO_VERSION);
    // The launcher entry and the icon theme know the program by its application id.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.arranzo.Arranzo"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.arranzo.Arranzo"), QIcon(QStringLiteral(":/icons/arranzo.png"))));
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(Theme::palette());
    Typography::ensureLoaded();
    QApplication::setFont(Typography::systemFont(13));

    // Folders named in any shipped language are Arranzo's, also to the diagnostic modes.
    gridmoor::knowLanguagesIn(gridmoor::resourceDirectory() / "locale");
    const Startup startup = startUp(arguments, gridmoor::AppFolders::migrateLegacyData, Diagnostics::runIfRequested);
    if (startup.exitStatus) return *startup.exitStatus;
    // The window speaks the desktop's language where a catalogue ships; the diagnostic modes,
    // run above, keep their own texts.
    followLanguage(gridmoor::useLanguages(gridmoor::desktopLanguages(), gridmoor::resourceDirectory() / "locale"));

    QtScheduler scheduler;
    std::optional<SnapshotHook> hook;
    auto modelRef = std::make_shared<WindowController*>(nullptr);
    if (const auto& directory = LaunchMode::snapshotDirectory()) {
        hook = SnapshotHook{*directory,
                            [modelRef](const std::filesystem::path& to, const LayoutSnapshot& snapshot, gridmoor::DeviceSession& session) {
                                WindowController& model = **modelRef;
                                model.icons()->loadWallpaperSynchronously(model.connection().connectedUdid(),
                                                                          [&session] { return session.wallpaperPNG(); });
                                PreviewSnapshotter::write(snapshot, *(*modelRef)->icons(),
                                                          gridmoor::IconCache::fetchFrom(session), to,
                                                          qApp->devicePixelRatio());  // QT_SCALE_FACTOR=2: HiDPI snapshots
                            },
                            [] { QMetaObject::invokeMethod(qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection); }};
    }
    auto model = makeModel(startup.mode, arguments, scheduler, hook);
    *modelRef = model.get();
    // "--demo": straight onto the demo iPhone (the launcher entry's second action).
    const bool demo = !startup.mode.isFixture() && std::find(arguments.begin(), arguments.end(), "--demo") != arguments.end();

    if (hook) {
        // No one would see a failure: say it and end.
        QObject::connect(model.get(), &WindowController::changed, [&model] {
            if (model->connection().phase().kind != Phase::Case::failed) return;
            std::cerr << "arranzo: " << model->connection().phase().message << '\n';
            QApplication::exit(1);
        });
        demo ? model->demoPhone().tryDemo() : model->connection().start();
        return QApplication::exec();
    }

    // One window: a start while one is open brings that one forward and ends. Not for fixture
    // windows, which tests and developers open beside it.
    std::unique_ptr<SingleInstance> single;
    if (!startup.mode.isFixture()) {
        if (SingleInstance::handOver(demo)) return 0;
    }

    // The update checker reads its feed only when asked, and never in a fixture launch.
    UpdateChecker updates(std::make_shared<gridmoor::CurlFetcher>(), scheduler, ARRANZO_VERSION, !startup.mode.isFixture());
    const bool reduceMotion = LaunchMode::reduceMotion(startup.mode, arguments, false);
    MainWindow window(std::unique_ptr<WindowController>(model.release()), reduceMotion, &updates, openUserSettings());
    if (demo) window.root()->model().demoPhone().tryDemo();
    if (!startup.mode.isFixture()) {
        single = std::make_unique<SingleInstance>([&window](bool openDemo) {
            if (window.isMinimized()) window.showNormal();
            window.raise();
            window.activateWindow();
            DemoController& demoPhone = window.root()->model().demoPhone();
            if (openDemo && demoPhone.demo() == WindowController::Demo::off && demoPhone.canTryDemo()) demoPhone.tryDemo();
        });
    }
    window.show();  // showing the screen starts the search, unless the demo is starting
    if (shown) shown(window);
    return QApplication::exec();
}

}  // namespace arranzo
