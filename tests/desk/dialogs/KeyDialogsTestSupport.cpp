/*
 * Starts the tool as a separate process inside the fixture's directory, so tests can make keys and
 * read the listing without going through a dialog. InstallTool has to run before the helpers that
 * start the tool. Listing hands its lines to RowOf, whose result is the line number ClickLine
 * takes.
 */
#include "KeyDialogsTestSupport.h"

#include "base/ProgramFiles.h"
#include "keys/KeyListing.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTextBlock>

namespace desktest {

void InstallTool(const ProgramDirFixture& fixture)
{
    fixture.Sandbox().InstallTool();
}

void RunTool(const ProgramDirFixture& fixture, const QStringList& arguments)
{
    QProcess tool;
    tool.setWorkingDirectory(fixture.Path(QString()));
    tool.start(fixture.Path(desk::programfile::kTool), arguments);
    // A wait of -1 has no time limit. A failed check here leaves this helper alone, and the
    // calling test runs on, already marked as failed.
    QVERIFY(tool.waitForFinished(-1));
    QCOMPARE(tool.exitCode(), 0);
}

void CreateIdentity(const ProgramDirFixture& fixture, const QString& name)
{
    RunTool(fixture, {QStringLiteral("new-identity"), QStringLiteral("-name"), name});
}

void AddPeer(const ProgramDirFixture& fixture, const QString& name, const QString& key)
{
    RunTool(fixture,
            {QStringLiteral("add-peer"), QStringLiteral("-name"), name, QStringLiteral("-key"), key});
}

QStringList Listing(const ProgramDirFixture& fixture)
{
    QProcess tool;
    tool.setWorkingDirectory(fixture.Path(QString()));
    tool.start(fixture.Path(desk::programfile::kTool), {QStringLiteral("list")});
    if (!tool.waitForFinished(-1)) return {};
    QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    // Text ending in a newline splits into one empty string too many: "a\nb\n" gives "a", "b" and
    // "".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

int RowOf(const QStringList& lines, const QString& name)
{
    const desk::KeyListing listing(lines);
    for (int i = 1; i < listing.Size(); ++i)
        if (listing.At(i).name == name) return i;
    return -1;
}

void ClickLine(QPlainTextEdit* list, int line, Qt::MouseButton button)
{
    const QTextBlock block = list->document()->findBlockByNumber(line);
    QVERIFY2(block.isValid(), "no such line");
    // Just right of the line's start.
    const QPoint at = list->cursorRect(QTextCursor(block)).center() + QPoint(1, 0);
    QTest::mouseClick(list->viewport(), button, Qt::NoModifier, at);
}

QStringList ListLines(const QPlainTextEdit* list)
{
    return list->toPlainText().split(u'\n');
}

} // namespace desktest
