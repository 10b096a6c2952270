// The key directory's steps in the life of a run, with the "Encrypt Keys"
// check item of the main window: at the first activation, the check for an
// unclean previous end and the password prompt that unseals the directory;
// at the close, the sealing, with a prompt when no password is remembered.
// The user is reached only through FlowUi; what the window must do (end at
// once, uncheck the item) comes back as the result. The archive password of
// the run is kept here, in memory that is wiped when it is dropped.
#pragma once

#include "archive/KeyArchive.h"
#include "base/SecretBytes.h"

#include <QString>

#include <functional>

namespace desk {

class FlowUi;

class KeyDirectorySteps {
public:
    enum class StartUp {
        Continue,               // the key directory is plain: load the key boxes
        EndAtOnce,              // end with exit code 0, storing nothing
        UncheckSaveAndEndAtOnce // uncheck "Encrypt Keys", save the settings, end with exit code 0
    };
    enum class Close {
        Done,   // sealed, or nothing to do
        Uncheck // the prompt was cancelled: "Encrypt Keys" is to be unchecked
    };

    explicit KeyDirectorySteps(FlowUi& ui, KeyArchive archive = KeyArchive());

    // At the first activation, with the stored state of "Encrypt Keys".
    // keysRestored is called once the unsealing has put the keys back on
    // disk and archive.asc is gone, before anything about it is told (the
    // clean-up failures, the skipped entries): from then on any end of the
    // run must seal them again.
    StartUp AtStartUp(bool encryptKeys, const std::function<void()>& keysRestored = {});
    // At the close, while "Encrypt Keys" is checked. A password not
    // remembered is asked for and then asked again to confirm it; a
    // mismatch is told and both are asked again. Throws DeskError when
    // the directory could not be sealed; it then stays plain and the
    // password stays remembered.
    Close AtClose(bool encryptKeys);

    // "Encrypt Keys" was toggled: the close asks for a password again.
    void ForgetPassword() { password_.Clear(); }
    bool RemembersPassword() const { return !password_.empty(); }

    const KeyArchive& Archive() const { return archive_; }

private:
    void Seal();
    // A prompt of the close cancelled: nothing is sealed.
    Close CancelAtClose();

    FlowUi& ui_;
    KeyArchive archive_;
    SecretBytes password_;
};

} // namespace desk
