// The message box's look, pixel for pixel: each kind of showing and each
// state of its buttons grabbed offscreen and compared with a reference
// image in data/. A mismatch leaves the grab beside the test binary
// (<name>.actual.png) to look at, or to take as the new reference when a
// change of look is meant.
#include "MessageBoxFixture.h"
#include "widgets/Looks.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Empty when image is the reference named name, else what differs.
QString DiffersFromReference(const QImage& image, const QString& name)
{
    const QImage actual = image.convertToFormat(QImage::Format_ARGB32);
    const QImage reference =
        QImage(QStringLiteral(MSGBOX_TEST_DATA "/%1.png").arg(name)).convertToFormat(QImage::Format_ARGB32);
    QString why;
    if (reference.isNull()) {
        why = QStringLiteral("no reference image");
    } else if (reference.size() != actual.size()) {
        why = QStringLiteral("size %1x%2, reference %3x%4")
                  .arg(actual.width())
                  .arg(actual.height())
                  .arg(reference.width())
                  .arg(reference.height());
    } else {
        int count = 0;
        QPoint first;
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x)
                if (actual.pixel(x, y) != reference.pixel(x, y) && count++ == 0) first = QPoint(x, y);
        if (count > 0)
            why = QStringLiteral("%1 pixels differ, the first at %2,%3")
                      .arg(count)
                      .arg(first.x())
                      .arg(first.y());
    }
    if (!why.isEmpty()) actual.save(name + QStringLiteral(".actual.png"));
    return why;
}

} // namespace

class MessageBoxPixelTest : public MessageBoxFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The references are drawn in the product's face; elsewhere the
        // fallback face draws other pixels.
        if (QFontInfo(desk::SansFont(11)).family() != QStringLiteral("DejaVu Sans")) {
            // Other faces draw other pixels; CI installs this one, so there
            // a missing face is a failure, not a skip.
            if (!qEnvironmentVariableIsEmpty("CI"))
                QFAIL("the product's face (DejaVu Sans) is not installed");
            QSKIP("the product's face is not installed");
        }
        // A steady caret in the focused field, not a blinking one.
        QApplication::setCursorFlashTime(0);
    }

    void init() { MakeBox(); }
    void cleanup() { DropBox(); }

    void showings_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("revealed");
        QTest::addColumn<bool>("ownColours");

        const QString words = QStringLiteral("The key list could not be read. ").repeated(4);
        QTest::newRow("notice") << 1 << "C*Key added!" << QString() << false << false;
        QTest::newRow("notice-lines")
            << 1 << "First line\rSecond line\r\nThird" << QString() << false << false;
        QTest::newRow("question") << 2 << words << QString() << false << false;
        QTest::newRow("question-wide")
            << 2 << "C*Overwrite the identity file of alice with the one you chose?" << QString() << false
            << false;
        QTest::newRow("question-left") << 2 << "C>Delete alice?" << QString() << false << false;
        QTest::newRow("password-masked") << 21 << "C*Enter password or Cancel."
                                         << "s3cr et!" << false << false;
        QTest::newRow("password-revealed") << 21 << "C*Enter password or Cancel."
                                           << "s3cr et!" << true << false;
        QTest::newRow("password-colours") << 21 << words << "secret" << false << true;
    }

    void showings()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QFETCH(bool, revealed);
        QFETCH(bool, ownColours);

        if (ownColours) box_->MsgBoxParams(QColor(Qt::black), QColor(Qt::yellow));
        QImage image;
        ShowModal(kind, text, [&] {
            if (!typed.isEmpty()) QTest::keyClicks(Field(), typed);
            if (revealed) Show1()->setChecked(true);
            image = box_->grab().toImage();
        });
        const QString why = DiffersFromReference(image, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void buttonStates_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("state");
        for (const char* button : {"CentralMsgBxButtonOK", "CentralMsgBxButtonCancel"})
            for (const char* state : {"up", "hover", "down"})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(button, state))) << button << state;
    }

    void buttonStates()
    {
        QFETCH(QString, button);
        QFETCH(QString, state);

        QVERIFY(box_->ButtonParams(QStringLiteral("Yes"), QStringLiteral("No")));
        QImage image;
        ShowModal(2, QStringLiteral("Go on?"), [&] {
            auto* b = desktest::Child<QPushButton>(*box_, button);
            if (state == QStringLiteral("hover")) QTest::mouseMove(b); // the pointer over it
            b->setDown(state == QStringLiteral("down"));
            image = b->grab().toImage();
            b->setDown(false);
        });
        const QString why = DiffersFromReference(image, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }
};

QTEST_MAIN(MessageBoxPixelTest)
#include "MessageBoxPixelTest.moc"
