// The sealed form archive.asc, checked against an independent reading
// (Botan's SHA-256 and Twofish, CBC written out in the test).
#include "archive/ArchiveCipher.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QFile>

namespace {

using namespace desk;
using namespace archivetest;

// Gives the tests one plain and one sealed path inside the fixture's key directory. Neither file
// exists until a test or the code under test writes it.
class ArchiveCipherTest : public KeyDirTest {
protected:
    QString Zip() const { return KeyPath(QStringLiteral("archive.zip")); }
    QString Asc() const { return KeyPath(QStringLiteral("archive.asc")); }
};

// Each size is checked twice: the oracle opens what the product sealed, then the product opens it
// itself. The first check catches a mistake that sealing and opening would share.
TEST_F(ArchiveCipherTest, SealedFileIs64BytesLongerAndOpensBackByteForByte)
{
    // Around the cipher's 16-byte block and the 16384-byte piece.
    for (const int size : {0, 1, 15, 16, 17, 1000, 16383, 16384, 16385, 2 * 16384, 3 * 16384 + 5}) {
        SCOPED_TRACE(size);
        const QByteArray zip = Pattern(size, size);
        WriteBytes(Zip(), zip);
        EncryptArchiveFile(Secret("correct horse"), Zip(), Asc());
        const QByteArray asc = ReadBytes(Asc());
        // The 64 extra bytes are the verification block. The ZIP part keeps its length because a
        // last partial block is XORed and not padded, so 17 bytes become 81.
        ASSERT_EQ(asc.size(), size + 64);
        EXPECT_EQ(ModeOf(Asc()), 0600u);

        QByteArray opened;
        ASSERT_TRUE(OracleDecrypt("correct horse", asc, opened));
        EXPECT_EQ(opened, zip);

        // With the input gone, the bytes read below can only come from DecryptArchiveFile.
        QFile::remove(Zip());
        ASSERT_EQ(DecryptArchiveFile(Secret("correct horse"), Asc(), Zip()), Decrypted::Done);
        EXPECT_EQ(ReadBytes(Zip()), zip);
        EXPECT_EQ(ModeOf(Zip()), 0600u);
    }
}

TEST_F(ArchiveCipherTest, AnArchiveSealedByTheOracleOpens)
{
    const QByteArray zip = Pattern(7, 40000);
    // The password has letters outside ASCII, so both sides must hash the same UTF-8 bytes.
    WriteBytes(Asc(), OracleEncrypt("pässwörd", zip));
    ASSERT_EQ(DecryptArchiveFile(Secret("pässwörd"), Asc(), Zip()), Decrypted::Done);
    EXPECT_EQ(ReadBytes(Zip()), zip);
}

TEST_F(ArchiveCipherTest, VerificationBlockDependsOnThePasswordOnly)
{
    QByteArray first[3];
    const QByteArray passwords[3] = {"alpha", "alpha", "beta"};
    for (int i = 0; i < 3; ++i) {
        // Contents and lengths (100, 1100 and 2100 bytes) differ in each round, so equal first
        // blocks can only come from equal passwords.
        WriteBytes(Zip(), Pattern(i, 100 + i * 1000));
        EncryptArchiveFile(Secret(passwords[i]), Zip(), Asc());
        first[i] = ReadBytes(Asc()).left(64);
    }
    EXPECT_EQ(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    // D followed by 32 fill bytes, as the oracle builds it.
    EXPECT_EQ(first[0], OracleEncrypt("alpha", {}));
}

TEST_F(ArchiveCipherTest, WrongPasswordOrShortFileChangesNothing)
{
    WriteBytes(Zip(), Pattern(1, 5000));
    EncryptArchiveFile(Secret("right"), Zip(), Asc());
    QFile::remove(Zip());
    const QByteArray sealed = ReadBytes(Asc());

    struct Case {
        const char* what;
        QByteArray asc;
        QByteArray password;
    };
    // The short inputs stop just below the 64 bytes of the verification block; the last case is
    // long enough but decrypts to the wrong content.
    const Case cases[] = {
        {"wrong password", sealed, "wrong"},
        {"empty password", sealed, ""},
        {"empty file", {}, "right"},
        {"one byte", sealed.left(1), "right"},
        {"63 bytes", sealed.left(63), "right"},
        {"64 other bytes", Pattern(3, 64), "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Mode 0400 makes a replaced file show up too: one recreated with the usual 0600 would
        // fail the mode check even if its bytes were equal.
        WriteBytes(Asc(), c.asc, 0400);
        EXPECT_EQ(DecryptArchiveFile(Secret(c.password), Asc(), Zip()), Decrypted::WrongPassword);
        EXPECT_EQ(ReadBytes(Asc()), c.asc);
        EXPECT_EQ(ModeOf(Asc()), 0400u);
        EXPECT_FALSE(Exists(Zip()));
    }
    // Exactly the verification block: the right password opens an empty ZIP.
    WriteBytes(Asc(), sealed.left(64));
    EXPECT_EQ(DecryptArchiveFile(Secret("right"), Asc(), Zip()), Decrypted::Done);
    EXPECT_EQ(ReadBytes(Zip()), QByteArray());
}

TEST_F(ArchiveCipherTest, PasswordIsTakenAsTypedSpacesIncluded)
{
    const QByteArray zip = Pattern(2, 333);
    WriteBytes(Zip(), zip);
    EncryptArchiveFile(Secret("  two words\t"), Zip(), Asc());
    QFile::remove(Zip());
    QByteArray opened;
    EXPECT_TRUE(OracleDecrypt("  two words\t", ReadBytes(Asc()), opened));
    // The variants lack both ends, the trailing tab or the leading spaces, so trimming at either
    // end would be noticed.
    for (const QByteArray& trimmed :
         {QByteArray("two words"), QByteArray("  two words"), QByteArray("two words\t")})
        EXPECT_EQ(DecryptArchiveFile(Secret(trimmed), Asc(), Zip()), Decrypted::WrongPassword);
    EXPECT_EQ(DecryptArchiveFile(Secret("  two words\t"), Asc(), Zip()), Decrypted::Done);
    EXPECT_EQ(ReadBytes(Zip()), zip);
}

TEST_F(ArchiveCipherTest, MissingInputIsAnErrorNamingIt)
{
    // No ZIP was written in this test, so the input is missing. The error must carry its path, and
    // no sealed file may be left behind.
    try {
        EncryptArchiveFile(Secret("x"), Zip(), Asc());
        FAIL() << "no error";
    } catch (const DeskError& error) {
        EXPECT_TRUE(error.Message().contains(Zip())) << error.Message().toStdString();
    }
    EXPECT_FALSE(Exists(Asc()));
}

} // namespace
