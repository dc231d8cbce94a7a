#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/geodatabase/row_image.h"
#include "host/geodatabase/sqlite.h"

struct sqlite3_context;

namespace trellion::gdb {

/// Rows of values for an insert statement, kept until they are bound, perhaps on another thread. Parameters count from
/// 1 within each row, as they do in a statement that inserts one row.
class ValueRows {
 public:
  ValueRows() = default;
  explicit ValueRows(int columns) : columns_(columns) {}

  /// Empty rows that take over the memory of rows stored before, where there are such, as the rows of a large write
  /// come and go by the hundred: the memory of each is then allocated, and handed out by the system, only once.
  static ValueRows Reused(int columns);
  /// Keeps the memory of rows that have been stored, for `Reused`.
  static void Recycle(ValueRows rows);
  /// Gives the memory kept for `Reused` back to the system, as once a large write has been stored.
  static void GiveBackSpares();

  /// Starts a row of nulls, which the calls below fill.
  void AddRow();
  /// Starts a row with the values of the first row of `model`, which has as many columns.
  void AddRowLike(const ValueRows& model);
  void Reserve(std::size_t rows) { values_.reserve(rows * static_cast<std::size_t>(columns_)); }
  /// Takes back the row last started.
  void DropRow() { values_.resize(values_.size() - static_cast<std::size_t>(columns_)); }
  std::size_t Rows() const { return columns_ == 0 ? 0 : values_.size() / static_cast<std::size_t>(columns_); }
  int Columns() const { return columns_; }
  std::size_t Bytes() const { return bytes_.size() + values_.size() * sizeof(Value); }

  void Bind(int parameter, std::nullptr_t);
  void Bind(int parameter, std::int64_t value);
  void Bind(int parameter, std::int32_t value) { Bind(parameter, std::int64_t{value}); }
  void Bind(int parameter, double value);
  void Bind(int parameter, std::string_view utf8);
  void Bind(int parameter, StringView text);
  void Bind(int parameter, Blob blob);
  /// Binds to a row other than the last.
  void BindAt(std::size_t row, int parameter, std::int64_t value);

  /// Whether the integer in `column` (from 0) of `row` is one more than that of the row before.
  bool CountsOn(std::size_t row, int column) const {
    const Value& value = At(row, column);
    const Value& before = At(row - 1, column);
    return value.Type() == Kind::Integer && before.Type() == Kind::Integer && value.integer == before.integer + 1;
  }
  /// For each column, whether every row holds the same value there, of the same kind and to the bit.
  std::vector<bool> AlikeColumns() const;

  /// Binds the values of `row` to the parameters of `statement` that follow `offset`. The statement must be stepped
  /// before these rows are changed or dropped.
  void BindTo(Statement& statement, std::size_t row, int offset) const;
  /// Binds the value in `column` (from 0) of `row` to `parameter`, with the same proviso.
  void BindValueTo(Statement& statement, int parameter, std::size_t row, int column) const;
  /// Gives SQLite the value in `column` (from 0) of `row`, as the result of a function or a column of a virtual
  /// table. Texts and blobs are not copied, so the rows must outlive the statement's step.
  void ResultTo(sqlite3_context* context, std::size_t row, int column) const;

 private:
  enum class Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
  /// Sixteen bytes, as a large batch holds millions and the writer reads each once: the kind shares a word with the
  /// size of a text or blob, which no memory could hold were it to reach the kind's bits.
  struct Value {
    static constexpr int kKindShift = 56;
    static constexpr std::uint64_t kSizeMask = (std::uint64_t{1} << kKindShift) - 1;

    union {
      std::int64_t integer = 0;
      double real;
      std::size_t start;
    };
    std::uint64_t kind_and_size = 0;

    Kind Type() const { return static_cast<Kind>(kind_and_size >> kKindShift); }
    std::size_t Size() const { return kind_and_size & kSizeMask; }
    void Set(Kind kind, std::size_t size = 0) {
      kind_and_size = std::uint64_t{static_cast<std::uint8_t>(kind)} << kKindShift | (size & kSizeMask);
    }
  };
  static_assert(sizeof(Value) == 16);

  Value& At(int parameter) { return values_[values_.size() - static_cast<std::size_t>(columns_ - parameter + 1)]; }
  const Value& At(std::size_t row, int column) const {
    return values_[row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column)];
  }
  bool Same(const Value& one, const Value& other) const {
    if (one.kind_and_size != other.kind_and_size) return false;
    if (one.Type() == Kind::Text || one.Type() == Kind::Blob) {
      return std::string_view(bytes_).substr(one.start, one.Size()) ==
             std::string_view(bytes_).substr(other.start, other.Size());
    }
    // A number to the bit, as a real equal to another may still be another number, as -0 is beside 0; a null holds 0.
    return std::memcmp(&one, &other, sizeof(Value)) == 0;
  }
  void PutBytes(int parameter, Kind kind, std::string_view bytes);

  int columns_ = 0;
  std::vector<Value> values_;
  std::string bytes_;
};

/// The statements that add rows to one table: one row, with parameters for its values, and batches of rows, read
/// straight from where they are kept (`RowSource`). Those of batches are prepared when a batch first needs them.
struct InsertStatements {
  /// A statement for batches in which the columns marked in `alike` hold one value in every row, which it takes from
  /// a parameter rather than from each row: SQLite's call for each value that it reads from a row costs more than the
  /// copy of a parameter, and a column of a street source, a facility or a null is the same all through a batch.
  struct ForBatches {
    std::vector<bool> alike;
    Statement statement;
  };

