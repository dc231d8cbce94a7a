#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/activation.h"
#include "platform/cancel.h"
#include "platform/format.h"
#include "platform/kill_points.h"
#include "platform/scope_exit.h"

namespace trellion {
namespace {

namespace fs = std::filesystem;

constexpr StringView kSeparators = u"/\\";
constexpr mode_t kPrivateFolder = 0700;

fs::path Native(StringView path) { return ToUtf8(ReplaceAll(path, u"\\", u"/")); }

HRESULT Outcome(const std::error_code& error, StringView action, StringView path) {
  if (!error) return S_OK;
  // A write that found no room says so in the words of every other such write. The codes of both categories are the
  // system's error numbers here.
  const StringView no_room = NoRoomReason(error.value());
  return Failure(error == std::errc::permission_denied ? E_ACCESSDENIED : E_FAIL,
                 Format(u"Cannot %s \"%s\": %s.", action, path, no_room.empty() ? FromUtf8(error.message()) : no_room));
}

HRESULT LastFailure(StringView action, StringView path) {
  return Outcome({errno, std::generic_category()}, action, path);
}

String RandomTag() { return Format(u"%08lx", NewGuid().data1); }

// The longest name, in bytes, that a folder takes.
constexpr std::size_t kLongestFileName = 255;

// `prefix`, shortened at a whole character where needed, so that a name of it and `room` more bytes fits a folder.
String FittingPrefix(StringView prefix, std::size_t room) {
  const auto is_lead = [](char16_t unit) { return unit >= 0xD800 && unit < 0xDC00; };
  // Each unit takes a byte at least, so a longer prefix never fits.
  String fitting(prefix.substr(0, kLongestFileName));
  while (!fitting.empty() && ToUtf8(fitting).size() + room > kLongestFileName) {
    fitting.pop_back();
    if (!fitting.empty() && is_lead(fitting.back())) fitting.pop_back();
  }
  return fitting;
}

bool WriteAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(file, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) return false;
    bytes.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
  }
  return true;
}

constexpr StringView kScratchPrefix = u"scratch_";
constexpr int kScratchTries = 8;

/// How long a read waits on a pipe between looks at whether it is cancelled.
constexpr int kCancelCheckMilliseconds = 50;
/// Its presence in a scratch folder says that what the folder holds is to replace what its parent holds, and how.
constexpr StringView kReplacementMarker = u".replacing";
/// The name that the marker was given once a move had failed after the lead's, by a version that told so by a rename:
/// the old set is to be put back.
constexpr StringView kRestoringMarker = u".restoring";
/// The line added to a replacement marker once a move has failed after the lead's, to say that the old set is to be
/// put back: added in place, since a rename may be what failed.
constexpr std::string_view kRestoresLine = "restores";
/// The first line of a replacement marker, so that a marker of another version is never read as one of this.
constexpr std::string_view kReplacementHeader = "Trellion replacement, 1";
/// The folder in a scratch folder where the files of the parent that a replacement changes wait, from just before the
/// lead moves until the folder goes: second names of each, and the keystone itself, taken away from the parent. So a
/// replacement can be undone before the lead moves, and the old set put back whole should a move fail after it.
constexpr StringView kOldFiles = u".replaced";

/// A scratch folder's maker holds a lock on a file of this ending beside it while it lives. The lock is not on the
/// folder itself, since a scratch folder may serve as a workspace, whose writers lock the folder, nor on a file in it,
/// which would be one more thing in a folder that is to hold only what its user puts there.
constexpr StringView kOwnerEnding = u".owner";

/// The first line of an owner file, so that a file of its name that a user made is never taken for one.
constexpr std::string_view kOwnerHeader = "Trellion scratch folder owner, 1\n";

String OwnerFile(StringView folder) { return Concat(folder, kOwnerEnding); }

