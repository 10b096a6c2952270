// Names of the work files and command files in the program directory,
// relative to it, and the files the close scrubs. Each pair that a command
// line and the front end spell differently is one file under the command
// line's spelling.
#pragma once

#include <QString>
#include <QStringList>

namespace desk::workfile {

// Encrypt: the message, the sealed bytes, the armour as one line and as
// lines of 64 characters.
inline const QString kMessageOut = QStringLiteral("MessageOut.txt");
inline const QString kSealOut = QStringLiteral("sealout.txt");
inline const QString kEncodeOut0 = QStringLiteral("EncodeMessageOut0.txt");
inline const QString kEncodeOut64 = QStringLiteral("EncodeMessageOut64.txt");
// Decrypt: the armour, the sealed bytes, the opened message.
inline const QString kMessageIn = QStringLiteral("MessageIn.txt");
inline const QString kSealIn = QStringLiteral("SealIn.txt");
inline const QString kMessage = QStringLiteral("Message.txt");
// The key listing.
inline const QString kListKeys = QStringLiteral("ListKeys.txt");

// Command files. xlist.bat is shipped; the others are written before each
// run.
inline const QString kListCommand = QStringLiteral("System/xlist.bat");
inline const QString kSealCommand = QStringLiteral("System/xseal.bat");
inline const QString kReceiveCommand = QStringLiteral("System/xreceive.bat");
inline const QString kCreateCommand = QStringLiteral("System/xcreate.bat");
inline const QString kAddPeerCommand = QStringLiteral("System/xaddpeer.bat");

// The key directory, where sealtool keeps the keys and the window its key
// boxes' files.
inline const QString kKeyDirectory = QStringLiteral(".UserKeys/");

// Work and command files that may hold message text, sealed bytes or key
// names; each is overwritten and left empty when the window closes, in this
// order. The opened message (Message.txt) is scrubbed by the decrypt flow
// as soon as it is out; the shipped xlist.bat holds nothing of the user's.
inline const QStringList kScrubbedAtClose = {
    kEncodeOut0, kEncodeOut64,    kListKeys,      kMessageIn,      kMessageOut,  kSealIn,
    kSealOut,    kAddPeerCommand, kCreateCommand, kReceiveCommand, kSealCommand,
};

} // namespace desk::workfile
