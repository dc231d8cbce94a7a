/*
 * Turns a network held in plain vectors into a graph file. The references are checked first, so
 * that the layout can index by them; then the layout derives the file's arrays, partly on a second
 * thread, and has the finished set checked as a whole. Only after that is a draft opened beside
 * the target, measured against the free space, filled and renamed. The arrays are views, either of
 * the caller's data or of vectors that the layout keeps, so both must live until the writing is
 * done. Failures surface as `GraphError`, and the draft is then removed.
 */
#include "engine/graph/graph_writer.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <future>
#include <memory>
#include <numeric>
#include <system_error>
#include <utility>

#include "engine/graph/box_tree.h"
#include "engine/graph/graph_format.h"

namespace trellion::engine {
namespace {

/// Leaves room in 32 bits for the states that a search adds to the arcs.
constexpr std::size_t kMostEdges = std::size_t{1} << 29;

/// A file that takes the place of `path` when it is committed, and otherwise vanishes.
class PendingFile {
 public:
  // The members are initialized in the order of their declaration, so `path_`, `draft_` and
  // `file_` must stay in that order. The "e" in the mode closes the file in programs that this
  // process starts.
  explicit PendingFile(std::string path)
      : path_(std::move(path)), draft_(path_ + ".partial"), file_(std::fopen(draft_.c_str(), "wbe")) {
    Require(file_ != nullptr);
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Without a commit the draft is deleted, which also covers an exception halfway through the
  // writing. After a commit that name no longer exists, as the rename took it away.
  ~PendingFile() {
    std::fclose(file_);
    if (!committed_) std::remove(draft_.c_str());
  }

  // Writes the bytes and then zeros up to the next multiple of the alignment: 13 bytes are
  // followed by 3, and 16 by none. An empty array may have a null pointer, so `fwrite` is not
  // called for it.
  void WritePadded(const void* bytes, std::size_t size) {
    constexpr std::array<char, format::kAlignment> kZeros{};
    const std::size_t padding = format::PaddingAfter(size);
    Require(size == 0 || std::fwrite(bytes, 1, size, file_) == size);
    Require(std::fwrite(kZeros.data(), 1, padding, file_) == padding);
    written_ += size + padding;
    if (written_ - sent_ >= kBytesPerWriteBack) SendToDisk();
  }

  /// Fails at once, as the disk would, where it has less room than the file takes: the rest of a build may still
  /// need what is free.
  void RequireRoom(std::uint64_t bytes) {
    needed_ = static_cast<std::int64_t>(bytes);
    struct statvfs disk {};
    // If the free space cannot be learned, the writing goes ahead and `free_` stays at -1. A full
    // disk then shows up as a failed write.
    if (fstatvfs(fileno(file_), &disk) != 0) return;
    free_ = static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
    // No call has failed here, so the error that `Require` reads must be set by hand.
    errno = ENOSPC;
    Require(free_ >= needed_);
  }

  void Commit() {
    // The order matters: the buffer goes to the system, the system's data to the disk, and only
    // then does the draft take the name. A rename before the sync could leave an incomplete file
    // under `path` after a power cut. The chain stops at the first failure, so errno still belongs
    // to it.
    Require(std::fflush(file_) == 0 && fdatasync(fileno(file_)) == 0 &&
            std::rename(draft_.c_str(), path_.c_str()) == 0);
    committed_ = true;
  }

 private:
  void Require(bool success) const {
    if (success) return;
    // Read before the message is built, as allocating memory may change errno.
    const int error = errno;
    throw GraphError("Cannot write the graph file " + path_ + ": " + std::generic_category().message(error) + ".",
                     error, needed_, free_);
  }

  /// Has the disk start on what has been written, so that the wait for all of it at the end is short. It only asks: the
  /// commit waits for every byte.
  void SendToDisk() {
    // `sync_file_range` works on the descriptor and knows nothing of bytes still in the stdio
    // buffer, so these are flushed first.
    Require(std::fflush(file_) == 0);
    sync_file_range(fileno(file_), static_cast<off_t>(sent_), static_cast<off_t>(written_ - sent_),
                    SYNC_FILE_RANGE_WRITE);
    sent_ = written_;
  }

  // 16 MiB. The test follows a whole write, so one large array may go out as a single longer
  // stretch.
  static constexpr std::size_t kBytesPerWriteBack = std::size_t{16} << 20;

  std::string path_;
  std::string draft_;
  std::FILE* file_;
  std::size_t written_ = 0;
  std::size_t sent_ = 0;
  std::int64_t needed_ = -1;
  std::int64_t free_ = -1;
  bool committed_ = false;
};

void RequireSound(bool condition, const char* fault) {
  if (!condition) throw GraphError(std::string("The network cannot be stored: ") + fault + ".");
}

/// Checks what the layout itself relies on. The rest is checked on the finished arrays, as a reader would.
void CheckReferences(const GraphData& data) {
  // At the limit there are 2^30 arcs, two for each edge.
  RequireSound(data.edges.size() <= kMostEdges, "it has too many edges");
  // `IndexEdges` reads the vertices through these places before the finished arrays are checked,
  // so an unsorted or overlong list would take it out of bounds. The size is compared first
  // because `back` needs an element.
  RequireSound(data.first_vertex.size() == data.edges.size() + 1 && std::ranges::is_sorted(data.first_vertex) &&
                   data.first_vertex.back() == data.vertices.size(),
               "the vertices do not match the edges");
  for (const Edge& edge : data.edges)
    RequireSound(Index(std::max(edge.from, edge.to)) < data.junctions.size(), "an edge ends at no junction");
  // Only the junction columns are reordered, which reads them by junction number. Those for arcs
  // and turns are passed on as they are, and `IsConsistent` compares their sizes.
  for (const AttributeData& attribute : data.attributes) {
    RequireSound(attribute.junctions.empty() || attribute.junctions.size() == data.junctions.size(),
                 "an attribute lacks junction values");
  }

  // The junction where an arc starts. Applied to the reversed arc it gives the junction where the
  // arc ends.
  const auto tail = [&data](Arc arc) {
    RequireSound(Index(EdgeOf(arc)) < data.edges.size(), "a turn uses an unknown edge");
    const Edge& edge = data.edges[Index(EdgeOf(arc))];
    return IsAlong(arc) ? edge.from : edge.to;
  };
  for (const TurnData& turn : data.turns) {
    // A turn with fewer than two arcs skips this loop. `IsConsistent` refuses it later, as it asks
    // for at least two arcs per turn.
    for (std::size_t i = 1; i < turn.arcs.size(); ++i)
      RequireSound(tail(Reverse(turn.arcs[i - 1])) == tail(turn.arcs[i]), "the edges of a turn do not meet");
  }
}

// The ids from 0 to `count` - 1 in the order of their keys: keys 30, 10, 20 give 1, 2, 0. Equal
// keys keep the order of their ids, so the same input gives the same file. Input that is already
// in order costs one pass and no sort.
template <typename Id, typename Key>
std::vector<Id> SortedIds(std::size_t count, const Key& key) {
  std::vector<Id> ids(count);
  for (std::size_t i = 0; i < count; ++i) ids[i] = static_cast<Id>(i);
  const auto key_of = [&key](Id id) { return key(Index(id)); };
  if (!std::ranges::is_sorted(ids, {}, key_of)) std::ranges::stable_sort(ids, {}, key_of);
  return ids;
}

// Place i receives the item that `order[i]` names: a, b, c with the order 2, 0, 1 become c, a, b.
// An empty column stays empty whatever the order holds.
template <typename Item>
std::vector<Item> Reordered(const std::vector<Item>& items, std::span<const std::uint32_t> order) {
  std::vector<Item> result(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) result[i] = items[order[i]];
  return result;
}

/// Derives the arrays of the file from the builder's.
class Layout {
 public:
  explicit Layout(const GraphData& data) : data_(data) {
    header_.geographic = data.geographic ? 1 : 0;
    header_.attribute_count = data.attributes.size();
    // The index of the edges by place needs nothing of the rest and takes about as long, so it is made beside it.
    std::future<EdgeIndex> edge_index = std::async(std::launch::async, [&data] { return IndexEdges(data); });
    // The junctions come first, because the edges and the attributes need `junction_order_`, and
    // the links need the tails that the edges leave. Should a step throw, the destructor of the
    // future waits for the other thread, so `data` is not abandoned while in use.
    LayOutJunctions();
    LayOutEdges();
    LinkJunctions();
    LayOutTurns();
    LayOutAttributes();
    // Waits for the other thread and passes on an exception thrown there.
    EdgeIndex index = edge_index.get();
    header_.extent = Around(header_.extent, index.extent);
    arrays_.edges_by_place = Keep(std::move(index.by_place));
    arrays_.edge_boxes = Keep(std::move(index.boxes));
    RequireSound(arrays_.IsConsistent(), "an edge, a turn or an attribute is incomplete");
  }

