// The listing's rows and the key list's commands on any listing text: the
// input is cut into lines as ListKeys.txt is read, each line held in a heap
// block of exactly its length so that a read past its end is caught. The
// first bytes pick the lines clicked before each command; the question of
// Delete Key is always answered "Cancel", so nothing is ever deleted.
#include "base/FlowUi.h"
#include "flows/KeyListCommands.h"
#include "keys/KeyListing.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class CancellingUi : public desk::FlowUi {
public:
    Answer Notice(const QString&, const Buttons&) override { return Answer::First; }
    Answer Ask(const QString&, const Buttons&) override { return Answer::Other; }
    Answer AskPassword(const QString&, desk::SecretBytes&, const Buttons&) override { return Answer::Other; }
    void MaskPasswordField() override {}
    void ReportError(const QString&) override {}
    QString ChooseFileToOpen() override { return {}; }
    QString ChooseFileToSave(const QString&) override { return {}; }
    void ShowStatus(const QString&) override {}
    void ShowProgress(const QString&, int) override {}
    void HideStatus() override {}
    void ShowExitMessage() override {}
    void HideExitMessage() override {}
    void ProcessPendingEvents() override {}
    QString WorkAreaText() const override { return {}; }
    void SetWorkAreaText(const QString&) override {}
    void FocusWorkArea() override {}
    void SetWorkAreaCaret(int) override {}
    bool FileMode() const override { return false; }
    void SwitchFileModeOff() override {}
    bool EncaseResult() const override { return false; }
};

void Check(bool holds)
{
    if (!holds) __builtin_trap();
}

// Lines end at LF, CR LF or CR, as ReadLines cuts them.
std::vector<QString> CutLines(const QString& text)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r') continue;
        lines.push_back(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.mid(start));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const uint8_t* clicks = data;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));

    // Each line in a block of exactly its length.
    std::vector<std::unique_ptr<QChar[]>> blocks;
    QStringList lines;
    for (const QString& cut : CutLines(text)) {
        if (cut.isEmpty()) {
            lines << QString();
            continue;
        }
        blocks.emplace_back(new QChar[static_cast<std::size_t>(cut.size())]);
        std::memcpy(blocks.back().get(), cut.constData(),
                    static_cast<std::size_t>(cut.size()) * sizeof(QChar));
        lines << QString::fromRawData(blocks.back().get(), cut.size());
    }

    const int count = static_cast<int>(lines.size());
    const desk::KeyListing listing(lines);
    Check(listing.Size() == count && listing.Lines() == lines);
    for (int i = -1; i <= count; ++i) {
        const QString line = i >= 0 && i < count ? lines.at(i) : QString();
        const desk::KeyRow& row = listing.At(i);
        Check(row.line == line);
        const QString& name = row.name;
        Check(!name.contains(u' ') && line.startsWith(name));
        const QString& kind = row.kind;
        Check(kind.size() <= 8 && !kind.endsWith(u' '));
        Check(!row.IsIdentity() || kind == QStringLiteral("identity"));
        Check(!row.IsPeer() || kind == QStringLiteral("peer"));
        const QString& key = row.publicKey;
        Check(key.isEmpty() || key.size() == 64);
        const QString& whole = row.wholeName;
        Check(whole.isEmpty() || whole == name);
        Check(name.isEmpty() || listing.ListsName(name));
        Check(name.isEmpty() || listing.ListsNameFolded(desk::FoldAsciiCase(name)));
        Check(key.isEmpty() || listing.ListsKeyFolded(key));
    }

    CancellingUi ui;
    desk::KeyListCommands commands(ui);
    commands.SetListing(listing);
    for (int round = 0; round < 3; ++round) {
        const int line = static_cast<int>(clicks[round]) - 2;
        commands.ClickLine(line);
        const auto copied = commands.CopyName();
        Check(!copied || *copied == listing.At(line).name);
        commands.ClickLine(line);
        commands.CopyPublicKey();
        commands.ClickLine(static_cast<int>(clicks[3]) - 2);
        Check(!commands.DeleteKey());
        Check(commands.SelectedLine() == desk::KeyListCommands::kNoLine);
        Check(commands.Listing().Size() == count);
    }
    return 0;
}
