// Runs one operation that writes a secret or a plain message, as sealdesk
// runs it, in a program directory, so that a test can kill it at any
// instant.
//   secret_kill_driver PROGRAMDIR ROOT OPERATION
// ROOT holds the user's files (Sources/) and the output folder (Outputs/).
// Writes "ready" to standard output just before the operation starts and
// "done <microseconds>" when it has ended. Exit status: 0 done, 1 failure
// (on standard error), 3 usage.
#include "base/DeskError.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/SecretBytes.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/DecryptFlow.h"
#include "flows/EncryptFlow.h"
#include "flows/FlowTexts.h"
#include "flows/KeyDirectorySteps.h"
#include "flows/UndoCopy.h"
#include "flows/WindowToFile.h"
#include "keys/CommandLines.h"

#include "ScriptedFlowUi.h"
#include "SecretKill.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using namespace desk;
using namespace secretkill;
using Answer = FlowUi::Answer;

// Answers as a user who goes on: the first button, except where the
// operation picks the window; the password; the files of the operation.
class DriverUi : public desktest::AnsweringFlowUi {
public:
    DriverUi() { password = kPassword; }
};

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw DeskError(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(file.readAll());
}

// Sets up the operation and returns its run.
std::function<void()> Operation(const QString& name, const QString& root, DriverUi& ui, UndoCopy& undo)
{
    if (name == QStringLiteral("KeyCreation")) {
        const QString commandFile = ProgramPath(workfile::kCreateCommand);
        WriteCommandFile(commandFile, CreateCommandLine(kNewIdentity).value());
        return [commandFile] {
            if (RunHidden(commandFile) != 0) throw DeskError(QStringLiteral("sealtool new-identity failed"));
        };
    }
    if (name == QStringLiteral("SealKeyDirectory")) return [&ui] { KeyDirectorySteps(ui).AtClose(true); };
    if (name == QStringLiteral("UnsealKeyDirectory")) {
        return [&ui] {
            if (KeyDirectorySteps(ui).AtStartUp(true) != KeyDirectorySteps::StartUp::Continue)
                throw DeskError(QStringLiteral("the key directory was not unsealed"));
        };
    }
    const bool toWindow = name.endsWith(QStringLiteral("ToWindow"));
    if (name.startsWith(QStringLiteral("Encrypt"))) {
        if (name == QStringLiteral("EncryptText")) {
            ui.workArea = PlainMessage();
        } else {
            ui.fileMode = true;
            ui.toOpen = root + kLetter;
            ui.toSave = root + kArmourOut;
            ui.answerOf.insert(kEncryptedOutputQuestion, toWindow ? Answer::Other : Answer::First);
        }
        return [&ui, &undo] { EncryptFlow(ui, undo).Run(kKeyLine); };
    }
    if (name.startsWith(QStringLiteral("Decrypt"))) {
        if (name == QStringLiteral("DecryptText")) {
            ui.workArea = ReadText(root + kArmour);
        } else {
            ui.fileMode = true;
            ui.toOpen = root + kArmour;
            ui.toSave = root + kPlainOut;
            ui.answerOf.insert(kDecryptedOutputQuestion, toWindow ? Answer::Other : Answer::First);
        }
        return [&ui] { DecryptFlow(ui).Run(); };
    }
    if (name == QStringLiteral("WindowToFile")) {
        ui.workArea = PlainMessage();
        ui.toSave = root + kPlainOut;
        return [&ui] { WriteWindowToFile(ui); };
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: secret_kill_driver PROGRAMDIR ROOT OPERATION\n");
        return 3;
    }
    SetProgramDir(QFile::decodeName(argv[1]));
    SetPauseScale(0.0);
    const QString root = QFile::decodeName(argv[2]);
    DriverUi ui;
    UndoCopy undo;
    try {
        const std::function<void()> run = Operation(QString::fromLocal8Bit(argv[3]), root, ui, undo);
        if (!run) {
            std::fprintf(stderr, "secret_kill_driver: no operation %s\n", argv[3]);
            return 3;
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                .count();
        bool reported = false;
        for (const QString& entry : ui.log) {
            if (!entry.startsWith(QStringLiteral("error:"))) continue;
            std::fprintf(stderr, "%s\n", entry.toLocal8Bit().constData());
            reported = true;
        }
        if (reported) return 1;
        std::printf("done %lld\n", static_cast<long long>(micros));
    } catch (const DeskError& error) {
        std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