  /// How long the file that `WriteTo` writes is.
  std::uint64_t FileBytes() {
    // This sum mirrors `WriteTo`, and the two must change together. An array of 12 bytes takes 8
    // for its size, 12 for its items and 4 of padding, 24 in all.
    std::uint64_t bytes = sizeof header_ + format::PaddingAfter(sizeof header_);
    arrays_.ForEachArray([&bytes](auto array) {
      const std::uint64_t size = array.size_bytes();
      bytes += sizeof size + format::PaddingAfter(sizeof size) + size + format::PaddingAfter(size);
    });
    return bytes;
  }

  void WriteTo(PendingFile& file) {
    file.WritePadded(&header_, sizeof header_);
    arrays_.ForEachArray([&file](auto array) {
      // The recorded size leaves out the padding, so a reader has to work that out again.
      const std::uint64_t size = array.size_bytes();
      file.WritePadded(&size, sizeof size);
      file.WritePadded(array.data(), size);
    });
  }

 private:
  // Takes over a vector of whatever type and returns a view that lasts as long as the layout. The
  // vector has its own place on the heap, so the view holds when `storage_` grows. The pointer to
  // void still destroys it as the type it was made with.
  template <typename Item>
  std::span<const Item> Keep(std::vector<Item> items) {
    const auto kept = std::make_shared<const std::vector<Item>>(std::move(items));
    storage_.push_back(kept);
    return *kept;
  }

