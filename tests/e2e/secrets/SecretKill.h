// What the kill harness for secrets and its driver agree on: the
// operations, the secrets they handle, and where the user's own files and
// the chosen output are, beside the program directory.
#pragma once

#include <QString>
#include <QStringList>

namespace secretkill {

// The operations that write a secret or a plain message, as the driver
// names them.
inline const QStringList kOperations = {
    QStringLiteral("KeyCreation"),         QStringLiteral("SealKeyDirectory"),
    QStringLiteral("UnsealKeyDirectory"),  QStringLiteral("EncryptText"),
    QStringLiteral("EncryptFileToFile"),   QStringLiteral("EncryptFileToWindow"),
    QStringLiteral("DecryptText"),         QStringLiteral("DecryptFileToFile"),
    QStringLiteral("DecryptFileToWindow"), QStringLiteral("WindowToFile"),
};

// The archive password typed at the prompts.
inline const QString kPassword = QStringLiteral("Kill-Pw 93e1 \u00e9t\u00e9");
// The identity the key creation makes.
inline const QString kNewIdentity = QStringLiteral("dave");
// The pair of the encrypt flow's key line; bob sealed the armour for alice.
inline const QString kKeyLine = QStringLiteral("alice / bob");

// Beside the program directory, in the sandbox's folder: the files the user
// picks to encrypt or decrypt (never searched: they are the user's), and
// the folder the chosen output goes to (searched).
inline const QString kSources = QStringLiteral("Sources/");
inline const QString kOutputs = QStringLiteral("Outputs/");
inline const QString kLetter = kSources + QStringLiteral("letter.txt");
inline const QString kArmour = kSources + QStringLiteral("from bob.asc");
inline const QString kArmourOut = kOutputs + QStringLiteral("letter.asc");
inline const QString kPlainOut = kOutputs + QStringLiteral("letter.txt");

// Every line of the plain message holds the needle, so any piece of it a
// line long or more is found.
inline const QByteArray kMessageNeedle = "of the plain message, never";

// Some 48 KB of plain text: long enough that the copies and the tool's runs
// take a while.
inline QString PlainMessage()
{
    QString text;
    for (int i = 0; i < 800; ++i)
        text += QStringLiteral("line %1 ").arg(i, 5, 10, QLatin1Char('0')) +
                QString::fromLatin1(kMessageNeedle) + QStringLiteral(" to be left on disk\n");
    return text;
}

} // namespace secretkill
