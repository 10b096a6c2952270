// Names of the work files and command files in the program directory,
// relative to it, and the files the close scrubs. Each pair that a command
// line and the front end spell differently is one file under the command
// line's spelling.
#pragma once

#include "base/ProgramFiles.h"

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
// The key boxes' files, box n in UserPeer<n+1>.txt.
inline const QStringList kKeyBoxFiles = {
    kKeyDirectory + QStringLiteral("UserPeer1.txt"), kKeyDirectory + QStringLiteral("UserPeer2.txt"),
    kKeyDirectory + QStringLiteral("UserPeer3.txt"), kKeyDirectory + QStringLiteral("UserPeer4.txt"),
    kKeyDirectory + QStringLiteral("UserPeer5.txt"),
};
// The settings.
inline const QString kSettingsFile = QStringLiteral("sealdesk.ini");

// Work and command files that may hold message text, sealed bytes or key
// names; each is overwritten and left empty when the window closes, in this
// order. The opened message (Message.txt) is scrubbed by the decrypt flow
// as soon as it is out, and here too, for a run that ended before it could
// (a crash while it was open); the shipped xlist.bat holds nothing of the
// user's.
inline const QStringList kScrubbedAtClose = {
    kEncodeOut0, kEncodeOut64,    kListKeys,      kMessageIn,      kMessageOut,  kSealIn,
    kSealOut,    kAddPeerCommand, kCreateCommand, kReceiveCommand, kSealCommand, kMessage,
};

// The program's own files, which a file the user saves to must never be:
// each is overwritten by a flow, scrubbed at the close or rewritten there,
// or is one of the programs.
inline const QStringList kOwnFiles =
    kScrubbedAtClose + QStringList{kListCommand, kSettingsFile} + kKeyBoxFiles + programfile::kPrograms;

} // namespace desk::workfile
