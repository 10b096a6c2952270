/*
 * Reads and changes files, permissions and the umask directly, so that tests can check results
 * independently of the file layer, and injects failures into that layer through its fault hook.
 * The scoped objects alter process-wide state and undo it in their destructors.
 */
#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace flowstest {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed assertion leaves only this function; the calling test carries on unless it checks
    // for failure itself.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        ADD_FAILURE() << "cannot stat " << path.toStdString();
        return 0;
    }
    return st.st_mode & 07777;
}

ScopedFault::ScopedFault(desk::durable::Step step, const QString& part, int error, int times)
{
    desk::durable::detail::SetFaultHook([=, this](desk::durable::Step at, const QString& path) {
        // With times at -1 the count never matches, so every matching step fails; with 2, the
        // third one goes through.
        if (at != step || !path.contains(part) || hits_ == times) return 0;
        ++hits_;
        return error;
    });
}

ScopedFault::~ScopedFault()
{
    // The hook captures this object, so it must not outlive it.
    desk::durable::detail::SetFaultHook({});
}

QStringList EntriesOf(const QString& dir)
{
    QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    entries.sort();
    return entries;
}

ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask()
{
    ::umask(old_);
}

} // namespace flowstest