  void LayOutJunctions() {
    std::vector<Point> points;
    points.reserve(data_.junctions.size());
    for (const Junction& junction : data_.junctions) points.push_back(junction.point);
    junction_order_ = SpatialOrder(points);
    arrays_.junctions = Keep(Reordered(data_.junctions, junction_order_));

    // The boxes follow the new order, so item i of the tree is junction i of the file. The extent
    // does not depend on order and can use the builder's points.
    std::vector<Box> boxes(points.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      boxes[i].Include(arrays_.junctions[i].point);
      header_.extent.Include(points[i]);
    }
    arrays_.junction_boxes = Keep(BoxTree::Pack(boxes));
    arrays_.junctions_by_feature =
        Keep(SortedIds<JunctionId>(points.size(), [this](std::size_t i) { return arrays_.junctions[i].feature; }));
  }

  void LayOutEdges() {
    // The inverse of `junction_order_`, from the builder's number to the file's. The order 2, 0, 1
    // gives 1, 2, 0: the builder's junction 2 becomes junction 0.
    std::vector<JunctionId> renumbered(junction_order_.size());
    for (std::size_t i = 0; i < renumbered.size(); ++i) renumbered[junction_order_[i]] = static_cast<JunctionId>(i);

    std::vector<format::EdgeOrigin> origins;
    std::vector<JunctionId> tails;
    origins.reserve(data_.edges.size());
    tails.reserve(2 * data_.edges.size());
    // The tails are indexed by arc, so each edge must add exactly two, its start and then its end.
    // Edge 3 fills places 6 and 7.
    for (const Edge& edge : data_.edges) {
      origins.push_back({edge.feature, edge.from_position, edge.to_position});
      tails.push_back(renumbered[Index(edge.from)]);
      tails.push_back(renumbered[Index(edge.to)]);
    }
    arrays_.edges = Keep(std::move(origins));
    arrays_.arc_tails = Keep(std::move(tails));
    // Edges of one feature are ordered by where they start on it.
    arrays_.edges_by_feature = Keep(SortedIds<EdgeId>(data_.edges.size(), [this](std::size_t i) {
      return std::pair(data_.edges[i].feature, data_.edges[i].from_position);
    }));
    // These three are views of the caller's vectors, not copies, as edges keep their numbers.
    arrays_.first_vertex = data_.first_vertex;
    arrays_.vertices = data_.vertices;
    arrays_.heights = data_.heights;
  }

  // A counting sort of the arcs by their tails. Tails 0, 1, 1, 2 are counted one place ahead as 0,
  // 1, 2, 1, and the running sum 0, 1, 3, 4 tells where the links of each junction start.
  void LinkJunctions() {
    const std::span<const JunctionId> tails = arrays_.arc_tails;
    std::vector<std::uint32_t> first(data_.junctions.size() + 1);
    for (const JunctionId tail : tails) ++first[Index(tail) + 1];
    std::partial_sum(first.begin(), first.end(), first.begin());

    // A second copy is moved forward as links are placed, since `first` itself goes into the file.
    std::vector<std::uint32_t> next = first;
    std::vector<Link> links(tails.size());
    for (std::size_t i = 0; i < tails.size(); ++i) {
      const auto arc = static_cast<Arc>(i);
      links[next[Index(tails[i])]++] = {arc, tails[Index(Reverse(arc))]};
    }
    arrays_.first_link = Keep(std::move(first));
    arrays_.links = Keep(std::move(links));
  }

