/*
 * Builds the fixtures and the second opinion that archive tests compare results against. One
 * password yields a digest, a Twofish key and a start vector, and both oracle directions derive
 * these afresh, then run the same CBC routine twice: over a 64-byte verification block and over
 * the ZIP bytes. ZIP entries cross to a python3 process as JSON with base64 data, by way of files
 * in temporary folders. The fixture writes keys with known content and later compares the
 * directory with the map it returned. Most helpers report trouble as a test failure and still
 * return, so callers may go on with empty data.
 */
#include "ArchiveTestSupport.h"

#include "archive/ArchiveCipher.h"
#include "base/WorkFileNames.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <botan/block_cipher.h>
#include <botan/hash.h>

#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace archivetest {

namespace {

// Used as both user and group id, and must match the 65534:65534 text handed to chown below.
constexpr uid_t kNobody = 65534;

QString OraclePath()
{
    return QStringLiteral(ARCHIVE_TEST_DIR "/zip_oracle.py");
}

struct OracleKey {
    std::unique_ptr<Botan::BlockCipher> twofish;
    std::vector<std::uint8_t> digest;
    std::vector<std::uint8_t> iv0;
};

// The 32-byte digest serves twice: as the 256-bit Twofish key and as the first half of the
// verification block. iv0 is a block of 16 zero bytes encrypted under that key, so the same
// password always gives the same start vector.
OracleKey MakeKey(const QByteArray& password)
{
    OracleKey key;
    auto sha = Botan::HashFunction::create_or_throw("SHA-256");
    sha->update(reinterpret_cast<const std::uint8_t*>(password.constData()), password.size());
    const auto digest = sha->final();
    key.digest.assign(digest.begin(), digest.end());
    key.twofish = Botan::BlockCipher::create_or_throw("Twofish");
    key.twofish->set_key(key.digest);
    key.iv0.assign(16, 0);
    key.twofish->encrypt(key.iv0.data());
    return key;
}

// CBC from iv0 with the partial-block rule: a final r < 16 bytes are XORed
// with the first r bytes of CV := E(CV).
QByteArray Cbc(const Botan::BlockCipher& cipher, std::vector<std::uint8_t> cv, const QByteArray& in,
               bool decrypt)
{
    // The cv parameter is a copy, so the caller's iv0 stays intact for the next run. Output has
    // exactly the input's length, with no padding.
    QByteArray out(in.size(), '\0');
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* i = reinterpret_cast<const std::uint8_t*>(in.constData());
    qsizetype at = 0;
    for (; at + 16 <= in.size(); at += 16) {
        std::uint8_t block[16];
        if (decrypt) {
            cipher.decrypt(i + at, block);
            for (int j = 0; j < 16; ++j)
                o[at + j] = block[j] ^ cv[j];
            // In both directions the chaining value is the ciphertext block: the input here, the
            // output when encrypting.
            std::memcpy(cv.data(), i + at, 16);
        } else {
            for (int j = 0; j < 16; ++j)
                block[j] = i[at + j] ^ cv[j];
            cipher.encrypt(block, o + at);
            std::memcpy(cv.data(), o + at, 16);
        }
    }
    // The tail uses the cipher's forward direction even when decrypting, because XOR with the same
    // E(CV) undoes itself. With 20 bytes, one full block leaves at = 16 and the last 4 bytes are
    // XORed; input under 16 bytes uses E(iv0).
    if (at < in.size()) {
        cipher.encrypt(cv.data());
        for (qsizetype j = 0; at + j < in.size(); ++j)
            o[at + j] = i[at + j] ^ cv[j];
    }
    return out;
}

QByteArray VerificationPlain(const OracleKey& key)
{
    QByteArray plain(reinterpret_cast<const char*>(key.digest.data()), 32);
    plain.append(QByteArray(32, static_cast<char>(desk::kVerificationFill)));
    return plain;
}

QByteArray RunOracle(const QStringList& args, const QByteArray& input)
{
    QProcess python;
    python.start(QStringLiteral(PYTHON3_PATH), QStringList{OraclePath()} + args);
    if (!python.waitForStarted()) {
        ADD_FAILURE() << "python3 cannot be started";
        return {};
    }
    python.write(input);
    // Closing the channel gives the script end of input; one that reads stdin to its end would
    // otherwise hang the unlimited wait below.
    python.closeWriteChannel();
    python.waitForFinished(-1);
    const QByteArray out = python.readAllStandardOutput();
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << "zip_oracle.py " << args.join(u' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString();
    return out;
}

} // namespace

desk::SecretBytes Secret(const QByteArray& utf8)
{
    return desk::SecretBytes::FromUtf8(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes, mode_t mode)
{
    // Removing the old entry first lets an ordinary user replace a 0400 file, which could not be
    // opened for writing. It also keeps a symbolic link from being written through.
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    // The mode is set last, so 0400 does not hinder the write and the umask has no say in the
    // result.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// A xorshift generator whose low byte is kept at each step; the unsigned arithmetic wraps, so a
// seed gives the same bytes on every run.
QByteArray Pattern(int seed, int length)
{
    QByteArray bytes(length, '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

QByteArray OracleEncrypt(const QByteArray& password, const QByteArray& zip)
{
    const OracleKey key = MakeKey(password);
    // Each part starts again from iv0; the chain does not run on from the verification block into
    // the ZIP.
    return Cbc(*key.twofish, key.iv0, VerificationPlain(key), false) + Cbc(*key.twofish, key.iv0, zip, false);
}

bool OracleDecrypt(const QByteArray& password, const QByteArray& asc, QByteArray& zip)
{
    const OracleKey key = MakeKey(password);
    // The length is tested first, since left(64) would quietly return fewer bytes. Exactly 64
    // bytes with the right password succeed with an empty ZIP; on failure zip is left untouched.
    if (asc.size() < 64 || Cbc(*key.twofish, key.iv0, asc.left(64), true) != VerificationPlain(key))
        return false;
    zip = Cbc(*key.twofish, key.iv0, asc.mid(64), true);
    return true;
}

QList<ZipEntry> PythonReadZip(const QByteArray& zip)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("read.zip"));
    WriteBytes(path, zip);
    QList<ZipEntry> entries;
    const QJsonArray array = QJsonDocument::fromJson(RunOracle({QStringLiteral("read"), path}, {})).array();
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        entries.append({o[u"name"].toString(), QByteArray::fromBase64(o[u"data"].toString().toLatin1()),
                        o[u"method"].toInt(), o[u"system"].toInt(), o[u"mode"].toInt(),
                        static_cast<qint64>(o[u"time"].toDouble())});
    }
    return entries;
}

QByteArray PythonWriteZip(const QList<ZipEntry>& entries)
{
    QJsonArray array;
    for (const ZipEntry& entry : entries)
        array.append(QJsonObject{{QStringLiteral("name"), entry.name},
                                 {QStringLiteral("data"), QString::fromLatin1(entry.data.toBase64())},
                                 {QStringLiteral("method"), entry.method},
                                 {QStringLiteral("system"), entry.system},
                                 {QStringLiteral("mode"), entry.mode},
                                 {QStringLiteral("time"), static_cast<double>(entry.time)}});
    // The folder is deleted when tmp goes out of scope, after ReadBytes has taken its copy.
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("write.zip"));
    RunOracle({QStringLiteral("write"), path}, QJsonDocument(array).toJson());
    return ReadBytes(path);
}

void RunAsOrdinaryUser(const QString& dir, const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    // Everything under dir becomes nobody's, and so does the way to it
    // inside the temporary folder.
    QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), dir});
    // The child works on a copy of memory: variables that body changes are lost to the parent, and
    // only files and the exit status come back. When not root, body runs in this process instead.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups must go before the user id, because after setuid the process may no longer change
        // them. Leaving by _exit skips exit handlers and destructors, which would otherwise clean
        // up the parent's temporary folders.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the part run as an ordinary user failed (see above)";
}

