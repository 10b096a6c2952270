// Shared pieces of the key dialogs' tests: the real sealtool and its
// listing command in the fixture's program directory, keys made with the
// tool directly, an answerer for the product's message box that notes what
// each showing said, and clicks on a list line.
#pragma once

#include "DeskTestSupport.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QDialog;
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

// Answers every modal showing while it lives. The product's message box is
// noted (its text as shown, and its buttons' captions: "OK" for the lone
// button, "OK|Cancel" for the pair) and answered with the next scripted
// answer (1 first button, 2 right button; 1 when none is left). The error
// report is noted and confirmed. Other dialogs go to onDialog.
class BoxAnswerer {
public:
    BoxAnswerer();

    std::deque<int> answers;
    QStringList shown;
    QStringList captions;
    std::function<void(QDialog*)> onDialog;

    // Texts of the error reports, in order.
    const QStringList& Errors() const { return modal_.messages; }

private:
    void Answer(QDialog* box);
    ModalAnswerer modal_;
};

// A click with the given button on a line of the list.
void ClickLine(QPlainTextEdit* list, int line, Qt::MouseButton button = Qt::LeftButton);
// The lines the list shows.
QStringList ListLines(const QPlainTextEdit* list);

} // namespace desktest
