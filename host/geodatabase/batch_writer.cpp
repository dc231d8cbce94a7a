#include "host/geodatabase/batch_writer.h"

#include <malloc.h>
#include <sqlite3.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/geodatabase/row_source.h"

namespace trellion::gdb {
namespace {

// Enough rows to keep the thread busy between hand-overs, and few enough that the batches in hand stay small.
constexpr std::size_t kRowsPerBatch = 1024;
constexpr std::size_t kBytesPerBatch = 1 << 20;
constexpr std::size_t kBatchesQueued = 4;
/// The log that the rows make is synced as they are written (`Connection::HurryLog`), and the commit waits for the disk
/// to hold what was written since the last sync began: with a report every 8 MB rather than 2 MB, the commit of a
/// service area's lines took 0.013 s rather than 0.0075 s.
constexpr std::size_t kBytesBetweenReports = 2 << 20;
/// Fewer rows made elsewhere are written on the caller's thread, unless the thread is already writing.
constexpr std::size_t kRowsWorthAThread = kRowsPerBatch / 4;
/// Fewer rows are read whole from the batch, as a statement of their own would cost more to prepare than it saves.
constexpr std::size_t kRowsWorthLookingAlike = 64;
/// The most statements for batches with columns alike that a table keeps; a batch that would need another reads
/// every column from its rows.
constexpr std::size_t kMostAlikeStatements = 8;
/// Fewer rows are written as usual: making an image and opening it cost about what a few hundred rows do, and the
/// rows of a cost matrix's origin, a thousand of a few fields each, took as long to copy from their image as to store
/// from their values.
constexpr std::size_t kRowsWorthAnImage = 2048;

/// Enough threads making images to keep ahead of the writer, which copies a batch in about half the time that one of
/// them takes to make it, and few beside the searches that make the rows: none on a machine of few cores, where they
/// would take the writer's. Counted once, as the standard library reads the system's list of processors at each call.
unsigned ImageMakers() {
  static const unsigned kMakers = std::min(3U, std::thread::hardware_concurrency() / 4);
  return kMakers;
}
constexpr int kImageMakersNiceness = 10;

/// As many rows' memory as the batches in hand and those being made beside them take, on every core; larger ones are
/// rare enough to be given back.
constexpr std::size_t kMostSpareRows = 32;
constexpr std::size_t kMostSpareBytes = 16 << 20;

/// The memory of rows that have been stored, for the next rows to take over. It lasts as long as the process, since
/// rows may be given back as the process ends.
struct SpareRows {
  std::mutex lock;
  std::vector<ValueRows> rows;
};

SpareRows& TheSpareRows() {
  static SpareRows* const kept = new SpareRows;
  return *kept;
}

}  // namespace

ValueRows ValueRows::Reused(int columns) {
  SpareRows& spare = TheSpareRows();
  ValueRows reused;
  {
    const std::scoped_lock hold(spare.lock);
    if (!spare.rows.empty()) {
      reused = std::move(spare.rows.back());
      spare.rows.pop_back();
    }
  }
  reused.columns_ = columns;
  return reused;
}

void ValueRows::Recycle(ValueRows rows) {
  if (rows.values_.capacity() * sizeof(Value) + rows.bytes_.capacity() > kMostSpareBytes) return;
  rows.values_.clear();
  rows.bytes_.clear();
  SpareRows& spare = TheSpareRows();
  const std::scoped_lock hold(spare.lock);
  if (spare.rows.size() < kMostSpareRows) spare.rows.push_back(std::move(rows));
}

void ValueRows::GiveBackSpares() {
  std::vector<ValueRows> given_back;
  SpareRows& spare = TheSpareRows();
  {
    const std::scoped_lock hold(spare.lock);
    given_back.swap(spare.rows);
  }
  given_back.clear();
  // What was freed in the middle of a heap, rather than at its top, goes back too.
  malloc_trim(0);
}

HRESULT InsertStatements::PrepareFor(const ValueRows& rows, ForBatches** chosen) {
  *chosen = nullptr;
  // The first reads every column, so that a batch always has one to fall back on.
  if (batches.empty()) RETURN_IF_FAILED(AddForBatches(std::vector<bool>(static_cast<std::size_t>(columns), false)));
  std::vector<bool> alike = rows.Rows() >= kRowsWorthLookingAlike ? rows.AlikeColumns() : batches.front()->alike;
  alike[static_cast<std::size_t>(id_column)] = false;
  const auto found = std::ranges::find(batches, alike, &ForBatches::alike);
  if (found != batches.end()) {
    *chosen = found->get();
  } else if (batches.size() < kMostAlikeStatements) {
    RETURN_IF_FAILED(AddForBatches(std::move(alike)));
    *chosen = batches.back().get();
  } else {
    *chosen = batches.front().get();
  }
  return S_OK;
}

HRESULT InsertStatements::AddForBatches(std::vector<bool> alike) {
  RETURN_IF_FAILED(connection->UseRowSource(columns));
  auto made = std::make_unique<ForBatches>();
  made->alike = std::move(alike);
  // A row that fails leaves those before it in the same statement, which SQLite would otherwise keep a copy of each
  // page for, to take them back. It need not: the failure spoils the transaction, which must be undone as a whole.
  RETURN_IF_FAILED(
      connection->Prepare(&made->statement, "INSERT OR FAIL" + into + RowSourceSql(columns, made->alike)));
  batches.push_back(std::move(made));
  return S_OK;
}

HRESULT InsertStatements::ReadDefinition() {
  if (definition_read) return S_OK;
  // A table that nothing else keeps in step with its rows, no index and no trigger, takes them whole.
  Statement schema;
  constexpr const char* kSchemaSql =
      "SELECT count(*), max(sql) FILTER (WHERE type = 'table') FROM main.sqlite_master "
      "WHERE tbl_name = ? COLLATE NOCASE";
  RETURN_IF_FAILED(connection->First(&schema, kSchemaSql, name));
  if (schema.Integer(0) == 1 && !schema.IsNull(1)) definition = schema.Bytes(1);
  definition_read = true;
  return S_OK;
}

HRESULT InsertStatements::Insert(ForBatches& chosen, const ValueRows& rows) const {
  const RowSource source{&rows, id_column};
  Statement& insert = chosen.statement;
  const HRESULT result = insert.StepAsWriter([&](Statement& statement) {
    statement.Bind(1, source);
    for (int column = 0; column < columns; ++column) {
      if (chosen.alike[static_cast<std::size_t>(column)])
        rows.BindValueTo(statement, AlikeParameter(column), 0, column);
    }
  });
  // The rows go when the batch does.
  insert.Bind(1, nullptr);
  for (int column = 0; column < columns; ++column) {
    if (chosen.alike[static_cast<std::size_t>(column)]) insert.Bind(AlikeParameter(column), nullptr);
  }
  return result;
}

void ValueRows::AddRow() { values_.resize(values_.size() + static_cast<std::size_t>(columns_)); }

void ValueRows::AddRowLike(const ValueRows& model) {
  const std::size_t first = values_.size();
  values_.insert(values_.end(), model.values_.begin(), model.values_.begin() + columns_);
  for (std::size_t column = first; column < values_.size(); ++column) {
    Value& value = values_[column];
    if (value.Type() != Kind::Text && value.Type() != Kind::Blob) continue;
    const std::size_t start = std::exchange(value.start, bytes_.size());
    bytes_.append(model.bytes_, start, value.Size());
  }
}

std::vector<bool> ValueRows::AlikeColumns() const {
  std::vector<bool> alike(static_cast<std::size_t>(columns_), false);
  if (Rows() == 0) return alike;
  for (int column = 0; column < columns_; ++column) {
    // Most columns differ from the first row to the second, so that only those alike are read through.
    const Value& first = At(0, column);
    std::size_t row = 1;
    while (row < Rows() && Same(At(row, column), first)) ++row;
    alike[static_cast<std::size_t>(column)] = row == Rows();
  }
  return alike;
}

void ValueRows::Bind(int parameter, std::nullptr_t) { At(parameter) = {}; }

void ValueRows::BindAt(std::size_t row, int parameter, std::int64_t value) {
  Value& at = values_[row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(parameter - 1)];
  at.Set(Kind::Integer);
  at.integer = value;
}

void ValueRows::Bind(int parameter, std::int64_t value) {
  Value& at = At(parameter);
  at.Set(Kind::Integer);
  at.integer = value;
}

void ValueRows::Bind(int parameter, double value) {
  Value& at = At(parameter);
  at.Set(Kind::Real);
  at.real = value;
}

void ValueRows::Bind(int parameter, std::string_view utf8) { PutBytes(parameter, Kind::Text, utf8); }

void ValueRows::Bind(int parameter, StringView text) { PutBytes(parameter, Kind::Text, ToUtf8(text)); }

void ValueRows::Bind(int parameter, Blob blob) { PutBytes(parameter, Kind::Blob, blob.bytes); }

void ValueRows::PutBytes(int parameter, Kind kind, std::string_view bytes) {
  Value& at = At(parameter);
  at.Set(kind, bytes.size());
  at.start = bytes_.size();
  bytes_.append(bytes);
}

void ValueRows::BindTo(Statement& statement, std::size_t row, int offset) const {
  for (int column = 0; column < columns_; ++column) BindValueTo(statement, offset + column + 1, row, column);
}

void ValueRows::BindValueTo(Statement& statement, int parameter, std::size_t row, int column) const {
  const Value& value = At(row, column);
  switch (value.Type()) {
    case Kind::Null:
      return statement.Bind(parameter, nullptr);
    case Kind::Integer:
      return statement.Bind(parameter, value.integer);
    case Kind::Real:
      return statement.Bind(parameter, value.real);
    case Kind::Text:
      return statement.BindKept(parameter, {bytes_.data() + value.start, value.Size()}, false);
    case Kind::Blob:
      return statement.BindKept(parameter, {bytes_.data() + value.start, value.Size()}, true);
  }
}

void ValueRows::ResultTo(sqlite3_context* context, std::size_t row, int column) const {
  const Value& value = At(row, column);
  switch (value.Type()) {
    case Kind::Null:
      return sqlite3_result_null(context);
    case Kind::Integer:
      return sqlite3_result_int64(context, value.integer);
    case Kind::Real:
      return sqlite3_result_double(context, value.real);
    case Kind::Text:
      return sqlite3_result_text64(context, bytes_.data() + value.start, value.Size(), SQLITE_STATIC, SQLITE_UTF8);
    case Kind::Blob:
      return sqlite3_result_blob64(context, bytes_.data() + value.start, value.Size(), SQLITE_STATIC);
  }
}

BatchWriter::~BatchWriter() {
  Drain();
  {
    const std::scoped_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
  }
  // Every batch is stored, so that an image still being made is of one stored from its values. Its maker, behind
  // every other thread of the machine, would take as long to end it as to make it: 0.25 s at a load of 20.
  images_abandoned_.store(true);
  for (std::thread& maker : image_makers_) maker.join();
}

ValueRows& BatchWriter::AddRow(const std::shared_ptr<InsertStatements>& target) {
  const bool is_full = open_.rows.Rows() >= kRowsPerBatch || open_.rows.Bytes() >= kBytesPerBatch;
  if (open_.target != target || is_full) {
    // A thread pays for itself only with full batches: rows that alternate between tables are written at once.
    if (open_.target && (is_full || running_)) HandOver();
    if (open_.target && !is_full && !running_) WriteHere();
    open_ = {target, ValueRows::Reused(target->columns)};
    open_.rows.Reserve(kRowsPerBatch);
  }
  open_.rows.AddRow();
  return open_.rows;
}

void BatchWriter::AddRows(const std::shared_ptr<InsertStatements>& target, ValueRows rows) {
  if (open_.target) {
    // As in AddRow: a part-filled batch goes to the thread only behind others.
    const bool is_full = open_.rows.Rows() >= kRowsPerBatch || open_.rows.Bytes() >= kBytesPerBatch;
    if (is_full || running_) HandOver();
    WriteHere();
  }
  open_ = {target, std::move(rows)};
  if (open_.rows.Rows() >= kRowsWorthAThread) HandOver();
}

void BatchWriter::HandOver() {
  Batch batch = std::exchange(open_, {});
  // A machine of few cores has none to make images, whose jobs would only hold the rows.
  const bool may_want_image = ImageMakers() > 0 && batch.rows.Rows() >= kRowsWorthAnImage;
  if (const HRESULT read = may_want_image ? batch.target->ReadDefinition() : S_OK; FAILED(read)) {
    Fail(read, TakeErrorInfo(read));
    return;
  }
  if (!Prepare(batch)) return;
  const bool wants_image = may_want_image && !batch.target->definition.empty();
  if (wants_image) {
    // While the thread is not writing, and the cache holds few changed pages, if any (`KeepFewPages`).
    if (!running_ && FAILED(batch.target->connection->KeepFewPages())) ClearErrorInfo();
    batch.image = std::make_shared<ImageJob>(batch.target, std::move(batch.rows));
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kBatchesQueued; });
  queue_.push_back(std::move(batch));
  changed_.notify_all();
  if (!running_) {
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { WriteBatches(); });
  }
  if (wants_image && image_makers_.empty()) {
    for (unsigned maker = 0; maker < ImageMakers(); ++maker) image_makers_.emplace_back([this] { MakeImages(); });
  }
}

