/*
 * Creates the windows into shared globals and tears them down in reverse, so a creation that fails
 * midway and a normal shutdown take the same path.
 */
#include "DeskWindows.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"
#include "window/MainWindow.h"

namespace desk {

namespace {

template <typename Form> void DeleteForm(Form*& form)
{
    delete form;
    form = nullptr;
}

} // namespace

void CreateForms()
{
    try {
        Form1 = new TForm1;
        Form2 = new TForm2;
        Form3 = new TForm3;
        Form4 = new TForm4;
        Form5 = new TForm5;
        // Connected before FormCreate runs, so whatever Form5 emits there already reaches Form1.
        QObject::connect(Form5, &TForm5::groupBoxCaptionChanged, Form1, &TForm1::SetGroupBoxCaption);
        QObject::connect(Form5, &TForm5::groupBoxVisibleChanged, Form1, &TForm1::SetGroupBoxVisible);
        QObject::connect(Form5, &TForm5::workAreaColorChanged, Form1, &TForm1::SetWorkAreaColor);
        Form5->FormCreate();
        MsgBxDlg1 = new MessageBox(Form1);
    } catch (...) {
        // Handles a partly built set: deleting a null pointer does nothing, so windows not yet
        // created are skipped.
        DestroyForms();
        throw;
    }
}

void DestroyForms()
{
    DeleteForm(MsgBxDlg1);
    DeleteForm(Form5);
    DeleteForm(Form4);
    DeleteForm(Form3);
    DeleteForm(Form2);
    DeleteForm(Form1);
}

} // namespace desk