void KeyDirTest::SetUp()
{
    keyDir_ = Path(desk::workfile::kKeyDirectory);
    ASSERT_TRUE(QDir().mkpath(keyDir_));
    // mkpath is subject to the umask, so the mode is set explicitly.
    ASSERT_EQ(::chmod(QFile::encodeName(keyDir_).constData(), 0700), 0);
}

QMap<QString, QByteArray> KeyDirTest::WriteKeySet(int count)
{
    QMap<QString, QByteArray> keys;
    // For i = 0 to 3 the lengths are 17, 18320, 855 and 2774; for i = 1, 7936 % 3000 = 1936, plus
    // 16384.
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("key-%1").arg(i);
        // Sizes around the cipher's block and piece boundaries.
        const int length = (i * 7919 + 17) % 3000 + (i == 1 ? 16384 : 0);
        keys[name] = Pattern(i, length);
        WriteBytes(KeyPath(name), keys[name], 0400);
    }
    keys[QStringLiteral("UserPeer1.txt")] = "ann/bob\r\nann/carol\r\n";
    WriteBytes(KeyPath(QStringLiteral("UserPeer1.txt")), keys[QStringLiteral("UserPeer1.txt")], 0600);
    return keys;
}

// Entries beyond the map go unnoticed, so a test that forbids leftovers must compare the
// directory's names too. A missing file ends the check, while differing content lets it continue.
void KeyDirTest::ExpectKeys(const QMap<QString, QByteArray>& keys) const
{
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        ASSERT_TRUE(Exists(KeyPath(it.key()))) << it.key().toStdString() << " is missing";
        EXPECT_EQ(ReadBytes(KeyPath(it.key())), it.value()) << it.key().toStdString();
    }
}

} // namespace archivetest
