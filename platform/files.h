#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

struct ITrackCancel;

// Paths as text. Both "/" and "\" separate, as in catalog paths.

String JoinPath(StringView folder, StringView name);
/// Empty for a bare name.
StringView ParentPath(StringView path);
StringView FileName(StringView path);
/// Without its point; empty when there is none.
StringView FileExtension(StringView path);
/// `extension` is given without its point, and compared without regard to case.
bool HasExtension(StringView path, StringView extension);
StringView WithoutExtension(StringView path);
/// Absolute, with "/" for separators and no "." or ".." left.
String AbsolutePath(StringView path);
/// Whether `name` can only mean something directly inside a folder: it is not empty and has no separator and no "..".
bool IsPlainName(StringView name);
/// Whether the text begins with a scheme and "://".
bool PathIsURL(StringView text);

bool PathExists(StringView path);
bool IsFolder(StringView path);
/// Whether it is a folder that holds nothing.
bool IsEmptyFolder(StringView path);
/// Whether the file or folder is there, and this process may not change it: it is on a read-only mount, or its
/// permissions forbid it.
bool IsReadOnly(StringView path);
/// S_OK where nothing stands at `path`, or a file, or a link to one; otherwise a failure to `action` it that says what
/// it is, as "it is a folder".
HRESULT RefuseUnlessFile(StringView path, StringView action);
/// What a write that failed with the system's error number `error` found, in a message's words, such as "the disk is
/// full"; empty where it did not fail for want of room.
StringView NoRoomReason(int error);
/// That the disk is full, with how much a write needs, rounded up, and how much is free, rounded down, each in KB below
/// a megabyte and in tenths of MB above, as "the disk is full, with 2.7 MB more needed and 300 KB free": the two never
/// read as the same, nor the one needed as fitting in the other. A `needed` below 0 stands for an amount not known,
/// which the text says.
String DiskFullWith(std::int64_t needed, std::int64_t free);
/// That the disk is full for a write that stopped on its way, having taken the `free` bytes that were free as it began,
/// which it gave back as it failed, told in the same units, as "the disk is full, as the write needed more than the
/// 2.7 MB that were free as it began, how much more is not known": what is free once it failed reads as plenty, though
/// it was too little.
String DiskFullBeyond(std::int64_t free);
/// The bytes free to this process on the disk that holds `path`, a file or folder; -1 where that cannot be told.
std::int64_t FreeBytesOnDisk(StringView path);
HRESULT CreateFolders(StringView path);
/// A file or a whole folder; one that is not there counts as removed.
HRESULT RemovePath(StringView path);
HRESULT RenamePath(StringView from, StringView to);
/// The names in a folder, sorted. A name that is not UTF-8 is left out, since no path made of its text would lead back.
HRESULT ListFolder(StringView folder, StringArray* names);
/// The names in a folder that `ListFolder` leaves out, escaped as `EscapedUtf8` does, sorted; none where it cannot be
/// read.
StringArray NamesNotUtf8(StringView folder);

HRESULT ReadFile(StringView path, std::string* bytes);
/// The same for a file that may be endless, such as a device: S_FALSE, with `bytes` empty, once it holds more than
/// `largest` bytes. A pipe that has nothing to read yet is waited on until `cancel`, or failing it the tracker of the
/// innermost UntrackedWorkScope, is cancelled: E_ABORT then.
HRESULT ReadFile(StringView path, std::string* bytes, std::size_t largest, ITrackCancel* cancel = nullptr);
/// Writes beside the file's place and renames, so a reader sees the old contents or the new.
HRESULT WriteFile(StringView path, std::string_view bytes);

/// This user's own temporary folder, which nobody else can enter. Empty when there can be none.
String TempFolder();
/// A path in `TempFolder` that is not in use.
String GetTempName(StringView prefix, StringView extension);

/// How the files of a set, such as those of a shapefile, go into place together. They cannot be renamed at once, so a
/// reader that opens them meanwhile may find some of each version.
struct SetOrder {
  /// Goes into place first: the file that a reader opens first.
  String lead;
  /// Taken away before anything else changes, and put into place last: the file without which the set does not open,
  /// so that a reader that comes in between fails, rather than take files of two versions for one set.
  String keystone;
};

