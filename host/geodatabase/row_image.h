#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace trellion::gdb {

class ValueRows;
struct InsertStatements;

/// The rows of a batch as SQLite stores them: the whole of a database in memory that holds their table alone, made from
/// the table's own definition. The writer copies each record of it whole into the table (`Connection::CopyRows`),
/// which takes about two thirds of the time that making the records from the batch's values takes on its thread; the
/// images are made on threads beside it.
class RowImage {
 public:
  RowImage() = default;
  /// Takes `bytes`, which SQLite allocated.
  RowImage(unsigned char* bytes, std::int64_t size) : bytes_(bytes), size_(size) {}
  RowImage(RowImage&& other) noexcept : bytes_(std::exchange(other.bytes_, nullptr)), size_(other.size_) {}
  RowImage& operator=(RowImage&& other) noexcept;
  RowImage(const RowImage&) = delete;
  RowImage& operator=(const RowImage&) = delete;
  ~RowImage();

  /// The image of `rows`, inserted as `target`'s statements insert them into its table; none where SQLite would not
  /// make it, as for a row that the table refuses, which the writer then stores as usual, telling why, or where
  /// `abandoned` comes to hold true meanwhile.
  static RowImage Make(const ValueRows& rows, const InsertStatements& target, const std::atomic<bool>& abandoned);

  explicit operator bool() const { return bytes_ != nullptr; }
  std::int64_t Size() const { return size_; }
  /// For SQLite to read for as long as the image lasts.
  unsigned char* Bytes() const { return bytes_; }

 private:
  unsigned char* bytes_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace trellion::gdb
