/*
 * Goes by the ending alone, without opening the file, so "ROADS.SHP" counts as "roads.shp" does.
 */
#include "host/geodatabase/files/vector_reader.h"
#include "platform/files.h"

namespace trellion::gdb {

bool IsFolderTable(StringView path) {
  const String extension = ToLower(FileExtension(path));
  return extension == u"shp" || extension == u"dbf" || extension == kTurnTableExtension;
}

}  // namespace trellion::gdb