bool IsLink(const String& path) {
  struct stat status {};
  return lstat(ToUtf8(path).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

/// Whether the file holds no more than `header`, or begins with it; with `or_empty`, also whether it is empty.
bool BeginsWith(const String& file, std::string_view header, bool or_empty) {
  const int opened = open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return false;
  std::string start(header.size(), '\0');
  const ssize_t size = read(opened, start.data(), start.size());
  close(opened);
  return (size == 0 && or_empty) || (size > 0 && start.substr(0, static_cast<std::size_t>(size)) == header);
}

/// An exclusive lock on a file, made if it is missing, or -1 when another process holds one. With `made` set, only
/// on a file that this call makes, which gets `header` before it is locked: -1 when one of its name stands already.
int LockFile(const String& file, bool made = false, std::string_view header = {}) {
  const std::string path = ToUtf8(file);
  const int owner = open(path.c_str(), (made ? O_WRONLY | O_EXCL : O_RDONLY) | O_CREAT | O_CLOEXEC, 0600);
  if (owner < 0) return -1;
  if (made && !WriteAll(owner, header)) {
    // Kept for the caller, which tells why no scratch folder could be made.
    const int error = errno;
    unlink(path.c_str());
    close(owner);
    errno = error;
    return -1;
  }
  struct stat opened {}, named {};
  // A sweep in another process may have removed the file before the lock was taken here.
  if (flock(owner, LOCK_EX | LOCK_NB) == 0 && fstat(owner, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
    return owner;
  close(owner);
  return -1;
}

/// An exclusive lock on a scratch folder's owner file, made if it is missing, or -1 when another process holds one.
int LockScratch(const String& folder, bool made = false) { return LockFile(OwnerFile(folder), made, kOwnerHeader); }

/// Renames a file only where nothing stands at `to`: S_FALSE, with nothing renamed, where something does.
HRESULT RenameWithoutReplacing(StringView from, StringView to) {
  const fs::path source = Native(from), target = Native(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return S_OK;
  if (errno == EEXIST) return S_FALSE;
  // A file system that cannot rename so may still make a second name only where none stands.
  if (errno != EINVAL && errno != ENOSYS) return LastFailure(u"write", to);
  if (link(source.c_str(), target.c_str()) == 0) return unlink(source.c_str()) == 0 ? S_OK : LastFailure(u"write", to);
  if (errno == EEXIST) return S_FALSE;
  // One that has no second names either is written to by one program at a time at best, so look before renaming.
  if (errno != EPERM && errno != ENOTSUP) return LastFailure(u"write", to);
  return PathExists(to) ? S_FALSE : RenamePath(from, to);
}

/// Puts on the disk the files that a scratch folder holds for its parent, naming the place of each in a failure. A
/// rename over a file makes some file systems write the new one out first, which would stretch the time in which a
/// set is half replaced: written out beforehand, its files go into place back to back.
HRESULT FlushReplacements(StringView scratch) {
  StringArray names;
  RETURN_IF_FAILED(ListFolder(scratch, &names));
  for (const String& name : names) {
    const int file = open(ToUtf8(JoinPath(scratch, name)).c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = file >= 0 && fdatasync(file) == 0;
    const int error = errno;
    if (file >= 0) close(file);
    if (flushed) continue;
    errno = error;
    return LastFailure(u"write", JoinPath(ParentPath(scratch), name));
  }
  return S_OK;
}

/// What tells a file from another that has taken its name since: a rename keeps its device, inode, size and time of
/// change, and a file made later differs in its time even where it is given the inode of one removed meanwhile.
using FileStamp = std::array<std::uint64_t, 5>;

FileStamp StampOf(const struct stat& status) {
  return {status.st_dev, status.st_ino, static_cast<std::uint64_t>(status.st_size),
          static_cast<std::uint64_t>(status.st_mtim.tv_sec), static_cast<std::uint64_t>(status.st_mtim.tv_nsec)};
}

/// What a replacement marker says. The lead's move into the parent is what makes the replacement happen: until then
/// the parent holds all that it held, but for a keystone set aside in the scratch folder, and the replacement can be
/// undone; from then on the new version stands, and only finishing it makes it whole.
struct Replacement {
  String lead;
  String keystone;
  /// Whether the lead goes only where nothing of its name stands.
  bool claims = false;
  /// Whether a move has failed after the lead's, so that the old set is to be put back.
  bool restores = false;
  /// Of the lead's file, which keeps it as it moves, so that one that a user has put in its place since is told from
  /// it.
  FileStamp lead_stamp{};
  StringArray removed;
  /// The files of the new version, each with its stamp, so that those that had none of their name before can be taken
  /// away again, and only while they stand as they were moved.
  std::vector<std::pair<String, FileStamp>> moves;
};

std::string ReplacementText(const Replacement& replacement) {
  std::string text = std::string(kReplacementHeader) + "\nlead " + ToUtf8(replacement.lead) + "\nfile";
  for (const std::uint64_t figure : replacement.lead_stamp) text += " " + std::to_string(figure);
  text += "\n";
  if (!replacement.keystone.empty()) text += "keystone " + ToUtf8(replacement.keystone) + "\n";
  if (replacement.claims) text += "claims\n";
  for (const String& name : replacement.removed) text += "removes " + ToUtf8(name) + "\n";
  for (const auto& [name, stamp] : replacement.moves) {
    text += "moves";
    for (const std::uint64_t figure : stamp) text += " " + std::to_string(figure);
    text += " " + ToUtf8(name) + "\n";
  }
  return text;
}

/// The figures of a stamp, each after a space.
bool ParseStamp(std::string_view text, FileStamp* stamp) {
  for (std::uint64_t& figure : *stamp) {
    if (!text.starts_with(' ')) return false;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), figure);
    if (error != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  return text.empty();
}

/// What a marker says, where it says it as `ReplacementText` writes it, with a lead and its file.
std::optional<Replacement> ParseReplacement(std::string_view text) {
  Replacement read;
  bool has_file = false;
  const auto plain = [](std::string_view value, String* name) {
    *name = FromUtf8(value);
    return IsPlainName(*name);
  };
  for (std::size_t at = 0, line_number = 0; at < text.size(); ++line_number) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t space = std::min(line.find(' '), line.size());
    const std::string_view key = line.substr(0, space), value = line.substr(std::min(space + 1, line.size()));
    const std::string_view figures = line.substr(space);
    bool known = false;
    if (line_number == 0) {
      known = line == kReplacementHeader;
    } else if (key == "lead") {
      known = read.lead.empty() && plain(value, &read.lead);
    } else if (key == "keystone") {
      known = read.keystone.empty() && plain(value, &read.keystone);
    } else if (key == "removes") {
      known = plain(value, &read.removed.emplace_back());
    } else if (key == "moves") {
      // The name, which may hold blanks, comes after the figures of its stamp.
      std::size_t name_at = space;
      for (std::size_t figure = 0; figure < std::tuple_size_v<FileStamp> && name_at != std::string_view::npos; ++figure)
        name_at = line.find(' ', name_at + 1);
      auto& [name, stamp] = read.moves.emplace_back();
      known = name_at != std::string_view::npos && ParseStamp(line.substr(space, name_at - space), &stamp) &&
              plain(line.substr(name_at + 1), &name);
    } else if (line == "claims") {
      known = !std::exchange(read.claims, true);
    } else if (line == kRestoresLine) {
      known = !std::exchange(read.restores, true);
    } else if (key == "file") {
      known = !std::exchange(has_file, true) && ParseStamp(figures, &read.lead_stamp);
    }
    if (!known) return std::nullopt;
  }
  if (read.lead.empty() || !has_file) return std::nullopt;
  return read;
}

/// The marker of a scratch folder, and whether it says that the old set is to be put back: S_FALSE where there is
/// none, and a failure where it is not one that this version writes.
HRESULT ReadReplacement(StringView scratch, Replacement* replacement, bool* restoring) {
  const bool renamed =
      !PathExists(JoinPath(scratch, kReplacementMarker)) && PathExists(JoinPath(scratch, kRestoringMarker));
  const String marker = JoinPath(scratch, renamed ? kRestoringMarker : kReplacementMarker);
  if (!PathExists(marker)) return S_FALSE;
  std::string text;
  RETURN_IF_FAILED(ReadFile(marker, &text));
  std::optional<Replacement> read = ParseReplacement(text);
  if (!read) return Failure(E_FAIL, Format(u"\"%s\" is not a marker that this version writes.", marker));
  *restoring = renamed || read->restores;
  *replacement = std::move(*read);
  return S_OK;
}

/// Removes a scratch folder, quietly, so that the failure that a run tells stays the one told. What is set aside in it
/// is only ever files, so a folder found there, one that took a name of the set between the look and the move, is not
/// the run's own: nothing is removed from it, and the scratch folder stays with it, for its user to find. Whether the
/// scratch folder went.
bool RemoveScratch(StringView scratch) {
  const fs::path aside = Native(JoinPath(scratch, kOldFiles));
  std::error_code error, looked;
  // A link in its place leads out of the folder, and goes as any other file of it does.
  if (fs::symlink_status(aside, looked).type() == fs::file_type::directory) {
    for (fs::directory_iterator entry(aside, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
      unlink(entry->path().c_str());
    if (rmdir(aside.c_str()) != 0 && errno != ENOENT) return false;
  }
  fs::remove_all(Native(scratch), error);
  return !error;
}

/// Leaves the files that replace others as a write in place would: refused, with nothing changed, where one of the
/// files of the parent in the way may not be written, and otherwise each with the mode of the one that it replaces,
/// and its owner and group where the process may set them. A new file keeps the usual mode.
HRESULT TakeOverModes(StringView scratch, const StringArray& moved, const StringArray& in_the_way) {
  const StringView parent = ParentPath(scratch);
  for (const String& name : in_the_way) {
    const String old = JoinPath(parent, name);
    if (PathExists(old) && IsReadOnly(old))
      return Failure(E_ACCESSDENIED, Format(u"Cannot write \"%s\": it is read-only.", old));
  }
  for (const String& name : moved) {
    struct stat status {};
    if (stat(ToUtf8(JoinPath(parent, name)).c_str(), &status) != 0) continue;
    const std::string staged = ToUtf8(JoinPath(scratch, name));
    // A process that may not give a file away keeps it as its own, in the old one's group where it may. The owner
    // goes first, since a change of owner clears some bits of the mode.
    [[maybe_unused]] const bool owned = chown(staged.c_str(), status.st_uid, status.st_gid) == 0 ||
                                        chown(staged.c_str(), static_cast<uid_t>(-1), status.st_gid) == 0;
    if (chmod(staged.c_str(), status.st_mode & 07777) != 0) return LastFailure(u"write", JoinPath(parent, name));
  }
  return S_OK;
}

/// The files of a scratch folder, but for its markers, in the order in which they go into place.
HRESULT ListReplacements(StringView scratch, const Replacement& replacement, StringArray* names) {
  RETURN_IF_FAILED(ListFolder(scratch, names));
  std::erase_if(*names, [](const String& name) {
    return name == kReplacementMarker || name == kRestoringMarker || name == kOldFiles;
  });
  const auto rank = [&](const String& name) {
    return name == replacement.lead ? 0 : name == replacement.keystone ? 2 : 1;
  };
  std::ranges::stable_sort(*names, {}, rank);
  return S_OK;
}

/// Sets aside in the scratch folder the files of the parent that a replacement changes, as second names, so that they
/// can be put back should a move fail once the lead has moved; a file system without second names gets copies. The
/// keystone is moved there instead, since the parent is to lack it while the others move. A failure names the file
/// that could not be set aside, and leaves the parent as it was.
HRESULT SetAsideOldFiles(StringView scratch, const Replacement& replacement) {
  const String aside = JoinPath(scratch, kOldFiles);
  const StringView parent = ParentPath(scratch);
  if (mkdir(ToUtf8(aside).c_str(), 0700) != 0 && errno != EEXIST)
    return LastFailure(u"write", JoinPath(parent, replacement.lead));
  StringArray changed = replacement.removed;
  for (const auto& [name, stamp] : replacement.moves) changed.push_back(name);
  KillPointReached("setting files aside");
  for (const String& name : changed) {
    const String old = JoinPath(parent, name), kept = JoinPath(aside, name);
    struct stat status {};
    if (name == replacement.keystone || lstat(ToUtf8(old).c_str(), &status) != 0) continue;
    if (link(ToUtf8(old).c_str(), ToUtf8(kept).c_str()) == 0) continue;
    // Nothing has been written yet, so what is free now was free as the write began.
    if (errno == ENOSPC)
      return Failure(E_FAIL, Format(u"Cannot write \"%s\": %s.", old, DiskFullWith(-1, FreeBytesOnDisk(parent))));
    if (errno != EPERM && errno != ENOTSUP && errno != EMLINK) return LastFailure(u"write", old);
    std::error_code error;
    fs::copy_file(Native(old), Native(kept), error);
    RETURN_IF_FAILED(Outcome(error, u"write", old));
  }
  if (replacement.keystone.empty()) return S_OK;
  std::error_code error;
  fs::rename(Native(JoinPath(parent, replacement.keystone)), Native(JoinPath(aside, replacement.keystone)), error);
  return error == std::errc::no_such_file_or_directory
             ? S_OK
             : Outcome(error, u"write", JoinPath(parent, replacement.keystone));
}

/// Moves what a scratch folder holds into its parent, and removes there what its marker lists. Run again after a kill
/// that fell once the lead had moved, it picks up where the first run stopped. S_FALSE, with nothing moved, when the
/// lead claims its place and something has been made there meanwhile.
HRESULT CompleteReplacement(StringView scratch, const Replacement& replacement) {
  StringArray names;
  RETURN_IF_FAILED(ListReplacements(scratch, replacement, &names));
  const StringView parent = ParentPath(scratch);
  // The old files set aside are freed as the scratch folder goes, after the moves, rather than by each move.
  if (!names.empty() && names.front() == replacement.lead) {
    // From here until the keystone is back, the set does not open. The old files are only set aside, since until the
    // lead has moved nothing is changed for good.
    RETURN_IF_FAILED(SetAsideOldFiles(scratch, replacement));
    KillPointReached("readying files");
    const String from = JoinPath(scratch, replacement.lead), to = JoinPath(parent, replacement.lead);
    const HRESULT moved = replacement.claims ? RenameWithoutReplacing(from, to) : RenamePath(from, to);
    if (moved != S_OK) return moved;
    KillPointReached("replacing files");
    names.erase(names.begin());
  }
  // What the set no longer holds goes while it does not open.
  for (const String& name : replacement.removed) {
    const String path = JoinPath(parent, name);
    if (unlink(ToUtf8(path).c_str()) != 0 && errno != ENOENT) return LastFailure(u"remove", path);
  }
  for (const String& name : names) {
    RETURN_IF_FAILED(RenamePath(JoinPath(scratch, name), JoinPath(parent, name)));
    KillPointReached("replacing files");
  }
  // The new set is whole, whatever becomes of the marker, which goes with the folder in any case; a sweep that finds
  // it finds nothing left to move.
  RemovePath(JoinPath(scratch, kReplacementMarker));
  ClearErrorInfo();
  return S_OK;
}

/// Undoes a replacement whose lead has not moved: the keystone set aside goes back, where the set that it belongs to
/// still stands and nothing has taken its name. The other files set aside are second names of those that stand.
void UndoReplacement(StringView scratch, const Replacement& replacement) {
  const String aside = JoinPath(JoinPath(scratch, kOldFiles), replacement.keystone);
  const StringView parent = ParentPath(scratch);
  if (!replacement.keystone.empty() && PathExists(aside) && PathExists(JoinPath(parent, replacement.lead)))
    RenameWithoutReplacing(aside, JoinPath(parent, replacement.keystone));
  ClearErrorInfo();
}

/// Whether the two paths name one file, as a file and a second name of it do.
bool AreOneFile(StringView first, StringView second) {
  struct stat one {
  }, other{};
  return stat(ToUtf8(first).c_str(), &one) == 0 && stat(ToUtf8(second).c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

/// Whether the file at `path` stands as it was when `stamp` was taken of it.
bool StandsAsStamped(StringView path, const FileStamp& stamp) {
  struct stat status {};
  return stat(ToUtf8(path).c_str(), &status) == 0 && StampOf(status) == stamp;
}

/// Puts back what a replacement whose lead has moved set aside, and takes away the files of the new version that had
/// none of their name before, where they stand as they were moved, so that the parent holds what it held; run again,
/// it picks up where it stopped. The keystone of the new version goes first, and the old one comes back last, only
/// once all the others are back, so that the set does not open while it holds files of both versions. A failure tells
/// of the first file that could not be put back, and the others are put back all the same.
HRESULT RestoreOldFiles(StringView scratch, const Replacement& replacement) {
  const StringView parent = ParentPath(scratch);
  const String aside = JoinPath(scratch, kOldFiles);
  HRESULT outcome = S_OK;
  String first_failure;
  const auto put_back = [&](const String& name, const FileStamp* stamp) {
    const String old = JoinPath(aside, name), place = JoinPath(parent, name);
    std::error_code error;
    if (PathExists(old)) {
      // A file that never moved is one with its second name, which a rename leaves as it is.
      fs::rename(Native(old), Native(place), error);
    } else if (stamp && StandsAsStamped(place, *stamp)) {
      fs::remove(Native(place), error);
    }
    if (const HRESULT put = Outcome(error, u"write", place); FAILED(put)) {
      const String said = TakeErrorInfo(put);
      if (SUCCEEDED(outcome)) std::tie(outcome, first_failure) = std::pair(put, said);
    }
    KillPointReached("restoring files");
  };
  const auto stamp_of = [&](const String& wanted) -> const FileStamp* {
    for (const auto& [name, stamp] : replacement.moves)
      if (name == wanted) return &stamp;
    return nullptr;
  };
  const String& keystone = replacement.keystone;
  if (const FileStamp* stamp = stamp_of(keystone); stamp && StandsAsStamped(JoinPath(parent, keystone), *stamp)) {
    std::error_code error;
    fs::remove(Native(JoinPath(parent, keystone)), error);
    RETURN_IF_FAILED(Outcome(error, u"write", JoinPath(parent, keystone)));
  }
  for (const auto& [name, stamp] : replacement.moves)
    if (name != replacement.lead && name != keystone) put_back(name, &stamp);
  for (const String& name : replacement.removed) put_back(name, nullptr);
  put_back(replacement.lead, &replacement.lead_stamp);
  if (SUCCEEDED(outcome) && !keystone.empty()) put_back(keystone, nullptr);
  return FAILED(outcome) ? Failure(outcome, first_failure) : S_OK;
}

/// The names of the files that a failed restore left where they do not belong: those of the new version that stand in
/// the parent, and the old ones that wait in the scratch folder.
void FilesLeftAside(StringView scratch, const Replacement& replacement, StringArray* new_standing,
                    StringArray* old_kept) {
  const StringView parent = ParentPath(scratch);
  const String aside = JoinPath(scratch, kOldFiles);
  for (const auto& [name, stamp] : replacement.moves)
    if (StandsAsStamped(JoinPath(parent, name), stamp)) new_standing->push_back(name);
  if (FAILED(ListFolder(aside, old_kept))) ClearErrorInfo();
  std::erase_if(*old_kept,
                [&](const String& name) { return AreOneFile(JoinPath(aside, name), JoinPath(parent, name)); });
}

/// The names, each in quotes, as "a", "a" and "b", or "a", "b" and "c".
String QuotedNames(const StringArray& names) {
  StringArray quoted;
  for (const String& name : names) quoted.push_back(Concat(u"\"", name, u"\""));
  if (quoted.size() < 2) return Join(quoted, u"");
  const String last = quoted.back();
  quoted.pop_back();
  return Concat(Join(quoted, u", "), u" and ", last);
}

/// Adds to a scratch folder's marker that the old set is to be put back. Whether it could.
bool MarkRestoring(StringView scratch) {
  const int marker = open(ToUtf8(JoinPath(scratch, kReplacementMarker)).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (marker < 0) return false;
  const bool marked = WriteAll(marker, std::string(kRestoresLine) + "\n") && fdatasync(marker) == 0;
  close(marker);
  return marked;
}

/// `failed`, the failure of a move after the lead's, once the old set is put back, which the marker says first, so that
/// a sweep after a kill puts back the rest rather than finish the new version. Where some of it cannot be put back, the
/// folder is to be kept, and the failure says what is where.
HRESULT PutBackOldSet(StringView scratch, const Replacement& replacement, HRESULT failed, bool* keep) {
  const String failure = TakeErrorInfo(failed);
  const bool marked = MarkRestoring(scratch);
  const HRESULT restored = RestoreOldFiles(scratch, replacement);
  if (SUCCEEDED(restored)) {
    RemovePath(JoinPath(scratch, kReplacementMarker));
    ClearErrorInfo();
    return Failure(failed, Concat(failure, u" Nothing was changed."));
  }
  *keep = true;
  StringArray new_standing, old_kept;
  FilesLeftAside(scratch, replacement, &new_standing, &old_kept);
  const StringView parent = ParentPath(scratch);
  const String standing = new_standing.empty() ? Format(u"no file of the new version is left in \"%s\"", parent)
                                               : Format(u"the new %s %s in \"%s\"", QuotedNames(new_standing),
                                                        new_standing.size() == 1 ? u"stands" : u"stand", parent);
  const String kept = old_kept.empty()
                          ? String(u"none of the old ones is left aside")
                          : Format(u"the old %s %s kept in \"%s\"%s", QuotedNames(old_kept),
                                   old_kept.size() == 1 ? u"is" : u"are", JoinPath(scratch, kOldFiles),
                                   marked ? u", for the next command that opens the folder to put back"
                                          : u", but as the folder could not be marked for them to be put back, the next "
                                            u"command that opens it will finish the new version");
  return Failure(failed, Format(u"%s The files that stood before could not all be put back either: %s So %s, and %s.",
                                failure, TakeErrorInfo(restored), standing, kept));
}

/// Ends what a dead process left in a scratch folder, and tells whether the folder may go. A replacement whose lead has
/// not moved changed nothing, and is undone, so that a killed run changes nothing. One whose lead has moved stands, and
/// is finished while that lead stands in the parent: once a user has removed or replaced it, the rest of that version
/// goes with the folder rather than come back beside what the user left. One whose run failed after the lead had moved,
/// and so told that nothing changed, is put back likewise, while that lead stands or the old one is back: the folder
/// stays while some of the old set cannot be.
bool SettleReplacement(StringView scratch) {
  Replacement replacement;
  bool restoring = false;
  const HRESULT read = ReadReplacement(scratch, &replacement, &restoring);
  if (read != S_OK) return read == S_FALSE;
  struct stat lead {};
  const bool stands = stat(ToUtf8(JoinPath(ParentPath(scratch), replacement.lead)).c_str(), &lead) == 0 &&
                      StampOf(lead) == replacement.lead_stamp;
  if (restoring) {
    const bool is_back = !PathExists(JoinPath(JoinPath(scratch, kOldFiles), replacement.lead));
    return (!stands && !is_back) || SUCCEEDED(RestoreOldFiles(scratch, replacement));
  }
  if (PathExists(JoinPath(scratch, replacement.lead))) {
    UndoReplacement(scratch, replacement);
    return true;
  }
  return !stands || SUCCEEDED(CompleteReplacement(scratch, replacement));
}

}  // namespace

String JoinPath(StringView folder, StringView name) {
  if (folder.empty() || kSeparators.find(folder.back()) != StringView::npos) return Concat(folder, name);
  return Concat(folder, u"/", name);
}

StringView ParentPath(StringView path) {
  const std::size_t at = path.find_last_of(kSeparators);
  return at == StringView::npos ? StringView() : path.substr(0, std::max<std::size_t>(at, 1));
}

StringView FileName(StringView path) { return path.substr(path.find_last_of(kSeparators) + 1); }

StringView FileExtension(StringView path) {
  const StringView name = FileName(path);
  const std::size_t at = name.rfind(u'.');
  return at == StringView::npos ? StringView() : name.substr(at + 1);
}

bool HasExtension(StringView path, StringView extension) { return EqualsIgnoringCase(FileExtension(path), extension); }

StringView WithoutExtension(StringView path) {
  const StringView extension = FileExtension(path);
  return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

String AbsolutePath(StringView path) {
  std::error_code error;
  String absolute = FromUtf8(fs::absolute(path.empty() ? "." : Native(path), error).lexically_normal().native());
  if (absolute.size() > 1 && absolute.back() == u'/') absolute.pop_back();
  return absolute;
}

bool IsPlainName(StringView name) {
  return !name.empty() && name != u"." && name.find_first_of(kSeparators) == StringView::npos &&
         name.find(u"..") == StringView::npos && name.find(u'\0') == StringView::npos;
}

bool PathIsURL(StringView text) {
  const std::size_t end = text.find(u"://");
  return end != StringView::npos && end > 1 &&
         ToLower(text.substr(0, end)).find_first_not_of(u"abcdefghijklmnopqrstuvwxyz0123456789+-.") == String::npos;
}

bool PathExists(StringView path) {
  std::error_code error;
  return fs::exists(Native(path), error);
}

bool IsFolder(StringView path) {
  std::error_code error;
  return fs::is_directory(Native(path), error);
}

bool IsReadOnly(StringView path) {
  return access(Native(path).c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM);
}

HRESULT RefuseUnlessFile(StringView path, StringView action) {
  struct stat found {}, target {};
  if (lstat(ToUtf8(path).c_str(), &found) != 0) return errno == ENOENT ? S_OK : LastFailure(action, path);
  const bool is_link = S_ISLNK(found.st_mode);
  const bool leads = !is_link || stat(ToUtf8(path).c_str(), &target) == 0;
  const mode_t mode = is_link ? target.st_mode : found.st_mode;
  if (leads && S_ISREG(mode)) return S_OK;
  const StringView what = !leads          ? u"it is a link that leads to nothing"
                          : S_ISDIR(mode) ? (is_link ? u"it is a link to a folder" : u"it is a folder")
                                          : u"it is not a file";
  return Failure(E_FAIL, Format(u"Cannot %s \"%s\": %s.", action, path, what));
}

StringView NoRoomReason(int error) {
  if (error == EFBIG) return u"the file would grow past the largest size allowed";
  return error == ENOSPC || error == EDQUOT ? u"the disk is full" : u"";
}

namespace {

constexpr std::int64_t kKilobyte = 1024, kMegabyte = 1024 * kKilobyte;

// Each figure in whole kilobytes below a megabyte, else in tenths of one, so that a little room left reads as what it
// is rather than as 0.0 MB. A figure rounded up to a whole megabyte is told as one.
String Kilobytes(std::int64_t count) { return Format(u"%d KB", count); }
String Megabytes(std::int64_t tenths) { return Format(u"%.1f MB", static_cast<double>(tenths) / 10.0); }

/// Rounded down.
String FreeText(std::int64_t free) {
  free = std::max<std::int64_t>(free, 0);
  return free < kMegabyte ? Kilobytes(free / kKilobyte) : Megabytes(free * 10 / kMegabyte);
}

}  // namespace

String DiskFullWith(std::int64_t needed, std::int64_t free) {
  const String free_text = FreeText(free);
  if (needed < 0) return Format(u"the disk is full, with %s free and more needed, how much is not known", free_text);
  const std::int64_t needed_kilobytes = (needed + kKilobyte - 1) / kKilobyte;
  const String needed_text = needed_kilobytes * kKilobyte < kMegabyte
                                 ? Kilobytes(needed_kilobytes)
                                 : Megabytes((needed * 10 + kMegabyte - 1) / kMegabyte);
  return Format(u"the disk is full, with %s more needed and %s free", needed_text, free_text);
}

String DiskFullBeyond(std::int64_t free) {
  return Format(
      u"the disk is full, as the write needed more than the %s that were free as it began, how much more is "
      u"not known",
      FreeText(free));
}

std::int64_t FreeBytesOnDisk(StringView path) {
  struct statvfs disk {};
  if (statvfs(Native(path).c_str(), &disk) != 0) return -1;
  return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

HRESULT CreateFolders(StringView path) {
  std::error_code error;
  if (!path.empty()) fs::create_directories(Native(path), error);
  return Outcome(error, u"create", path);
}

HRESULT RemovePath(StringView path) {
  std::error_code error;
  fs::remove_all(Native(path), error);
  return Outcome(error, u"remove", path);
}

HRESULT RenamePath(StringView from, StringView to) {
  std::error_code error;
  fs::rename(Native(from), Native(to), error);
  return Outcome(error, u"write", to);
}

HRESULT ListFolder(StringView folder, StringArray* names) {
  names->clear();
  std::error_code error;
  for (fs::directory_iterator entry(Native(folder), error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    if (IsUtf8(entry->path().filename().native())) names->push_back(FromUtf8(entry->path().filename().native()));
  }
  std::sort(names->begin(), names->end());
  return Outcome(error, u"list", folder);
}

StringArray NamesNotUtf8(StringView folder) {
  StringArray names;
  std::error_code error;
  for (fs::directory_iterator entry(Native(folder), error); !error && entry != fs::directory_iterator();
       entry.increment(error)) {
    const std::string name = entry->path().filename().native();
    if (!IsUtf8(name)) names.push_back(EscapedUtf8(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

HRESULT ReadFile(StringView path, std::string* bytes) {
  return ReadFile(path, bytes, std::numeric_limits<std::size_t>::max());
}

HRESULT ReadFile(StringView path, std::string* bytes, std::size_t largest, ITrackCancel* cancel) {
  if (!cancel) cancel = UntrackedWorkScope::Tracker();
  // Opened without waiting, since a pipe with no writer yet would hold the open until one came.
  const int file = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return LastFailure(u"read", path);
  const ScopeExit close_file([&] { close(file); });

  bytes->clear();
  char block[1 << 16];
  while (true) {
    // A pipe is waited on a little at a time, so that a cancel is heard. Until a writer has come and gone, a pipe
    // reads as ended even though nothing was written, so it is read only once the wait says there is something.
    pollfd wait{file, POLLIN, 0};
    const int ready = poll(&wait, 1, kCancelCheckMilliseconds);
    if (ready < 0 && errno != EINTR) return LastFailure(u"read", path);
    if (ready <= 0) {
      if (IsCancelled(cancel)) return Failure(E_ABORT, u"Cancelled.");
      continue;
    }
    const ssize_t size = read(file, block, sizeof block);
    if (size == 0) break;
    if (size < 0 && errno != EINTR && errno != EAGAIN) return LastFailure(u"read", path);
    if (size > 0) bytes->append(block, static_cast<std::size_t>(size));
    if (bytes->size() > largest) {
      bytes->clear();
      return S_FALSE;
    }
  }
  return S_OK;
}

HRESULT WriteFile(StringView path, std::string_view bytes) {
  const String draft = Concat(path, u".", RandomTag(), u".tmp");
  const int file = open(Native(draft).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) return LastFailure(u"write", path);
  const ScopeExit clean_up([&] {
    close(file);
    unlink(Native(draft).c_str());
  });
  if (!WriteAll(file, bytes) || fsync(file) != 0) return LastFailure(u"write", path);
  return RenamePath(draft, path);
}

namespace {

/// Where `TempFolder` is, whether or not it stands: empty where the system has no temporary folder.
fs::path TempFolderPath() {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error) / ("trellion-" + std::to_string(geteuid()));
  return error ? fs::path() : folder;
}

}  // namespace

String TempFolder() {
  const fs::path folder = TempFolderPath();
  if (folder.empty()) return {};
  mkdir(folder.c_str(), kPrivateFolder);
  // Anyone can make something of this name first, so see what is really there.
  struct stat status {};
  if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid()) return {};
  if ((status.st_mode & 0777) != kPrivateFolder && chmod(folder.c_str(), kPrivateFolder) != 0) return {};
  return FromUtf8(folder.native());
}

String GetTempName(StringView prefix, StringView extension) {
  const String folder = TempFolder();
  if (folder.empty()) return {};
  String path;
  do {
    const String suffix = Concat(u"_", RandomTag(), extension.empty() ? u"" : u".", extension);
    path = JoinPath(folder, Concat(FittingPrefix(FileName(prefix), ToUtf8(suffix).size()), suffix));
  } while (PathExists(path));
  return path;
}

ScratchFolder::ScratchFolder(StringView parent) {
  parent_ = parent.empty() ? TempFolder() : AbsolutePath(parent);
  error_ = ENOENT;
  if (parent_.empty()) return;
  SweepScratchFolders(parent_);
  // The owner file is made and locked before the folder, so that wherever a kill falls, what it leaves either has an
  // owner file whose lock died with it, for the next sweep to take, or is an owner file alone.
  for (int tries = 0; tries < kScratchTries && path_.empty(); ++tries) {
    const String path = JoinPath(parent_, Concat(kScratchPrefix, RandomTag()));
    const int lock = LockScratch(path, true);
    error_ = errno;
    if (lock < 0) continue;
    KillPointReached("making a scratch folder");
    if (mkdir(ToUtf8(path).c_str(), 0700) == 0) {
      lock_ = lock;
      path_ = path;
      error_ = 0;
      return;
    }
    error_ = errno;
    unlink(ToUtf8(OwnerFile(path)).c_str());
    close(lock);
    // A folder of that name that has no owner file belongs to another program, which may be using it.
    if (error_ != EEXIST) return;
  }
}

HRESULT ScratchFolder::Unmade(StringView action, StringView target) const {
  if (!path_.empty()) return S_OK;
  const bool read_only = error_ == EROFS || error_ == EACCES || error_ == EPERM || IsReadOnly(parent_);
  const StringView no_room = NoRoomReason(error_);
  // Nothing was written, so what is free now was free as the write began.
  const std::int64_t free = error_ == ENOSPC ? FreeBytesOnDisk(parent_) : -1;
  const String reason = free >= 0            ? DiskFullWith(-1, free)
                        : !no_room.empty() ? String(no_room)
                        : read_only      ? String(u"its folder is read-only")
                                         : FromUtf8(std::generic_category().message(error_));
  return Failure(read_only ? E_ACCESSDENIED : E_FAIL, Format(u"Cannot %s \"%s\": %s.", action, target, reason));
}

ScratchFolder::~ScratchFolder() {
  // One that holds old files that could not be put back stays with its owner file, which tells the next sweep that it
  // is ours to settle once its lock is gone.
  if (!path_.empty() && !kept_) kept_ = !RemoveScratch(path_);
  if (lock_ < 0) return;
  if (!kept_) unlink(ToUtf8(OwnerFile(path_)).c_str());
  close(lock_);
}

HRESULT ScratchFolder::ReplaceInParent(const StringArray& removed, StringView claimed, const SetOrder& order) {
  RETURN_IF_FAILED(FlushReplacements(path_));
  Replacement replacement{.lead = String(claimed.empty() ? StringView(order.lead) : claimed),
                          .keystone = order.keystone,
                          .claims = !claimed.empty()};
  for (const String& name : removed)
    if (IsPlainName(name)) replacement.removed.push_back(name);
  StringArray names;
  RETURN_IF_FAILED(ListReplacements(path_, replacement, &names));
  if (names.empty())
    return Failure(E_UNEXPECTED, Format(u"Nothing was written to put into \"%s\".", ParentPath(path_)));
  // The first that goes, whether named or not, is the one whose move makes the replacement happen.
  replacement.lead = names.front();
  StringArray in_the_way = replacement.removed;
  in_the_way.insert(in_the_way.end(), names.begin(), names.end());
  for (const String& name : in_the_way) RETURN_IF_FAILED(RefuseUnlessFile(JoinPath(ParentPath(path_), name), u"write"));
  RETURN_IF_FAILED(TakeOverModes(path_, names, in_the_way));
  for (const String& name : names) {
    struct stat status {};
    if (stat(ToUtf8(JoinPath(path_, name)).c_str(), &status) != 0)
      return LastFailure(u"write", JoinPath(ParentPath(path_), name));
    replacement.moves.emplace_back(name, StampOf(status));
  }
  struct stat lead {};
  if (stat(ToUtf8(JoinPath(path_, replacement.lead)).c_str(), &lead) != 0)
    return LastFailure(u"write", JoinPath(ParentPath(path_), replacement.lead));
  replacement.lead_stamp = StampOf(lead);
  // The marker is the system's own, so a failure to write it names the file that it was to put in place.
  const String marker = JoinPath(path_, kReplacementMarker);
  RETURN_IF_FAILED(NamingPlace(WriteFile(marker, ReplacementText(replacement)), marker,
                               JoinPath(ParentPath(path_), replacement.lead)));
  const HRESULT placed = CompleteReplacement(path_, replacement);
  if (placed == S_OK) return S_OK;
  if (PathExists(JoinPath(path_, replacement.lead))) {
    const String said = TakeErrorInfo(placed);
    UndoReplacement(path_, replacement);
    return said.empty() ? placed : Failure(placed, said);
  }
  return PutBackOldSet(path_, replacement, placed, &kept_);
}

namespace {

/// A folder that has no owner file was made by a program that keeps none, which may still be using it, so it is taken
/// as left behind only once nothing has changed in it for a good while.
bool IsLongUntouched(const String& path) {
  constexpr auto kUntouched = std::chrono::hours(1);
  struct stat status {};
  if (stat(ToUtf8(path).c_str(), &status) != 0) return false;
  const auto changed = std::chrono::system_clock::from_time_t(status.st_mtime);
  return std::chrono::system_clock::now() - changed > kUntouched;
}

}  // namespace

HRESULT NamingPlace(HRESULT result, StringView staged, StringView place) {
  if (SUCCEEDED(result)) return result;
  const String description = TakeErrorInfo(result);
  return description.empty() ? result : Failure(result, ReplaceAll(description, staged, place));
}

std::size_t ScratchNameLength() { return 1 + kScratchPrefix.size() + RandomTag().size(); }

HRESULT PathTooLong(StringView action, StringView path, std::size_t length, StringView taker, std::size_t longest,
                    StringView what, std::size_t added, StringView added_by) {
  const String start = Format(u"Cannot %s \"%s\": its path is too long, of %s bytes from the root, where ", action, path,
                              length);
  if (added == 0) {
    return Failure(E_INVALIDARG,
                   Format(u"%s%s takes at most %s for %s. Give a shorter path.", start, taker, longest, what));
  }
  return Failure(E_INVALIDARG, Format(u"%sat most %s can be taken: %s takes %s for %s, and %s adds %s. Give a shorter "
                                      u"path.",
                                      start, longest > added ? longest - added : 0, taker, longest, what, added_by,
                                      added));
}

std::size_t LongestFileName(StringView folder) {
  std::error_code error;
  fs::path standing = Native(AbsolutePath(folder));
  while (standing.has_relative_path() && !fs::is_directory(standing, error)) standing = standing.parent_path();
  const long longest = pathconf(standing.c_str(), _PC_NAME_MAX);
  return longest > 0 ? static_cast<std::size_t>(longest) : kLongestFileName;
}

HRESULT NameTooLong(StringView action, StringView path, std::size_t length, std::size_t longest, std::size_t added,
                    StringView added_by) {
  const String start = Format(u"Cannot %s \"%s\": its name is too long, of %s bytes, where ", action, path, length);
  if (added == 0) {
    return Failure(E_INVALIDARG, Format(u"%sits folder takes at most %s for the name of a file. Give a shorter name.",
                                        start, longest));
  }
  return Failure(E_INVALIDARG, Format(u"%sat most %s can be taken: its folder takes %s for the name of a file, and %s "
                                      u"adds %s. Give a shorter name.",
                                      start, longest > added ? longest - added : 0, longest, added_by, added));
}

void SweepScratchFolders(StringView folder) {
  StringArray names;
  if (FAILED(ListFolder(folder, &names))) return ClearErrorInfo();
  for (const String& name : names) {
    if (!name.starts_with(kScratchPrefix)) continue;
    // A link is never ours, and what it leads to may lie anywhere: neither it nor what it leads to is touched.
    const String entry = JoinPath(folder, name);
    if (IsLink(entry) || (!name.ends_with(kOwnerEnding) && IsLink(OwnerFile(entry)))) continue;
    // A maker killed after locking its owner file and before making its folder, or as it removed them, leaves the owner
    // file alone.
    // Only an owner file that begins as ours tells that the folder is ours; a folder that has none is taken as one
    // that a program that keeps none made. An owner file alone goes only where it is ours or empty.
    const bool is_owner = name.ends_with(kOwnerEnding);
    const String path = JoinPath(folder, is_owner ? WithoutExtension(name) : StringView(name));
    const bool owned = BeginsWith(OwnerFile(path), kOwnerHeader, is_owner);
    if (is_owner && (IsFolder(path) || !owned)) continue;
    if (!is_owner && !owned && !IsLongUntouched(path)) continue;
    const int lock = LockScratch(path);
    if (lock < 0) continue;
    const bool is_done = SettleReplacement(path);
    if (is_done && RemoveScratch(path) && BeginsWith(OwnerFile(path), kOwnerHeader, true))
      unlink(ToUtf8(OwnerFile(path)).c_str());
    ClearErrorInfo();
    close(lock);
  }
}

void SweepTempFolder() {
  const fs::path folder = TempFolderPath();
  if (folder.empty()) return;
  // Most commands find it missing or empty, and pay for no more than opening it and reading it through. A link in
  // its place is not followed, and a folder that another user made there is not ours to sweep.
  const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) return;
  const ScopeExit close_it([&] { close(opened); });
  const std::string prefix = ToUtf8(kScratchPrefix);
  alignas(dirent64) char block[8192];
  bool holds_scratch = false;
  for (ssize_t size; !holds_scratch && (size = getdents64(opened, block, sizeof block)) > 0;) {
    for (ssize_t at = 0; at < size && !holds_scratch;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      holds_scratch = std::string_view(entry->d_name).starts_with(prefix);
      at += entry->d_reclen;
    }
  }
  struct stat status {};
  if (holds_scratch && fstat(opened, &status) == 0 && status.st_uid == geteuid())
    SweepScratchFolders(FromUtf8(folder.native()));
}

namespace {

/// Whether another process holds a lock on a part of the file, as SQLite does on a database that it has open.
bool IsLockedByOther(const fs::path& file) {
  const int opened = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  const bool locked = fcntl(opened, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(opened);
  return locked;
}

bool HoldsLockedFile(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator entry(folder, error); !error && entry != fs::recursive_directory_iterator();
       entry.increment(error)) {
    if (entry->is_regular_file(error) && IsLockedByOther(entry->path())) return true;
  }
  return false;
}

constexpr StringView kUnfinishedEnding = u".unfinished";
/// The first line of a mark, so that a file of the same name that a user keeps is never taken for one.
constexpr StringView kUnfinishedHeader = u"Trellion folders unfinished, 1";
constexpr std::size_t kLargestMark = 1 << 16;

String UnfinishedMark(StringView folder) { return Concat(folder, kUnfinishedEnding); }

/// Whether the file that `opened` is open on still stands at `path`.
bool StandsAt(int opened, const String& path) {
  struct stat held {}, named {};
  return fstat(opened, &held) == 0 && stat(ToUtf8(path).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

bool IsWithin(StringView path, StringView folder) {
  return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == u'/');
}

/// The last line of a mark whose folder stood, empty, before the run: the run made only what is in it.
constexpr StringView kFolderStood = u"folder stood";

/// What a mark says: the folder made, the workspace that the folders lead to, the beginning of the names of the
/// files that the workspace holds when nothing has been written to it, and whether the folder made stood before as
/// the empty folder of the workspace, and so stays when what was made in it goes.
struct MarkedFolders {
  String made;
  String workspace;
  String prefix;
  bool folder_stood = false;
};

std::string MarkText(const MarkedFolders& marked) {
  const String stood = marked.folder_stood ? Concat(kFolderStood, u"\n") : String();
  return ToUtf8(
      Concat(kUnfinishedHeader, u"\n", marked.made, u"\n", marked.workspace, u"\n", marked.prefix, u"\n", stood));
}

/// The mark beside `folder`, when it is one that a run wrote for that very folder.
std::optional<MarkedFolders> ReadMark(const String& folder) {
  std::string text;
  struct stat found {};
  // Neither a link nor a file that may never end is read, whoever put it there.
  if (lstat(ToUtf8(UnfinishedMark(folder)).c_str(), &found) != 0 || !S_ISREG(found.st_mode) ||
      FAILED(ReadFile(UnfinishedMark(folder), &text, kLargestMark))) {
    ClearErrorInfo();
    return std::nullopt;
  }
  const StringArray lines = Split(FromUtf8(text), u'\n');
  const bool folder_stood = lines.size() == 6 && lines[4] == kFolderStood;
  if (lines.size() != (folder_stood ? 6 : 5) || lines[0] != kUnfinishedHeader || !lines.back().empty())
    return std::nullopt;
  MarkedFolders marked{lines[1], lines[2], lines[3], folder_stood};
  if (marked.made != folder || !IsWithin(marked.workspace, marked.made)) return std::nullopt;
  if (marked.folder_stood && marked.made != marked.workspace) return std::nullopt;
  return marked;
}

/// Makes the mark whole under its name, only where nothing of that name stands yet, and returns a lock on it, or -1.
/// It is written unnamed first where the file system allows it, so that a kill never leaves half a mark.
int WriteMark(const MarkedFolders& marked, bool is_unnamed = true) {
  const std::string path = ToUtf8(UnfinishedMark(marked.made)), text = MarkText(marked);
  const int mark = is_unnamed ? open(ToUtf8(ParentPath(marked.made)).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                              : open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (mark < 0) return is_unnamed ? WriteMark(marked, false) : -1;
  const bool is_written = flock(mark, LOCK_EX | LOCK_NB) == 0 && WriteAll(mark, text);
  const std::string unnamed = "/proc/self/fd/" + std::to_string(mark);
  const bool is_named = is_written && (!is_unnamed || linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(),
                                                             AT_SYMLINK_FOLLOW) == 0);
  if (is_named) return mark;
  const bool is_taken = is_written && errno == EEXIST;
  if (!is_unnamed) unlink(path.c_str());
  close(mark);
  return is_unnamed && !is_taken ? WriteMark(marked, false) : -1;
}

/// Quietly, so that what the run failed of stays the failure told. A folder that stood before the run keeps standing,
/// emptied.
void RemoveUnlessInUse(const String& folder, bool folder_stood) {
  if (HoldsLockedFile(Native(folder))) return;
  std::error_code error;
  if (!folder_stood) {
    fs::remove_all(Native(folder), error);
  } else {
    for (fs::directory_iterator entry(Native(folder), error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
      std::error_code ignored;
      fs::remove_all(entry->path(), ignored);
    }
  }
  if (!PathExists(folder) || (folder_stood && fs::is_empty(Native(folder), error)))
    unlink(ToUtf8(UnfinishedMark(folder)).c_str());
}

/// Whether `made` holds nothing but the folders on the way to `place`, and in that one only files whose names begin
/// with `prefix`: none when it is empty.
bool HoldsNothingButTheWay(const String& made, const String& place, StringView prefix) {
  if (made.empty() || !IsWithin(place, made)) return false;
  std::error_code error;
  for (fs::recursive_directory_iterator entry(Native(made), error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const String found = FromUtf8(entry->path().native());
    const bool is_on_the_way = IsWithin(place, found) && found != place && entry->is_directory(error);
    const bool is_admitted = ParentPath(found) == StringView(place) && !prefix.empty() &&
                             FileName(found).starts_with(prefix) && entry->is_regular_file(error);
    const bool is_place = found == place && entry->is_directory(error);
    if (!is_on_the_way && !is_admitted && !is_place) return false;
  }
  return !error;
}

/// Removes the files that the workspace holds of itself, then the folders from it up to the one made. A folder that
/// has gained anything meanwhile is not empty, and stays with all on the way to it.
void RemoveTheWay(const MarkedFolders& marked) {
  StringArray names;
  if (IsFolder(marked.workspace) && SUCCEEDED(ListFolder(marked.workspace, &names)) && !marked.prefix.empty()) {
    for (const String& name : names)
      if (name.starts_with(marked.prefix)) unlink(ToUtf8(JoinPath(marked.workspace, name)).c_str());
  }
  ClearErrorInfo();
  for (String step = marked.workspace; IsWithin(step, marked.made); step = String(ParentPath(step))) {
    if (marked.folder_stood && step == marked.made) return;
    if (PathExists(step) && rmdir(ToUtf8(step).c_str()) != 0) return;
  }
}

}  // namespace

bool IsEmptyFolder(StringView path) {
  std::error_code error;
  return IsFolder(path) && fs::is_empty(Native(path), error) && !error;
}

UnfinishedFolders::UnfinishedFolders(StringView workspace, StringView prefix) {
  const String absolute = AbsolutePath(workspace);
  String made;
  for (StringView step = absolute; !FileName(step).empty() && !PathExists(step); step = ParentPath(step)) made = step;
  // A workspace that keeps files of its own, and whose folder stands empty, is made in that folder: what the run makes
  // is those files, and the folder stays as the user made it.
  folder_stood_ = made.empty() && !prefix.empty() && IsEmptyFolder(absolute);
  if (folder_stood_) made = absolute;
  // The mark comes before the folders, so that they never stand unmarked. A file of its name that stands already is
  // not ours to take.
  if (made.empty() || (lock_ = WriteMark({made, absolute, String(prefix), folder_stood_})) < 0) return;
  made_ = std::move(made);
  workspace_ = absolute;
  prefix_ = prefix;
}

UnfinishedFolders::~UnfinishedFolders() {
  if (lock_ < 0) return;
  // Only a run that is killed leaves its mark.
  if (StandsAt(lock_, UnfinishedMark(made_))) unlink(ToUtf8(UnfinishedMark(made_)).c_str());
  close(lock_);
}

void UnfinishedFolders::Remove() const {
  if (lock_ >= 0 && StandsAt(lock_, UnfinishedMark(made_))) RemoveUnlessInUse(made_, folder_stood_);
}

bool UnfinishedFolders::HoldsNothingElse() const { return HoldsNothingButTheWay(made_, workspace_, prefix_); }

void SweepUnfinishedFolders(StringView path, const std::function<bool(StringView)>& is_unwritten) {
  const String absolute = AbsolutePath(path);
  for (String step = absolute; !FileName(step).empty(); step = String(ParentPath(step))) {
    const std::optional<MarkedFolders> marked = ReadMark(step);
    if (!marked) continue;
    // A lock that can be had is one whose holder has died.
    const int lock = LockFile(UnfinishedMark(step));
    if (lock < 0) continue;
    // A run killed as it staged its workspace left the scratch folder that it staged it in, on the way.
    for (String inner = marked->workspace; IsWithin(inner, marked->made); inner = String(ParentPath(inner)))
      if (IsFolder(inner)) SweepScratchFolders(inner);
    // Only while it is still nothing but what the run makes: anything else stays, and the mark alone goes.
    const bool is_untouched = !PathExists(marked->made) ||
                              (HoldsNothingButTheWay(marked->made, marked->workspace, marked->prefix) &&
                               !HoldsLockedFile(Native(marked->made)) &&
                               (!PathExists(marked->workspace) || is_unwritten(marked->workspace)));
    if (is_untouched) RemoveTheWay(*marked);
    if (StandsAt(lock, UnfinishedMark(step))) unlink(ToUtf8(UnfinishedMark(step)).c_str());
    close(lock);
  }
}

void FinishFolders(StringView path) {
  const String absolute = AbsolutePath(path);
  for (String step = absolute; !FileName(step).empty(); step = String(ParentPath(step)))
    if (ReadMark(step)) unlink(ToUtf8(UnfinishedMark(step)).c_str());
}

StagedFolders::StagedFolders(StringView path) {
  const String absolute = AbsolutePath(path);
  for (StringView step = absolute; !FileName(step).empty() && !PathExists(step); step = ParentPath(step)) final_ = step;
  if (final_.empty()) return;
  if (scratch_.emplace(ParentPath(final_)).Path().empty()) {
    final_.clear();
    return;
  }
  staged_ = JoinPath(scratch_->Path(), FileName(final_));
}

HRESULT StagedFolders::Unmade(StringView action, StringView target) const {
  return scratch_ ? scratch_->Unmade(action, target) : S_OK;
}

String StagedFolders::Stage(StringView path) const {
  const String absolute = AbsolutePath(path);
  const StringView within = StringView(absolute).substr(std::min(final_.size(), absolute.size()));
  const bool is_inside = !final_.empty() && absolute.starts_with(final_) && (within.empty() || within[0] == u'/');
  return is_inside ? Concat(staged_, within) : String(path);
}

String StagedFolders::Unstage(StringView text) const {
  return final_.empty() ? String(text) : ReplaceAll(text, staged_, final_);
}

HRESULT StagedFolders::Unstage(HRESULT result) const {
  return final_.empty() ? result : NamingPlace(result, staged_, final_);
}

HRESULT StagedFolders::Place() const {
  if (final_.empty() || !PathExists(staged_)) return S_OK;
  // A rename never replaces a folder that holds something, so what another run made meanwhile stays.
  const HRESULT renamed = RenamePath(staged_, final_);
  if (SUCCEEDED(renamed) || !PathExists(final_)) return renamed;
  ClearErrorInfo();
  return S_FALSE;
}

String SettingsFolder() {
  if (String home = EnvironmentVariable("TRELLION_HOME"); !home.empty()) return home;
  const String configuration = EnvironmentVariable("XDG_CONFIG_HOME");
  return JoinPath(configuration.empty() ? JoinPath(EnvironmentVariable("HOME"), u".config") : configuration,
                  u"trellion");
}

String LibraryFolder() {
  static const String folder(ParentPath(GetModuleFileName(&kSeparators)));
  return folder;
}

String EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value ? FromUtf8(value) : String();
}

}  // namespace trellion
