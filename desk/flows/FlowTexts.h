// The texts the flows show: message box texts (a leading "C*" centres
// them) and status panel captions, each stated once; the button captions
// are base/CaptionTexts.h.
// Texts with %1, %2, %3 are filled in with QString::arg.
#pragma once

#include "base/CaptionTexts.h"

#include <QString>

namespace desk {

// ---- shared by the encrypt and decrypt flows and the work-area tools
inline const QString kOpenCanceledNotice = QStringLiteral("C*Open canceled!");
inline const QString kSaveCanceledNotice = QStringLiteral("C*Save canceled!");
inline const QString kReadingFileStatus = QStringLiteral("Reading file...");
inline const QString kOutputToFileStatus = QStringLiteral("Output to file...");
inline const QString kWritingFileStatus = QStringLiteral("Writing file...");
// A file chosen to save to is one of the program's own.
inline const QString kOwnWorkFileNotice = QStringLiteral(
    "C*This file is one of the program's own work files and would be overwritten. Choose another file.");

// ---- encrypt
inline const QString kEncryptFileQuestion = QStringLiteral("C*Encrypt a file?");
inline const QString kNoMessageToEncryptNotice = QStringLiteral("C*No message in window to encrypt!");
inline const QString kNoKeyFoundNotice = QStringLiteral("C*No key found for one or both selected key names!");
inline const QString kNameMissingNotice = QStringLiteral("C*UserName or PeerName missing!");
// %1 kTheMessage or kTheSelectedFile, %2 the identity, %3 the peer.
inline const QString kEncryptQuestion = QStringLiteral("C*Do you want to encrypt %1 from '%2' to '%3'?");
inline const QString kTheMessage = QStringLiteral("the message");
inline const QString kTheSelectedFile = QStringLiteral("the selected file");
inline const QString kMessageCanceledNotice = QStringLiteral("C*Message canceled");
inline const QString kSealFailedNotice =
    QStringLiteral("C*Unable to encrypt!  The selected keys could not seal the message.");
inline const QString kEncryptedOutputQuestion =
    QStringLiteral("C*A file was encrypted. Do you want to output to a file or to the main window?");
inline const QString kEncryptingStatus = QStringLiteral("Encrypting...");
inline const QString kEncodingStatus = QStringLiteral("Encoding...");
inline const QString kLoadingWindowStatus = QStringLiteral("Loading main window...");

// ---- decrypt
inline const QString kDecryptFileQuestion = QStringLiteral("C*Decrypt a file?");
inline const QString kNoMessageToDecryptNotice = QStringLiteral("C*No message in window to decrypt!");
inline const QString kNoDecryptKeyNotice =
    QStringLiteral("C*Unable to decrypt message!  A valid decrypt key was not found.");
inline const QString kDecryptedOutputQuestion =
    QStringLiteral("C*A file was decrypted. Do you want to output to a file or to the main window?");
inline const QString kPartlyOpenedNotice =
    QStringLiteral("C*The message is incomplete or damaged!  Only its first part could be decrypted.");
inline const QString kDecryptingStatus = QStringLiteral("Decrypting...");
inline const QString kDecodingStatus = QStringLiteral("Decoding...");

// ---- key list
inline const QString kClickLineFirstNotice = QStringLiteral("C*Click on a line first!");
// %1 the key's name.
inline const QString kDeleteKeyQuestion = QStringLiteral("C*Delete this key: %1");

// ---- new identity: the name the dialog offers; %1 the name.
inline const QString kDefaultIdentityName = QStringLiteral("self");
inline const QString kIdentityExistsNotice =
    QStringLiteral("C*User Identity Key '%1' already exist!  Creation canceled.");
// The tool ran but the listing shows no identity of the name.
inline const QString kIdentityNotCreatedNotice = QStringLiteral("C*User Identity Key '%1' was not created!");

// ---- add peer
inline const QString kInputMissingNotice = QStringLiteral("C*Required input missing!  Import canceled.");
inline const QString kKeyLengthNotice =
    QStringLiteral("C*Invalid key - length not equal 64!  Import canceled.");
// A name or a key of characters the tool does not take.
inline const QString kPeerNameInvalidNotice =
    QStringLiteral("C*Invalid name - only letters, digits, '-' and '_' allowed!  Import canceled.");
inline const QString kKeyNotHexNotice =
    QStringLiteral("C*Invalid key - only hexadecimal digits (0-9, a-f) allowed!  Import canceled.");
// %1 the name or the key as typed.
inline const QString kPeerNameExistsNotice =
    QStringLiteral("C*Peer Identity Key Name '%1' already exist!  Import canceled.");
inline const QString kPeerKeyExistsNotice =
    QStringLiteral("C*Peer Key '%1' already exist!  Import canceled.");
inline const QString kKeyNotAddedNotice = QStringLiteral("C*Key not added!");
inline const QString kKeyAddedNotice = QStringLiteral("C*Key added!");

// ---- help page; %1 the page's path.
inline const QString kHelpNotOpenedNotice =
    QStringLiteral("C*No viewer could open the help page. It is here:\r%1");

// ---- close: asked after the key boxes could not be stored (buttons
// kCloseCaption and kCancelCaption).
inline const QString kCloseWithoutKeyBoxesQuestion =
    QStringLiteral("C*The key boxes could not be stored. Close without storing them?");

// ---- the key directory at start-up and close ("\r" breaks a line)
inline const QString kUncleanEndNotice = QStringLiteral("There is an indication that the program did not\r"
                                                        "terminate correctly from the previous session.\r"
                                                        "'Encrypt Keys' will be unchecked and must be\r"
                                                        "re-checked again upon restart.");
inline const QString kStartPasswordPrompt = QStringLiteral("C*Enter password or Cancel.");
inline const QString kInvalidPasswordQuestion = QStringLiteral("C*Invalid password!");
inline const QString kClosePasswordPrompt = QStringLiteral("C*Enter password in box or Cancel.");
// The close's password asked a second time, and the two not alike.
inline const QString kConfirmPasswordPrompt =
    QStringLiteral("C*Enter the password again to confirm it or Cancel.");
inline const QString kPasswordsDifferNotice =
    QStringLiteral("C*The passwords are not the same!  Enter the password again.");
// %1 the entries' names, one a line.
inline const QString kSkippedEntriesNotice =
    QStringLiteral("The keys are restored. These entries of the key archive\r"
                   "are no key files and were not restored:\r%1");
inline const QString kNotEncryptedNotice =
    QStringLiteral("C*Keys not encrypted! 'Encrypt Keys' has been unchecked!");

} // namespace desk
