// Undo of the last encryption or clearing: the work area as it was just
// before the last confirmed encryption or the last clearing of a non-empty
// work area (empty at start). The main window owns one; the encrypt flow
// and the Clear handler keep a text in it, the undo handler restores it.
#pragma once

#include <QString>

namespace desk {

class FlowUi;

class UndoCopy {
public:
    void Keep(const QString& text) { text_ = text; }
    // Replaces the whole work area by the copy. The copy stays as it is, so
    // undoing twice gives the same text.
    void Restore(FlowUi& ui) const;
    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace desk
