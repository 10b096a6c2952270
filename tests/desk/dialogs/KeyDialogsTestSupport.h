// Shared pieces of the key dialogs' tests: the real sealtool and its
// listing command in the fixture's program directory, keys made with the
// tool directly, and clicks on a list line.
#pragma once

#include "DeskTestSupport.h"

#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace desktest {

// sealtool, sealtool.exe and System/xlist.bat in the program directory.
void InstallTool(const ProgramDirFixture& fixture);
// Runs the tool in the program directory; the test fails when it fails.
void RunTool(const ProgramDirFixture& fixture, const QStringList& arguments);
void CreateIdentity(const ProgramDirFixture& fixture, const QString& name);
void AddPeer(const ProgramDirFixture& fixture, const QString& name, const QString& key);
// The listing as the tool writes it now.
QStringList Listing(const ProgramDirFixture& fixture);
// Line number of the listing row of that name, -1 when not listed.
int RowOf(const QStringList& lines, const QString& name);

// A click with the given button on a line of the list.
void ClickLine(QPlainTextEdit* list, int line, Qt::MouseButton button = Qt::LeftButton);
// The lines the list shows.
QStringList ListLines(const QPlainTextEdit* list);

} // namespace desktest
