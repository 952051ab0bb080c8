// The Trash, through Qt: the freedesktop Trash on Linux, the Trash on macOS. Built as a module
// of its own and loaded on first use (see FileBackupStore::trash), so that only a program that
// moves something to the Trash loads Qt for it.

#include <QFile>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char* copied(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

/// Moves `source` to the Trash. Returns 1 and where it landed in `*landed`, or 0 and the
/// reason in `*error`; either text is malloc'd, for the caller to free.
extern "C" __attribute__((visibility("default"))) int arranzo_move_to_trash(const char* source, char** landed, char** error) {
    QFile file(QString::fromStdString(source));
    if (!file.moveToTrash()) {
        *error = copied(file.errorString().toStdString());
        return 0;
    }
    *landed = copied(file.fileName().toStdString());
    return 1;
}
