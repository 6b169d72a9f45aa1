/*
 * Opens a temporary file, lets the caller's prepare step work on its handle, writes the bytes and
 * commits; a failure before the commit leaves the old file untouched.
 */
#include "platform/qt_save_file.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <system_error>

namespace orvanta {

namespace {

// What QSaveFile says of a failed step, with the system's error number behind it.
FileReplacement Failure(const QSaveFile& file, int errorNumber) {
    // Qt can fail without setting errno; EIO then keeps the number non-zero.
    const int number = errorNumber != 0 ? errorNumber : EIO;
    const std::string reason = file.errorString().toStdString();
    return {number, reason.empty() ? std::system_category().message(number) : reason};
}

}  // namespace

FileReplacement QtSaveFileCalls::writeWhole(const std::string& path, std::string_view bytes,
                                            const Prepare& prepare) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    // Cleared before each step, so that a stale errno from earlier calls isn't reported as this
    // step's.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        return Failure(file, errno);
    }
    if (FileReplacement prepared = prepare(file.handle()); !prepared.replaced()) {
        file.cancelWriting();
        return prepared;
    }
    errno = 0;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        // Taken before cancelWriting, which may change errno.
        const int writeError = errno;
        file.cancelWriting();
        return Failure(file, writeError);
    }
    errno = 0;
    if (!file.commit()) {
        return Failure(file, errno);
    }
    return {};
}

}  // namespace orvanta
