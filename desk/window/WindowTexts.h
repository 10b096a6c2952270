// The main window's texts: its title, the captions, tooltips and menu
// items of its controls, and its status panels' captions; each stated once.
#pragma once

#include <QString>

namespace desk {

inline const QString kMainWindowTitle = QStringLiteral("Vexa Box Encryption  v2.0 ");

// ---- toolbar
inline const QString kClearCaption = QStringLiteral("Clear");
inline const QString kCopyCaption = QStringLiteral("Copy");
inline const QString kUndoCaption = QStringLiteral("\u21B6");
inline const QString kUndoTip = QStringLiteral("Undo last encryption");
inline const QString kQuotePrefixCaption = QStringLiteral("\u275D");
inline const QString kGenCaption = QStringLiteral("GEN");
inline const QString kAddCaption = QStringLiteral("Add");
inline const QString kKeysCaption = QStringLiteral("Keys");
inline const QString kEncryptKeysItem = QStringLiteral("Encrypt Keys");
inline const QString kRetrieveCaption = QStringLiteral("     Retrieve");
inline const QString kSendCaption = QStringLiteral("     Send");
inline const QString kLockTip = QStringLiteral("Lock Key Memos");
inline const QString kLockCaption = QStringLiteral("Lock");
inline const QString kWordWrapCaption = QStringLiteral("\u21A9");

// ---- work area and bottom row
inline const QString kWindowToFileItem = QStringLiteral("Write window to file.");
inline const QString kDecryptCaption = QStringLiteral("Decrypt");
inline const QString kParamsCaption = QStringLiteral("Params");
inline const QString kHelpCaption = QStringLiteral("?");

// ---- accessible names of the controls without a caption in words (the
// undo button is named by kUndoTip, the lock box by kLockTip); %1 of
// kKeyBoxName is the box's number, for a box whose group has no caption.
inline const QString kQuotePrefixName = QStringLiteral("Add quote prefix");
inline const QString kWordWrapName = QStringLiteral("Word wrap");
inline const QString kHelpName = QStringLiteral("Help");
inline const QString kWorkAreaName = QStringLiteral("Work area");
inline const QString kKeyBoxName = QStringLiteral("Key box %1");

// ---- status panels
inline const QString kDecryptingPanel = QStringLiteral("Decrypting...");
inline const QString kScrubbingPanel = QStringLiteral("Scrubbing work files!");

// ---- key strip: the tooltip of a box held read-only, %1 why.
inline const QString kNotLoadedTip = QStringLiteral(
    "%1\nThis key box is read-only: its file was not loaded, so nothing typed here could be stored.");
// %1 the key box's file.
inline const QString kStartUpStepsFailedReason =
    QStringLiteral("\"%1\" was not loaded: the key directory steps at start-up failed.");

} // namespace desk
