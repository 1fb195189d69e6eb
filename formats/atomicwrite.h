#pragma once
#include <QByteArray>
#include <QString>

namespace velmora {

// How far a whole-file write goes before it counts as done. Every kind writes
// the new content beside the destination and renames it over the old file,
// so a reader sees either the old file or the new one, never a mix.
enum class Durability {
    // Forced to disk before the rename: results the user keeps and the files
    // one step hands to the next (SRT outputs, progress files, makesrt.sav,
    // makesrt.tmp, srt.tmp rebuilt from a progress file).
    Synced,
    // Renamed without waiting for the disk: the crash record makesrt2.tmp,
    // rewritten at every end mark, where a wait per key press would be felt
    // and a crash costs at most the last rewrite.
    //
    // That record is always written whole. Its writer keeps each line's
    // encoded bytes and encodes a line afresh whenever its marks or text
    // changed, dropping lines past the count; a line's bytes depend on its
    // marks and text alone, so the joined bytes are exactly those a fresh
    // write of the same lines gives.
    RenameOnly,
    // As Synced; where no file can be created beside the destination (a
    // folder the user may not add to), the file itself is overwritten in
    // place, and a failure then may leave it cut short. Only for a
    // destination the user chose, never for a work file.
    SyncedOrInPlace,
};

// Replaces `path` with `bytes` as `durability` says. False when anything
// fails; the old file then stays whole (except an in-place overwrite that
// broke off).
bool writeAtomic(const QString& path, const QByteArray& bytes, Durability durability);

} // namespace velmora