void BatchWriter::WriteBatches() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;
    Batch batch = std::move(queue_.front());
    queue_.pop_front();
    // An image that is not made yet is left to its maker, which may be held back by a machine whose cores are busy.
    RowImage image = batch.image && batch.image->state == ImageJob::State::Made ? std::move(batch.image->image)
                                                                                 : RowImage();
    changed_.notify_all();
    lock.unlock();
    if (SUCCEEDED(failure_.load())) Write(batch, std::move(image));
    bytes_unreported_ += batch.Rows().Bytes();
    if (written_ && bytes_unreported_ >= kBytesBetweenReports) {
      bytes_unreported_ = 0;
      written_();
    }
    if (!batch.image) ValueRows::Recycle(std::move(batch.rows));
    batch = {};
    lock.lock();
  }
}

void BatchWriter::MakeImages() {
  // Behind the searches and the writer, so that the images take mostly what the cores have to spare; but not at the
  // lowest priority, where a maker that other programs held back with the writer's lock held, or as the writer closed,
  // kept the writer waiting for it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kImageMakersNiceness);
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<ImageJob> job;
    changed_.wait(lock, [&] { return (job = NextImageWanted()) != nullptr || !spent_images_.empty() || closing_; });
    if (!spent_images_.empty()) {
      std::vector<RowImage> spent = std::exchange(spent_images_, {});
      lock.unlock();
      spent.clear();
      lock.lock();
      continue;
    }
    if (!job) return;
    job->state = ImageJob::State::Making;
    lock.unlock();
    RowImage image =
        SUCCEEDED(failure_.load()) ? RowImage::Make(job->rows, *job->target, images_abandoned_) : RowImage();
    lock.lock();
    job->image = std::move(image);
    job->state = ImageJob::State::Made;
    // The job's rows go once the writer has let go of them too, which it may not have.
    lock.unlock();
    job.reset();
    lock.lock();
  }
}

