// Writes seed archives for fuzz_restore_zip into a directory: key
// directories of a few shapes zipped by the product's writer.
#include "archive/KeyZip.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

// Fills one key directory file by file and zips it after each addition, so the seeds differ in how
// many entries they hold. Ends with 2 on wrong usage and with 1 when a file cannot be opened.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    QTemporaryDir tmp;
    const QString keyDir = tmp.path() + QStringLiteral("/.UserKeys/");
    QDir().mkpath(keyDir);
    const QByteArray contents[] = {QByteArray(), "ann/bob\r\n", QByteArray(3000, 'k'),
                                   QByteArray(700, '\x9c')};
    QStringList files;
    // The list is not cleared between rounds: seed-0 holds just the empty key0, seed-3 holds key0
    // to key3.
    for (int shape = 0; shape < 4; ++shape) {
        const QString name = keyDir + QStringLiteral("key%1").arg(shape);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly)) return 1;
        file.write(contents[shape]);
        // Closing flushes the bytes to disk before BuildKeyZip, which is handed only the names.
        file.close();
        files << name;
        const desk::SecretBytes zip = desk::BuildKeyZip(files, QStringLiteral("seed"));
        QFile seed(QStringLiteral("%1/seed-%2").arg(QString::fromLocal8Bit(argv[1])).arg(shape));
        if (!seed.open(QIODevice::WriteOnly)) return 1;
        seed.write(reinterpret_cast<const char*>(zip.data()), static_cast<qint64>(zip.size()));
    }
    return 0;
}
