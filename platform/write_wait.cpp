#include "platform/write_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr std::chrono::seconds kUsualWriteWait{600};
/// A wait shorter than this is not worth a word.
constexpr std::chrono::milliseconds kSilentWait{1000};
constexpr std::chrono::milliseconds kPollInterval{20};

WriteWaitWatch& Watch() {
  static WriteWaitWatch watch;
  return watch;
}

/// Beyond this a wait would outlast any command, and its milliseconds would not fit.
constexpr double kLongestWriteWait = 1e7;

/// The seconds that $TRELLION_WRITE_WAIT gives, or none where it is unset or is no number of seconds that a wait may
/// last. The number is written in decimals, from its first character on, as the C library would also read blanks
/// before it and a number in hexadecimal.
std::optional<double> SettingSeconds(const String& setting) {
  const std::string text = ToUtf8(setting);
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.') ||
      text.find_first_of("xX") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !(seconds >= 0) || seconds > kLongestWriteWait) return std::nullopt;
  return seconds;
}

/// A wait's limit as the setting gives it, to the millisecond, as "1.5 seconds" or "1 second".
String LimitText(std::chrono::milliseconds limit) {
  const double seconds = static_cast<double>(limit.count()) / 1000;
  return Format(u"%g second%s", seconds, seconds == 1 ? u"" : u"s");
}

}  // namespace

std::chrono::milliseconds WriteWaitLimit() {
  const std::optional<double> seconds = SettingSeconds(EnvironmentVariable("TRELLION_WRITE_WAIT"));
  if (!seconds) return kUsualWriteWait;
  return std::chrono::milliseconds(static_cast<std::int64_t>(*seconds * 1000));
}

String WriteWaitSettingFault() {
  const String setting = EnvironmentVariable("TRELLION_WRITE_WAIT");
  if (setting.empty() || SettingSeconds(setting)) return {};
  return Format(u"TRELLION_WRITE_WAIT is \"%s\", which is not a number of seconds from 0 to %.0f, so a command waits "
                u"%d seconds for another that is writing, as it does by default.",
                setting, kLongestWriteWait, static_cast<int>(kUsualWriteWait.count()));
}

void WatchWriteWaits(WriteWaitWatch watch) { Watch() = std::move(watch); }

String GaveUpWaiting() {
  const bool set = SettingSeconds(EnvironmentVariable("TRELLION_WRITE_WAIT")).has_value();
  return Format(u", and this command gave up after waiting %s for it, %s. Try again when it has finished%s.",
                LimitText(WriteWaitLimit()),
                set ? u"as TRELLION_WRITE_WAIT sets"
                    : u"as long as a command waits unless TRELLION_WRITE_WAIT sets another number of seconds",
                set ? u", or set TRELLION_WRITE_WAIT higher to wait longer" : u"");
}

bool WriteWait::Pause() {
  const auto waited = std::chrono::steady_clock::now() - start_;
  const std::chrono::milliseconds limit = WriteWaitLimit();
  if (waited >= limit) return false;
  if (IsCancelled(Watch().cancel)) {
    cancelled_ = true;
    return false;
  }
  if (!told_ && waited >= kSilentWait && Watch().notice) {
    told_ = true;
    Watch().notice(
        Format(u"Waiting for another program to finish writing %s, for at most %s.", place_, LimitText(limit)));
  }
  std::this_thread::sleep_for(kPollInterval);
  return true;
}

HRESULT FolderWriteLock::Acquire(StringView folder) {
  if (IsHeld()) return S_OK;
  // A lock on the folder itself leaves nothing behind in it, and ends with the process that holds it.
  const int file = open(ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (file < 0) return Failure(E_FAIL, Format(u"Cannot open the folder %s: %s.", folder, FromUtf8(strerror(errno))));
  WriteWait wait{Concat(u"\"", folder, u"\"")};
  while (flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK && error != EINTR) {
      close(file);
      return Failure(E_FAIL, Format(u"Cannot lock the folder %s: %s.", folder, FromUtf8(strerror(error))));
    }
    if (!wait.Pause()) {
      close(file);
      return wait.WasCancelled() ? E_ABORT : S_FALSE;
    }
  }
  file_ = file;
  return S_OK;
}

void FolderWriteLock::Release() {
  if (file_ >= 0) close(std::exchange(file_, -1));
}

}  // namespace trellion