/// A fresh private folder, removed with all that is in it at the end of the scope. The process holds a lock on it
/// while it lasts, so that `SweepScratchFolders` can tell one whose maker has died.
class ScratchFolder {
 public:
  /// In `parent`, by default in `TempFolder`, after sweeping what dead processes left there.
  explicit ScratchFolder(StringView parent = {});
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  /// Empty when the folder could not be made.
  const String& Path() const { return path_; }
  /// S_OK where the folder was made; otherwise why not, told as a failure to `action` `target`, the place that it
  /// was to stage, since the folder is the system's own: that the disk is full, that the folder is read-only, or the
  /// system's reason.
  HRESULT Unmade(StringView action, StringView target) const;

  /// Moves all that it holds into its parent, over what has the same names there, and removes the files `removed`
  /// from the parent: as a set. The files are on the disk before the first of them moves, and then move back to back,
  /// in `order`. Where `claimed` names one of its files, that one goes first, and only where nothing of its name
  /// stands in the parent: S_FALSE, with nothing moved, where something does, so that a new file never replaces one
  /// that another program has made meanwhile. The move of the first file is what makes the replacement happen: where
  /// the process dies before it, a sweep undoes what was begun, and after it, completes the rest, unless a user has
  /// removed or replaced that file since. The files that it replaces or removes are first set aside in the folder, so
  /// that where a later move fails, they are put back and the failure means that nothing changed. Where some cannot be
  /// put back either, the failure says which files of each version are where, and the folder stays, with them, for the
  /// next sweep to put back; as it does for a process that dies while it puts them back. Where not even that can be
  /// written in the folder, the failure says that the next sweep finishes the new version instead. Only files, and links to
  /// files, are ever set aside, replaced or removed: where anything else, such as a folder, stands under one of the
  /// names, nothing changes, and the failure names it and what it is; and the folder's removal never reaches into a
  /// folder that took such a name meanwhile. A file that replaces one is left as a write in place would leave it: with
  /// the old one's mode, and its owner and group where the process may set them, and not at all where the old one may
  /// not be written, which the failure says before anything changes.
  HRESULT ReplaceInParent(const StringArray& removed, StringView claimed = {}, const SetOrder& order = {});

 private:
  String path_;
  String parent_;
  int lock_ = -1;
  int error_ = 0;  ///< The system's error number where the folder could not be made.
  bool kept_ = false;  ///< Whether it holds old files that a failed replacement could not put back.
};

/// `result`, with the description left for it naming `place` wherever it named `staged`, where the work was done under
/// a scratch name in its stead: a message names what the user asked for, never the scratch folder.
HRESULT NamingPlace(HRESULT result, StringView staged, StringView place);

/// Removes the scratch folders in `folder` whose makers have died, and first settles any replacement that one of
/// them had begun, as `ScratchFolder::ReplaceInParent` tells. Those of living processes are left alone.
void SweepScratchFolders(StringView folder);
/// The same in `TempFolder`, which it never makes: a look or two where it is missing or holds no scratch folder.
void SweepTempFolder();

/// The bytes that the name of a scratch folder, with its separator, adds to the path of a file that it holds.
std::size_t ScratchNameLength();

/// The refusal of a path of `length` bytes where `taker` takes at most `longest` for `what`: "Cannot <action> <path>:
/// its path is too long, ...". Where `added` bytes more are added to it, by `added_by`, it gives the longest that may
/// be given as well.
HRESULT PathTooLong(StringView action, StringView path, std::size_t length, StringView taker, std::size_t longest,
                    StringView what, std::size_t added = 0, StringView added_by = {});

/// The longest name of a file that the folder `folder` takes, or the nearest folder on its way that stands, as the file
/// system tells it: 255 where it tells none.
std::size_t LongestFileName(StringView folder);

/// The refusal of a file whose name, of `length` bytes, is longer than its folder takes, at most `longest`, as
/// `PathTooLong` words it: where `added` bytes more are added to it, by `added_by`, it gives the longest that may be
/// given as well.
HRESULT NameTooLong(StringView action, StringView path, std::size_t length, std::size_t longest, std::size_t added = 0,
                    StringView added_by = {});