  // What the second thread hands back. It is returned instead of stored in the layout, so that the
  // threads share nothing but the constant input.
  struct EdgeIndex {
    std::vector<EdgeId> by_place;
    std::vector<CompactBox> boxes;
    Box extent;
  };

  static Box Around(const Box& one, const Box& other) {
    return {std::min(one.min_x, other.min_x), std::min(one.min_y, other.min_y), std::max(one.max_x, other.max_x),
            std::max(one.max_y, other.max_y)};
  }

  static EdgeIndex IndexEdges(const GraphData& data) {
    EdgeIndex index;
    std::vector<Box> boxes(data.edges.size());
    std::vector<Point> centres(boxes.size());
    for (std::size_t edge = 0; edge < boxes.size(); ++edge) {
      Box& box = boxes[edge];
      for (std::size_t i = data.first_vertex[edge]; i < data.first_vertex[edge + 1]; ++i) {
        box.Include(data.vertices[i]);
        index.extent.Include(data.vertices[i]);
      }
      centres[edge] = {(box.min_x + box.max_x) / 2, (box.min_y + box.max_y) / 2};
    }
    const std::vector<std::uint32_t> order = SpatialOrder(centres);
    // Each array goes as soon as it has served, since on a large network these are the largest that the layout holds.
    centres = std::vector<Point>();
    index.by_place.resize(order.size());
    std::ranges::transform(order, index.by_place.begin(), [](std::uint32_t edge) { return EdgeId{edge}; });
    // The boxes must take the same order as `by_place`, or an item of the tree would name another
    // edge than the one it bounds.
    boxes = Reordered(boxes, order);
    index.boxes = BoxTree::Pack(boxes);
    return index;
  }

  void LayOutTurns() {
    std::vector<FeatureRef> features;
    std::vector<std::uint32_t> first{0};
    std::vector<Arc> arcs;
    std::vector<format::TurnUse> uses;
    for (const TurnData& turn : data_.turns) {
      for (const Arc arc : turn.arcs) {
        arcs.push_back(arc);
        // The feature is added after the arcs, so the count of features is still the number of the
        // current turn.
        uses.push_back({EdgeOf(arc), static_cast<TurnId>(features.size())});
      }
      features.push_back(turn.feature);
      first.push_back(static_cast<std::uint32_t>(arcs.size()));
    }
    // `unique` drops only neighbours that are equal, so the sort must come first. A turn that
    // takes an edge twice, in whichever direction, leaves one entry.
    std::ranges::sort(uses);
    uses.erase(std::unique(uses.begin(), uses.end()), uses.end());

    arrays_.turns = Keep(std::move(features));
    arrays_.turns_by_feature =
        Keep(SortedIds<TurnId>(data_.turns.size(), [this](std::size_t i) { return data_.turns[i].feature; }));
    arrays_.first_turn_arc = Keep(std::move(first));
    arrays_.turn_arcs = Keep(std::move(arcs));
    arrays_.turn_uses = Keep(std::move(uses));
  }

  void LayOutAttributes() {
    // A column of nothing but zeros is stored as an empty one. A NaN does not equal zero, so it
    // keeps its column.
    const auto unless_zeros = [](std::span<const double> column) {
      return std::ranges::all_of(column, [](double value) { return value == 0; }) ? column.first(0) : column;
    };
    for (const AttributeData& attribute : data_.attributes) {
      arrays_.attributes.push_back(
          {attribute.name,
           {unless_zeros(attribute.arcs), unless_zeros(Keep(Reordered(attribute.junctions, junction_order_))),
            unless_zeros(attribute.turns)}});
    }
  }

  const GraphData& data_;
  std::vector<std::uint32_t> junction_order_;  ///< The builder's number for each junction of the file.
  std::vector<std::shared_ptr<const void>> storage_;
  format::Header header_;
  format::Arrays arrays_;
};

}  // namespace

// The layout is finished before the draft is opened, so inconsistent data never touches the disk.
void WriteGraph(const GraphData& data, const std::string& path) {
  CheckReferences(data);
  Layout layout(data);
  PendingFile file(path);
  file.RequireRoom(layout.FileBytes());
  layout.WriteTo(file);
  file.Commit();
}

}  // namespace trellion::engine
