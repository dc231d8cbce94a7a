/*
 * Prints result lines and notices, and keeps a one-line progress bar on standard error from mixing
 * with them. One flag tells whether a bar is on the screen; both print functions erase it first,
 * even for standard output, since the two streams may share a terminal, and the next draw brings
 * it back.
 */
#include "cli/terminal.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/object.h"
#include "platform/text.h"

namespace trellion::cli {
namespace {

bool bar_is_drawn = false;

void Write(std::FILE* stream, StringView text) {
  const std::string bytes = ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void EraseBar() {
  if (std::exchange(bar_is_drawn, false)) Write(stderr, u"\r\033[K");
}

class ProgressBar final : public ComObject<IStepProgressor> {
 public:
  ~ProgressBar() override { EraseBar(); }

  void SetMessage(StringView message) override {
    // A line break in the name of a file being written would leave the bar behind on a line that is never erased.
    message_ = EscapedControls(message).substr(0, kMessageWidth);
    Draw();
  }
  void SetRange(std::int64_t first, std::int64_t last) override {
    position_ = first_ = first;
    last_ = last;
  }
  void SetPosition(std::int64_t position) override {
    position_ = position;
    Draw();
  }
  void Step(std::int64_t steps) override { SetPosition(position_ + steps); }
  void Show() override { Draw(); }
  void Hide() override {
    // An empty range leaves the bar out of later draws, which then show the message alone.
    last_ = first_;
    EraseBar();
  }

 private:
  static constexpr std::int64_t kBarWidth = 20;
  // With the 23 characters of the bar this makes at most 79, so that the text stays on one row of
  // 80 columns; a carriage return goes back only to the start of the last row.
  static constexpr std::size_t kMessageWidth = 56;
  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  void Draw() {
    const auto now = std::chrono::steady_clock::now();
    // A skipped draw loses nothing, as the fields keep the newest state for the next one. After an
    // erase the bar is drawn at once.
    if (bar_is_drawn && now - drawn_at_ < kRedrawInterval) return;
    drawn_at_ = now;
    bar_is_drawn = true;
    Write(stderr, Concat(u"\r", Bar(), message_, u"\033[K"));
  }

  String Bar() const {
    if (last_ <= first_) return {};
    // In a range from 0 to 50, position 30 gives 30 * 20 / 50 = 12 marks and 8 dots.
    const std::int64_t done = (std::clamp(position_, first_, last_) - first_) * kBarWidth / (last_ - first_);
    String bar(static_cast<std::size_t>(done), u'#');
    bar.resize(kBarWidth, u'.');
    return Concat(u"[", bar, u"] ");
  }

  String message_;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
  std::int64_t position_ = 0;
  std::chrono::steady_clock::time_point drawn_at_;
};

}  // namespace

void PrintLine(StringView line) {
  EraseBar();
  Write(stdout, Concat(line, u"\n"));
}

void PrintNotice(StringView line) {
  EraseBar();
  Write(stderr, Concat(EscapedControls(line), u"\n"));
}

ComPtr<IStepProgressor> MakeProgressBar() { return isatty(STDERR_FILENO) ? MakeObject<ProgressBar>() : nullptr; }

}  // namespace trellion::cli
