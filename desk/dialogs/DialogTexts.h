// The dialogs' texts: titles, labels, button captions and menu items;
// each stated once (Close is base/CaptionTexts.h).
#pragma once

#include <QString>

namespace desk {

// ---- key list
inline const QString kKeyListTitle = QStringLiteral("Vexa Box Key List");
inline const QString kKeyringListLabel = QStringLiteral("Keyring list:");
inline const QString kCopyNameItem = QStringLiteral("Copy Name");
inline const QString kCopyPublicKeyItem = QStringLiteral("Copy Public Key");
inline const QString kDeleteKeyItem = QStringLiteral("Delete Key");

// ---- new identity
inline const QString kGenerateUserKeyLabel = QStringLiteral("Generate User Key");
inline const QString kAssignedKeyNameLabel = QStringLiteral("Assigned Key Name:");
inline const QString kCopyLabel = QStringLiteral("Copy");
inline const QString kGeneratedPublicKeyLabel = QStringLiteral("Generated User Public Key:");
inline const QString kGenerateCaption = QStringLiteral("Generate");

// ---- add peer
inline const QString kAddPeerKeyLabel = QStringLiteral("Add Peer Key");
inline const QString kAssignPeerKeyNameLabel = QStringLiteral("Assign a Peer Key Name:");
inline const QString kEnterPeerKeyLabel = QStringLiteral("Enter Peer Key:");
inline const QString kImportCaption = QStringLiteral("Import");

// ---- parameters
inline const QString kParametersLabel = QStringLiteral("Parameters");
// %1 the key box's number.
inline const QString kBoxTitleLabel = QStringLiteral("User/Peer Box %1:  Title:");
inline const QString kVisibleLabel = QStringLiteral("Visible");
inline const QString kEncaseResultLabel = QStringLiteral("Encase result");
inline const QString kColorLabel = QStringLiteral("Color");

// ---- accessible names of the controls that no caption or label names
// (fields named by their label take its text without the colon); %1 the
// key box's number.
inline const QString kCopiedFieldName = QStringLiteral("Copied name or key");
inline const QString kCopyKeyNameName = QStringLiteral("Copy key name");
inline const QString kBoxTitleName = QStringLiteral("User/Peer Box %1 title");
inline const QString kBoxVisibleName = QStringLiteral("User/Peer Box %1 visible");
inline const QString kWorkAreaColorName = QStringLiteral("Choose work area color");
inline const QString kDefaultColorName = QStringLiteral("Default work area color");

} // namespace desk
