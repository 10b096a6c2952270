// The assembled program directory: every shipped file in place, the tool
// reachable under the command lines' name, the sight pointer readable as a
// cursor image, and Message.txt private to its owner.
#include <QFileInfo>
#include <QImageReader>
#include <QTest>

class ProgramDirTest : public QObject {
    Q_OBJECT
private slots:
    void shippedFilesArePresent()
    {
        const QString dir = QStringLiteral(PROGRAM_DIR) + "/";
        for (const char* name : {"sealdesk", "sealtool", "sealtool.exe", "Quiet.exe", "Message.txt",
                                 "System/xlist.bat", "System/Sight.cur", "Help/Help.html", "sealdesk.png"}) {
            QVERIFY2(QFileInfo::exists(dir + name), name);
        }
        const QFileInfo link(dir + "sealtool.exe");
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QFileInfo(dir + "sealtool").absoluteFilePath());
        QVERIFY(QFileInfo(dir + "Quiet.exe").isExecutable());
        QCOMPARE(QFileInfo(dir + "Message.txt").permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
    }

    void sightPointerIsACursorImage()
    {
        QImageReader reader(QStringLiteral(PROGRAM_DIR) + "/System/Sight.cur");
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(32, 32));
        QVERIFY(image.hasAlphaChannel());
        // Transparent corner, opaque centre (the hotspot at 15,15).
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(15, 15)), 255);
    }
};

QTEST_MAIN(ProgramDirTest)
#include "ProgramDirTest.moc"
