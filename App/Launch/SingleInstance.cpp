#include "Launch/SingleInstance.hpp"

#include <QDir>
#include <QLocalSocket>

#include "Safety/DeviceWriteLock.hpp"

namespace arranzo {

namespace {

constexpr int answerMilliseconds = 2000;

}  // namespace

QString SingleInstance::socketPath() {
    return QString::fromStdString((gridmoor::DeviceWriteLock::directory() / "window").string());
}

bool SingleInstance::handOver(bool demo) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(500)) return false;
    socket.write(demo ? "raise --demo\n" : "raise\n");
    if (!socket.waitForBytesWritten(answerMilliseconds)) return false;
    // The answer says the window took it: one that hangs leaves this start to open its own.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerMilliseconds)) return false;
    }
    return socket.readLine().trimmed() == "ok";
}

SingleInstance::SingleInstance(std::function<void(bool demo)> raise, QObject* parent) : QObject(parent), raise_(std::move(raise)) {
    QDir().mkpath(QFileInfo(socketPath()).absolutePath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);  // only this user's starts
    if (!server_.listen(socketPath())) {
        // Nobody answered on it (handOver failed first): a socket left by a window that ended.
        QLocalServer::removeServer(socketPath());
        server_.listen(socketPath());
    }
    QObject::connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (!socket->canReadLine()) return;
                const QByteArray request = socket->readLine().trimmed();
                if (request != "raise" && request != "raise --demo") return socket->disconnectFromServer();
                socket->write("ok\n");
                socket->flush();
                raise_(request == "raise --demo");
            });
        }
    });
}

}  // namespace arranzo