std::shared_ptr<BatchWriter::ImageJob> BatchWriter::NextImageWanted() {
  for (const Batch& batch : queue_) {
    if (batch.image && batch.image->state == ImageJob::State::Wanted) return batch.image;
  }
  return nullptr;
}

void BatchWriter::Drain() {
  if (running_) {
    if (open_.target) HandOver();
    {
      const std::scoped_lock lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    thread_.join();
    running_ = false;
  }
  WriteHere();
}

void BatchWriter::WriteHere() {
  if (!open_.target) return;
  Batch batch = std::exchange(open_, {});
  if (Prepare(batch)) Write(batch, {});
  ValueRows::Recycle(std::move(batch.rows));
}

void BatchWriter::Write(Batch& batch, RowImage image) {
  InsertStatements& statements = *batch.target;
  const WritingInto writing(statements.name);
  HRESULT result = S_FALSE;
  if (image) {
    std::vector<RowImage> let_go;
    result = statements.connection->CopyRows(std::move(image), statements.table, &let_go);
    if (!let_go.empty()) {
      const std::scoped_lock lock(mutex_);
      std::ranges::move(let_go, std::back_inserter(spent_images_));
      changed_.notify_all();
    }
  }
  // Where SQLite would not take the image, the rows are stored from their values.
  if (result == S_FALSE) result = statements.Insert(*batch.insert, batch.Rows());
  if (FAILED(result)) Fail(result, TakeErrorInfo(result));
}

bool BatchWriter::Prepare(Batch& batch) {
  if (FAILED(failure_.load())) return false;
  const HRESULT result = batch.target->PrepareFor(batch.rows, &batch.insert);
  if (FAILED(result)) Fail(result, TakeErrorInfo(result));
  return SUCCEEDED(result);
}

void BatchWriter::Fail(HRESULT result, std::u16string description) {
  const std::scoped_lock lock(mutex_);
  if (FAILED(failure_.load())) return;
  failure_text_ = std::move(description);
  failure_.store(result);
}

HRESULT BatchWriter::Failed() {
  const HRESULT failure = failure_.load();
  if (SUCCEEDED(failure)) return S_OK;
  const std::scoped_lock lock(mutex_);
  return Failure(failure, failure_text_);
}

HRESULT BatchWriter::Outcome() {
  Drain();
  return Failed();
}

void BatchWriter::Forget() {
  Drain();
  const std::scoped_lock lock(mutex_);
  failure_text_.clear();
  failure_.store(S_OK);
}

}  // namespace trellion::gdb
