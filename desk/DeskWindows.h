// The windows of one run, created in their fixed order: the main window,
// the key list, new identity, add peer and parameters dialogs, and the
// message box. Each window's creation step runs as it is created.
#pragma once

namespace desk {

// Creates Form1, Form2, Form3, Form4, Form5 and MsgBxDlg1 and sets those
// globals. Throws DeskError when the main window cannot be created (then no
// window is left).
void CreateForms();

// Deletes the windows in reverse order and clears the globals.
void DestroyForms();

} // namespace desk