/// What a run makes on its way to a workspace, the outermost of the folders on the way that is missing when the run
/// begins, is marked as unfinished until the run has succeeded: by a file beside it, named as it is with ".unfinished"
/// added, that names that folder and the workspace, and that the run holds a lock on while it lives. A run that fails
/// removes what it made. After a run that was killed, the next command that opens the place removes the folders, but
/// only while they are still nothing but what such a run makes: the folders on the way to a workspace that nothing was
/// written to. Another command that writes there and succeeds while the run lives takes the mark away, so that what it
/// wrote stays whatever becomes of the run. A file of that name that no run wrote is never taken for a mark.
class UnfinishedFolders {
 public:
  /// Marks nothing when all is there, or when a file stands already where the mark would, such as the mark of another
  /// living run that is making the same folders. `prefix` begins the names of the files that the workspace holds of
  /// itself when nothing has been written to it: none when it is empty. Where there is a prefix, and the workspace's
  /// folder stands empty, the run makes those files in it: they are what is marked, and the folder stays.
  UnfinishedFolders(StringView workspace, StringView prefix);
  UnfinishedFolders(const UnfinishedFolders&) = delete;
  UnfinishedFolders& operator=(const UnfinishedFolders&) = delete;
  /// Takes the mark away from what was not removed: it stands once the run is over.
  ~UnfinishedFolders();

  /// Removes what was made, with all in it, unless another command has since taken the mark away, or a file in it is
  /// locked by another process, which then uses it.
  void Remove() const;
  /// Whether anything was made, and it holds nothing but the folders on the way to the workspace, and in that one only
  /// files whose names begin with the prefix.
  bool HoldsNothingElse() const;

 private:
  String made_;
  String workspace_;
  String prefix_;
  bool folder_stood_ = false;
  int lock_ = -1;
};

/// Removes what runs that have died left unfinished on the way to `path`, where it is still nothing but the folders on
/// the way to their workspace, and `is_unwritten` says of that workspace that nothing was written to it. The scratch
/// folders that dead processes left on that way are swept first, as a run killed while it staged its workspace leaves
/// one. Where anything else stands, the folders stay and only the mark goes.
void SweepUnfinishedFolders(StringView path, const std::function<bool(StringView)>& is_unwritten);
/// Takes the marks away from what is unfinished on the way to `path`, whose contents stand now that a command that
/// wrote there has succeeded.
void FinishFolders(StringView path);

/// The folders that a run makes on its way to a path are made first in a scratch folder beside the outermost of them,
/// and that one is renamed into place once the run has succeeded: until then nothing stands under its name, and what a
/// failed or killed run made goes as its scratch folder goes.
class StagedFolders {
 public:
  /// `path` is where the run writes: a folder, or a file or a dataset in one. Nothing is staged when the folders on the
  /// way to it exist, nor when no scratch folder can be made beside them, which `Unmade` tells.
  explicit StagedFolders(StringView path);

  /// S_OK unless folders were to be staged and no scratch folder could be made for them: then why not, as a failure
  /// to `action` `target`, so that the run stops before it makes any folder that it would leave behind.
  HRESULT Unmade(StringView action, StringView target) const;

  /// Where the run writes in place of `path`: for a path on the way to the place given or in it, the same in the
  /// scratch folder; any other as it is.
  String Stage(StringView path) const;
  /// `text`, such as a message or a path, that names the staged place, as it names the final one.
  String Unstage(StringView text) const;
  /// `result`, with the description left for it unstaged likewise.
  HRESULT Unstage(HRESULT result) const;
  /// Renames what was made into place. S_FALSE, with nothing moved, when another run has made that place meanwhile.
  HRESULT Place() const;

 private:
  String final_;
  String staged_;
  std::optional<ScratchFolder> scratch_;
};

/// $TRELLION_HOME, by default $XDG_CONFIG_HOME/trellion.
String SettingsFolder();
/// Where the module and our other libraries lie, and below it the resources: the installation's folder.
String LibraryFolder();
/// Empty when it is not set.
String EnvironmentVariable(const char* name);

}  // namespace trellion
