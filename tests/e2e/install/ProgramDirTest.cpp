// The assembled program directory: every shipped file in place, the tool
// reachable under the command lines' name, the sight pointer readable as a
// cursor image, Message.txt private to its owner, and the help page true
// about who opens a sealed message.
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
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

    // The help page never claims that only the peer opens a sealed
    // message: the sender shares the box's key and opens it too.
    void helpPageSaysWhoOpensASealedMessage()
    {
        QFile page(QStringLiteral(PROGRAM_DIR) + "/Help/Help.html");
        QVERIFY(page.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(page.readAll());
        text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
        const QRegularExpression onlyThePeer(QStringLiteral("\\bonly\\s+(by\\s+)?(that|the)\\s+peer\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        QVERIFY2(!onlyThePeer.match(text).hasMatch(), qPrintable(onlyThePeer.match(text).captured()));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("by\\s+that\\s+peer\\s+and\\s+by\\s+you"))));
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
