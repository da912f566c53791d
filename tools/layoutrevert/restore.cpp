#include "tools/layoutrevert/restore.h"

#include <string.h>

namespace layoutrevert {
namespace {

// The longest folder for which the backup path, the longest one built, still fits.
constexpr uint32_t kFolderMax = kPathBytes - 1 - __builtin_strlen(kPanelTail) -
                                __builtin_strlen(kBackupSuffix);
static_assert(__builtin_strlen(kSimulatorTail) <
              __builtin_strlen(kPanelTail) + __builtin_strlen(kBackupSuffix));

// out = head + tail; false (and out empty) when it would not fit in kPathBytes.
bool join(char *out, const char *head, const char *tail) {
  size_t h = strlen(head), t = strlen(tail);
  if (h + t + 1 > kPathBytes) {
    out[0] = '\0';
    return false;
  }
  memcpy(out, head, h);
  memcpy(out + h, tail, t + 1);
  return true;
}

}  // namespace

FolderStatus read_folder(System &system, char *out) {
  out[0] = '\0';
  if (!system.open_key(kSimulatorKey)) return FolderStatus::Ok;
  Query q = system.query_value(kFolderValue, out, kPathBytes);
  system.close_key();

  if (q.status == QueryStatus::Missing) {
    out[0] = '\0';
    return FolderStatus::Ok;
  }
  // A value of another type is unusable whatever its size.
  if (q.type != ValueType::String && q.type != ValueType::ExpandString) {
    out[0] = '\0';
    return FolderStatus::NotText;
  }
  if (q.status == QueryStatus::MoreData) {
    out[0] = '\0';
    return FolderStatus::TooLong;
  }
  // Stored strings need not carry their terminator; the text ends at the first zero byte or
  // at the end of the data.
  uint32_t bytes = q.bytes < kPathBytes ? q.bytes : kPathBytes;
  size_t length = strnlen(out, bytes);
  if (length > kFolderMax) {
    out[0] = '\0';
    return FolderStatus::TooLong;
  }
  out[length] = '\0';
  return FolderStatus::Ok;
}

// An unusable registry value ends the program with a message saying why.
static int refuse(System &system, FolderStatus status) {
  system.warn(kCaption, status == FolderStatus::NotText ? kNotText : kTooLong);
  return kExitBadValue;
}

// Puts the backup in place of the panel configuration. What would make the move fail, or leave
// the aircraft with a panel it cannot use, is looked for first, so that the user learns which
// it is while both files are still as they were.
static int restore(System &system, const char *panel, const char *backup) {
  const FileInfo from = system.file_info(backup);
  const char *refusal = nullptr;
  if (!from.readable) {
    refusal = kBackupUnreadable;
  } else if (from.bytes == 0) {
    refusal = kBackupEmpty;
  } else {
    const FileInfo to = system.file_info(panel);
    if (to.folder)
      refusal = kPanelFolder;
    else if (to.exists && to.read_only)
      refusal = kPanelReadOnly;
  }
  if (refusal) {
    system.warn(kCaption, refusal);
    return kExitNotRestored;
  }

  // One move replaces the configuration with its backup: if it fails, the aircraft keeps the
  // configuration it had and the backup stays for another try.
  if (system.replace_file(backup, panel)) return kExitDone;

  // Not every file system keeps that promise: a failed replace may have removed the old file
  // without moving the backup, or moved it and still reported failure. What it left says which.
  const bool backup_left = system.file_exists(backup);
  const FileInfo now = system.file_info(panel);
  if (!backup_left && now.exists && !now.folder && now.bytes == from.bytes) return kExitDone;
  if (backup_left && !now.exists) {
    // Nothing is in the way any more, so a second move usually succeeds; if not, the backup is
    // still whole under its own name.
    if (system.replace_file(backup, panel)) return kExitDone;
    system.warn(kCaption, kPanelMissing);
    return kExitNotRestored;
  }
  system.warn(kCaption, kNotReplaced);
  return kExitNotRestored;
}

int run(System &system) {
  char folder[kPathBytes];
  char panel[kPathBytes];
  char backup[kPathBytes];
  char simulator[kPathBytes];

  FolderStatus status = read_folder(system, folder);
  if (status == FolderStatus::Ok &&
      !(join(panel, folder, kPanelTail) && join(backup, panel, kBackupSuffix)))
    status = FolderStatus::TooLong;
  if (status != FolderStatus::Ok) return refuse(system, status);

  // The folder is read a second time, the same way, for the simulator check.
  status = read_folder(system, folder);
  if (status == FolderStatus::Ok && !join(simulator, folder, kSimulatorTail))
    status = FolderStatus::TooLong;
  if (status != FolderStatus::Ok) return refuse(system, status);

  if (!system.file_exists(simulator)) {
    system.warn(kCaption, kNotInstalled);
    return kExitDone;
  }
  if (!system.file_exists(backup)) return kExitDone;
  return restore(system, panel, backup);
}

}  // namespace layoutrevert