  /// Chooses the statement for `rows`, and prepares it where none is yet, on the caller's thread, as preparing waits
  /// for the writer. It lasts as long as these statements.
  HRESULT PrepareFor(const ValueRows& rows, ForBatches** chosen);
  HRESULT AddForBatches(std::vector<bool> alike);
  /// Steps `chosen` once for all of `rows`, holding the connection meanwhile.
  HRESULT Insert(ForBatches& chosen, const ValueRows& rows) const;
  /// Reads `definition` on the caller's thread, where it is not yet read, before the first image of a batch is wanted.
  HRESULT ReadDefinition();

  Statement one;
  /// The first takes every column from the rows. There are few others, as the columns that are alike in a table's
  /// batches are mostly the same ones.
  std::vector<std::unique_ptr<ForBatches>> batches;
  int columns = 0;
  /// The column, from 0, of the object ID. The rows of a batch have rising IDs, each above all that the table had.
  int id_column = 0;
  /// What those of batches are prepared from: " INTO ... (...) ".
  Connection* connection = nullptr;
  std::string into;
  /// The table's name, as SQL, and as it is named in the schema.
  std::string table;
  std::string name;
  /// The table's CREATE TABLE statement, from which the images of its batches are made (`RowImage`); empty where
  /// their rows cannot be copied whole, as into a table with an index or a trigger, which each row must update too.
  /// It is read only once a batch is large enough for an image, as finding it is a scan of the whole schema, and few
  /// tables are given such batches.
  std::string definition;
  bool definition_read = false;
};

/// Writes the rows of insert cursors on a thread of its own, so that the caller goes on searching or reading while
/// SQLite stores them. Rows are written in the order in which they were given, in batches, each batch with as few
/// statements as it can. A batch that never fills is written on the caller's thread, when someone waits.
///
/// The rows of a large batch for a table that takes them whole are made into the records that SQLite stores by threads
/// beside the writer's (`RowImage`), while it writes the batches before. It writes a batch whose image is not yet made
/// as usual, and never waits for them: on a machine whose cores are all busy they fall behind, and make fewer.
///
/// The first failure stops the writing: the rows after it are dropped, and it stays until the transaction that it
/// spoils is undone, so that no commit can lose it.
class BatchWriter {
 public:
  /// `written` is called on the thread after each few megabytes that it writes.
  explicit BatchWriter(std::function<void()> written = {}) : written_(std::move(written)) {}
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;
  ~BatchWriter();

  /// A new row for `target`'s table, to be filled before the next call.
  ValueRows& AddRow(const std::shared_ptr<InsertStatements>& target);
  /// Rows for `target`'s table, made elsewhere.
  void AddRows(const std::shared_ptr<InsertStatements>& target, ValueRows rows);
  /// Writes every row given so far, and waits until they are stored. The thread ends.
  void Drain();
  /// Whether rows wait to be written.
  bool IsBusy() const { return open_.target != nullptr || running_; }

  /// S_OK, or the first failure so far, whose description it leaves again for the caller. It does not wait.
  HRESULT Failed();
  /// After draining: S_OK, or the first failure.
  HRESULT Outcome();
  /// Forgets the failure, once its transaction has been undone.
  void Forget();

 private:
  /// The rows of a batch that is to be made into an image, shared with the thread that makes it, which may still be
  /// making it when the writer has stored them as usual. Whichever lets go last gives the rows' memory on.
  struct ImageJob {
    enum class State : std::uint8_t { Wanted, Making, Made };
    ImageJob(std::shared_ptr<const InsertStatements> target, ValueRows rows)
        : target(std::move(target)), rows(std::move(rows)) {}
    ImageJob(const ImageJob&) = delete;
    ImageJob& operator=(const ImageJob&) = delete;
    ~ImageJob() { ValueRows::Recycle(std::move(rows)); }

    const std::shared_ptr<const InsertStatements> target;
    ValueRows rows;
    /// These two with the writer's lock held.
    State state = State::Wanted;
    /// Once made; empty where it could not be made.
    RowImage image;
  };

  struct Batch {
    std::shared_ptr<InsertStatements> target;
    ValueRows rows;
    /// One of the target's, once the batch is prepared.
    InsertStatements::ForBatches* insert = nullptr;
    /// For a batch to be made into an image, which then holds its rows.
    std::shared_ptr<ImageJob> image;

    const ValueRows& Rows() const { return image ? image->rows : rows; }
  };

  void HandOver();
  /// Writes the open batch on the caller's thread, which the thread must not be using.
  void WriteHere();
  void WriteBatches();
  /// Makes the images of the batches queued, oldest first, on a thread of its own, until the writing stops.
  void MakeImages();
  /// The oldest batch queued whose image nobody has begun to make; null for none. With the lock held.
  std::shared_ptr<ImageJob> NextImageWanted();
  /// Runs on whichever thread holds the batch; it alone touches the batch's statements then.
  void Write(Batch& batch, RowImage image);
  /// Prepares the statements that `batch` needs, on the caller's thread; false after a failure, new or old.
  bool Prepare(Batch& batch);
  void Fail(HRESULT result, std::u16string description);

  const std::function<void()> written_;
  std::size_t bytes_unreported_ = 0;  ///< Written on the thread since `written_` was last called.
  Batch open_;
  bool running_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  bool stopping_ = false;
  std::atomic<HRESULT> failure_ = S_OK;
  std::u16string failure_text_;
  std::thread thread_;
  /// Images that have been copied, for their makers to free: freeing one has the system take back its memory, which
  /// the writer's thread is better spared.
  std::vector<RowImage> spent_images_;
  /// Those that make images, started with the first batch that wants one. They last as long as the writer, so that
  /// draining it waits for no image that it will not use.
  std::vector<std::thread> image_makers_;
  bool closing_ = false;
  /// Once the writer closes, for the image being made to stop.
  std::atomic<bool> images_abandoned_ = false;
};

}  // namespace trellion::gdb
