/*
 * Declares a table of pointers to libarchive's functions and the call that loads it. One list of
 * names makes both the table's members and the lookups that fill them, so the two cannot drift
 * apart. Callers reach libarchive through the table that LoadLibarchive gives them.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include "platform/com.h"

// libarchive, which is loaded when an archive is first read or written.
namespace trellion {

// A function added here gets its member and its lookup at once. Its name must be declared in the
// headers included above, which give the member its type.
#define TRELLION_LIBARCHIVE_FUNCTIONS(F)      \
  F(archive_error_string)                     \
  F(archive_read_new)                         \
  F(archive_read_free)                        \
  F(archive_read_support_format_zip_seekable) \
  F(archive_read_open_filename)               \
  F(archive_read_next_header)                 \
  F(archive_read_data)                        \
  F(archive_write_new)                        \
  F(archive_write_free)                       \
  F(archive_write_set_format_zip)             \
  F(archive_write_set_format_7zip)            \
  F(archive_write_set_format_raw)             \
  F(archive_write_set_format_option)          \
  F(archive_write_add_filter_gzip)            \
  F(archive_write_set_bytes_in_last_block)    \
  F(archive_write_set_bytes_per_block)        \
  F(archive_write_open)                       \
  F(archive_write_open_memory)                \
  F(archive_write_header)                     \
  F(archive_write_data)                       \
  F(archive_write_close)                      \
  F(archive_entry_new)                        \
  F(archive_entry_free)                       \
  F(archive_entry_pathname)                   \
  F(archive_entry_filetype)                   \
  F(archive_entry_hardlink)                   \
  F(archive_entry_size)                       \
  F(archive_entry_size_is_set)                \
  F(archive_entry_set_pathname)               \
  F(archive_entry_set_filetype)               \
  F(archive_entry_set_mode)                   \
  F(archive_entry_set_size)                   \
  F(archive_entry_set_mtime)

struct Libarchive {
// The :: picks libarchive's function over the member of the same name. For archive_read_new this
// gives a member archive_read_new of type decltype(&::archive_read_new), which names the function
// without calling or linking to it.
#define TRELLION_DECLARE(name) decltype(&::name) name;
  TRELLION_LIBARCHIVE_FUNCTIONS(TRELLION_DECLARE)
#undef TRELLION_DECLARE
};

/// Loads the library the first time.
HRESULT LoadLibarchive(const Libarchive** library);

}  // namespace trellion
