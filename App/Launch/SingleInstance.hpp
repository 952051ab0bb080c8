#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace arranzo {

/// One Arranzo window per user: the first start listens on a local socket in the runtime folder;
/// a later start asks that window to come forward (and to open the demo iPhone, with --demo)
/// and ends.
class SingleInstance : public QObject {
public:
    /// The socket: "window" in the folder of the phones' write locks (the runtime folder).
    static QString socketPath();
    /// Asks a running window to come forward; true when one took the request, and this start
    /// should end.
    static bool handOver(bool demo);

    /// Listens for later starts, calling `raise(demo)` for each. A socket left by a window that
    /// ended without closing it is taken over.
    explicit SingleInstance(std::function<void(bool demo)> raise, QObject* parent = nullptr);
    bool listening() const { return server_.isListening(); }

private:
    std::function<void(bool demo)> raise_;
    QLocalServer server_;
};

}  // namespace arranzo
