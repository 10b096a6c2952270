// Names of the work files and command files of the encrypt and decrypt
// flows, relative to the program directory. Each pair that a command line
// and the front end spell differently is one file under the command line's
// spelling.
#pragma once

#include <QString>

namespace desk::workfile {

inline const QString kMessageOut = QStringLiteral("MessageOut.txt");
inline const QString kSealOut = QStringLiteral("sealout.txt");
inline const QString kEncodeOut0 = QStringLiteral("EncodeMessageOut0.txt");
inline const QString kEncodeOut64 = QStringLiteral("EncodeMessageOut64.txt");
inline const QString kMessageIn = QStringLiteral("MessageIn.txt");
inline const QString kSealIn = QStringLiteral("SealIn.txt");
inline const QString kMessage = QStringLiteral("Message.txt");
inline const QString kSealCommand = QStringLiteral("System/xseal.bat");
inline const QString kReceiveCommand = QStringLiteral("System/xreceive.bat");

} // namespace desk::workfile
