// The armour's file steps: sealed bytes to one line of base64 and that
// line cut into lines of 64 characters (in one pass), and armoured text
// back to sealed bytes. Each streams in pieces, so memory stays flat for files of any size,
// and produces exactly these bytes:
// - one line: the base64 text with no line break and no line end (empty
//   for no bytes);
// - lines: each full 64 characters followed by CR LF, then the remaining
//   1 to 63 characters with no line end (none when the text is a multiple
//   of 64 long);
// - back: the lenient reading of LenientBase64Decoder (Base64Codec.h).
// Files are created or truncated (0600 when new); a file that cannot be
// opened, read or written throws DeskError naming it.
#pragma once

#include "base/ByteProgress.h"

#include <QString>

#include <memory>

namespace desk {

// The one-line text and the lines written from sealed bytes that may still
// be growing while the tool writes them: whole pieces are encoded as they
// arrive, the rest once the writer has ended. The files end up exactly as
// described above, however the bytes arrived. The first piece of each file
// is written on the caller's thread (text, then lines); the rest by one
// writer thread per file, so both files grow at once. A writer's failure
// is thrown by the next EncodeArrived or by Finish.
class ArmourEncoder {
public:
    // Opens the sealed bytes and creates (or truncates) both targets.
    ArmourEncoder(const QString& from, const QString& textTo, const QString& linesTo);
    ~ArmourEncoder();
    ArmourEncoder(const ArmourEncoder&) = delete;
    ArmourEncoder& operator=(const ArmourEncoder&) = delete;

    // Hands the writers the whole pieces that the source holds now (the
    // first piece is written at once, so a caller that polls stays
    // responsive).
    void EncodeArrived();
    // Encodes the rest, to the source's end, and closes the files; progress
    // is heard on the caller's thread.
    void Finish(const ByteProgress& progress = {});

private:
    struct Target;
    struct Files;
    std::size_t EncodePiece(Target& target, std::size_t size);
    void WriterThread(Target& target);
    // The writer threads run (from the first piece on).
    bool Started() const;
    void StopWriters();
    std::unique_ptr<Files> files_;
};

// Armoured text back to sealed bytes, by the lenient reading.
void DecodeBase64File(const QString& from, const QString& to, const ByteProgress& progress = {});

// DecodeBase64File on armoured text that is still being copied in: a thread
// of its own decodes the pieces the copy has completed, and Finish the rest
// once the copy has ended. The target ends up exactly as DecodeBase64File
// leaves it. A failure of the thread is thrown by the next Arrived or by
// Finish.
class ArmourDecoder {
public:
    // Opens the text (it must exist) and creates (or truncates) the target.
    ArmourDecoder(const QString& from, const QString& to);
    ~ArmourDecoder();
    ArmourDecoder(const ArmourDecoder&) = delete;
    ArmourDecoder& operator=(const ArmourDecoder&) = delete;

    // The first bytes of the text are complete: the thread may decode them.
    void Arrived(qint64 complete);
    // The text is complete: decodes the rest, closes the target; progress
    // is heard on the caller's thread.
    void Finish(const ByteProgress& progress = {});

private:
    struct State;
    void DecoderThread();
    void Stop();
    std::unique_ptr<State> state_;
};

} // namespace desk
