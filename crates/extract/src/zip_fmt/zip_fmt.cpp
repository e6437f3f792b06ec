/*
 * Extracts a ZIP by letting libzip decrypt and decompress, while a separate reading of the central
 * directory supplies further checks. extract picks a plain file or joined volumes as the stream,
 * and run opens it through SourceAdapter, compares both views of the directory, refuses overlaps
 * and hands each file to the writer as an EntryStream. The library, read_layout and the
 * authentication check are given the same stream, so they share its position. The first failure
 * ends the run, while links are only reported as skipped.
 */
#include "zip_fmt/zip_fmt.hpp"

#include <zip.h>

#include <cerrno>
#include <memory>

#include "jvr_extract/volumes.hpp"
#include "volume_error.hpp"
#include "zip_fmt/auth_code.hpp"
#include "zip_fmt/directory.hpp"
#include "zip_fmt/stream.hpp"

namespace jvr_extract::zip_fmt {
namespace {

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// zip_discard closes without writing anything back. It also lets go of the source the archive took
// over, which calls SourceAdapter once more, so the adapter must still be alive then.
struct Discard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
// Frees only what the error holds, since the struct itself lives on the stack of run.
struct FinishError {
  void operator()(zip_error_t* error) const { zip_error_fini(error); }
};

// A library failure as the caller's error: a system failure stays one, password failures are
// told apart, a method we do not read is a failure to read rather than damage.
Error zip_error(zip_error_t* error, bool password_given) {
  const int code = zip_error_code_zip(error);
  switch (code) {
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_OPEN:
    case ZIP_ER_TELL:
      // A stream that fails with errno 5 arrives here as ZIP_ER_READ with system code 5 and leaves
      // as that same I/O error. With system code 0 there is no system failure to pass on, so the
      // break leads to Damaged.
      if (zip_error_code_system(error) != 0) {
        return Error::Io{kiln_os::IoError::from_errno(zip_error_code_system(error))};
      }
      break;
    case ZIP_ER_NOPASSWD:
      // The library can report a missing password although the caller gave one; asking for a
      // password again would mislead, so it counts as wrong.
      if (password_given) return Error::WrongPassword{};
      return Error::NeedsPassword{};
    case ZIP_ER_WRONGPASSWD:
      return Error::WrongPassword{};
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
      return Error::Io{kiln_os::IoError::with(std::make_error_code(std::errc::not_supported),
                                              zip_error_strerror(error))};
    default:
      break;
  }
  return Error::Damaged{zip_error_strerror(error)};
}

// Serves a stream to the library as a seekable source it does not own.
class SourceAdapter {
 public:
  explicit SourceAdapter(Stream& stream) : stream_(stream) { zip_error_init(&error_); }
  ~SourceAdapter() { zip_error_fini(&error_); }
  SourceAdapter(const SourceAdapter&) = delete;
  SourceAdapter& operator=(const SourceAdapter&) = delete;

  // The library hands back the pointer registered in run, so self is the adapter made there.
  static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    return static_cast<SourceAdapter*>(self)->serve(data, len, cmd);
  }

 private:
  zip_int64_t serve(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        stream_.seek(0, volumes::Whence::Start);
        return 0;
      case ZIP_SOURCE_READ: {
        auto n = stream_.read(std::span(static_cast<std::byte*>(data), len));
        if (!n) {
          // The library sees only the -1 and fetches the cause through ZIP_SOURCE_ERROR, so the
          // cause must be stored before returning.
          zip_error_set(&error_, ZIP_ER_READ, n.error().os_code());
          return -1;
        }
        return static_cast<zip_int64_t>(*n);
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        // Nothing is released here, because the stream belongs to the caller of run.
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = stream_.total();
        // Only fields flagged in valid count, so the library learns the size and takes nothing
        // else from the struct.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, len);
      case ZIP_SOURCE_SEEK: {
        // Turns the offset and origin in data into an absolute position. A target outside the
        // stream gives -1 with the cause in error_, and the stream stays where it was.
        const zip_int64_t to =
            zip_source_seek_compute_offset(stream_.position(), stream_.total(), data, len, &error_);
        if (to < 0) return -1;
        stream_.seek(to, volumes::Whence::Start);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(stream_.position());
      case ZIP_SOURCE_SUPPORTS:
        // Tells the library which commands it may send, so the list has to agree with the cases
        // above. The closing -1 ends the variadic arguments.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

  Stream& stream_;
  zip_error_t error_;
};

// One entry's decrypted, decompressed bytes.
class EntryStream final : public safe::EntryReader {
 public:
  // Holds references to the stream, the layout and the password, so all three must outlive the
  // EntryStream; in run they outlive the whole loop.
  struct Checked {
    Stream& archive;
    const EntryLayout& layout;
    std::uint64_t size;
    const std::optional<std::string>& password;
  };
  EntryStream(zip_file_t* file, Checked entry) : file_(file), entry_(entry) {}

  kiln_os::IoResult<std::size_t> read(std::span<std::byte> into) override {
    const std::uint16_t method = entry_.layout.method;
    // Tested before the library is asked, so the outcome doesn't depend on which methods the
    // linked libzip can decode: method 12 always fails with this message.
    if (method != kStored && method != kDeflated) {
      return std::unexpected(kiln_os::IoError::with(
          std::make_error_code(std::errc::not_supported),
          "compression method " + std::to_string(method) + " is not supported"));
    }
    if (ended_) return 0;
    const zip_int64_t n = zip_fread(file_, into.data(), into.size());
    if (n >= 0) {
      delivered_ += static_cast<std::uint64_t>(n);
      return static_cast<std::size_t>(n);
    }
    zip_error_t* error = zip_file_get_error(file_);
    const int code = zip_error_code_zip(error);
    // The text belongs to the library's error object, so it is copied before further calls are
    // made.
    const std::string text = zip_error_strerror(error);
    if (code == ZIP_ER_CRC) {
      auto whole = ends_authenticated();
      if (!whole) return std::unexpected(std::move(whole.error()));
      if (*whole) {
        // Remembers the accepted end, because the library's handle stays in its error state and
        // another zip_fread would fail instead of returning 0.
        ended_ = true;
        return 0;
      }
    }
    // Compressed data that can't be decoded, or that end early, are damage like a bad checksum.
    if (code == ZIP_ER_CRC || code == ZIP_ER_INCONS || code == ZIP_ER_ZLIB ||
        code == ZIP_ER_COMPRESSED_DATA || code == ZIP_ER_EOF) {
      return std::unexpected(
          kiln_os::IoError::with(std::make_error_code(safe::kInvalidData), text));
    }
    // A read failure with a system code keeps its errno, so it isn't mistaken for damage.
    if ((code == ZIP_ER_READ || code == ZIP_ER_SEEK) && zip_error_code_system(error) != 0) {
      return std::unexpected(kiln_os::IoError::from_errno(zip_error_code_system(error)));
    }
    return std::unexpected(kiln_os::IoError::with(std::make_error_code(std::errc::io_error), text));
  }

 private:
  // An AE-2 entry keeps no checksum, yet some library versions compare one at its end: then
  // the entry, read whole, is judged by its authentication code alone.
  kiln_os::IoResult<bool> ends_authenticated() const {
    // All three conditions must hold before the code can overrule the checksum error. With a
    // single byte undelivered the entry wasn't read whole, and the checksum error stands.
    if (entry_.layout.aes_version != 2 || !entry_.password || delivered_ != entry_.size) {
      return false;
    }
    return auth_code_matches(entry_.archive, entry_.layout, *entry_.password);
  }

  // Borrowed: the unique_ptr in run closes it after the EntryStream is gone.
  zip_file_t* file_;
  Checked entry_;
  std::uint64_t delivered_ = 0;
  bool ended_ = false;
};

bool aes(std::uint16_t method) {
  return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// Whether the entry's external attributes make it a symbolic link; MS-DOS attributes never
// do, nor do attributes another system left at 0.
bool is_link_entry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
    return false;
  }
  if (attributes == 0 || system == ZIP_OPSYS_DOS) return false;
  // The high 16 bits hold the Unix mode. A link's 0xA1FF keeps both bits of 0xA000, while a
  // regular file's 0x81A4 leaves 0x8000 and a folder's 0x41ED leaves 0.
  const std::uint32_t mode = (attributes >> 16) & 0xF1FF;
  return (mode & 0xA000) == 0xA000;
}

Result<void> run(Stream& stream, safe::Writer& writer, const std::optional<std::string>& password) {
  const bool given = password.has_value();
  // Declared before the archive so that it is destroyed after it: discarding the archive still
  // calls back into the adapter.
  SourceAdapter adapter(stream);
  zip_error_t error;
  zip_error_init(&error);
  std::unique_ptr<zip_error_t, FinishError> owned_error(&error);
  zip_source_t* source = zip_source_function_create(&SourceAdapter::callback, &adapter, &error);
  if (source == nullptr) return std::unexpected(zip_error(&error, given));
  zip_t* opened = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (opened == nullptr) {
    // A failed open leaves the source with the caller, so it is freed here; after a successful
    // open the archive owns it.
    zip_source_free(source);
    return std::unexpected(zip_error(&error, given));
  }
  std::unique_ptr<zip_t, Discard> archive(opened);
  auto layout = read_layout(stream);
  if (!layout) return std::unexpected(std::move(layout.error()));
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // The loop uses one index for both the library's entries and the layout, so the counts must
  // agree. The test for a negative count comes first, as -1 would turn into a huge unsigned
  // number.
  if (count < 0 || static_cast<std::uint64_t>(count) != layout->size()) {
    return std::unexpected(Error::Damaged{"central directory doesn't match its count"});
  }
  // Done before the loop, so an archive with overlapping entries fails before the writer gets
  // anything.
  if (auto apart = refuse_overlaps(*layout); !apart) return apart;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    // Opened before its name or kind is looked at, so a password failure ends the run even at a
    // link or a folder. The handle closes at the end of each turn, ahead of the archive.
    std::unique_ptr<zip_file_t, CloseEntry> entry(
        zip_fopen_index_encrypted(archive.get(), i, 0, given ? password->c_str() : nullptr));
    if (!entry) {
      zip_error_t* failed = zip_get_error(archive.get());
      // The library refuses to try an empty password on AES rather than call it wrong.
      if (given && password->empty() && zip_error_code_zip(failed) == ZIP_ER_INVAL) {
        return std::unexpected(Error::WrongPassword{});
      }
      return std::unexpected(zip_error(failed, given));
    }
    // The writer gets the name converted to UTF-8, while the folder test below looks at the bytes
    // as stored.
    const char* name = zip_get_name(archive.get(), i, ZIP_FL_ENC_GUESS);
    const char* raw = zip_get_name(archive.get(), i, ZIP_FL_ENC_RAW);
    if (name == nullptr || raw == nullptr) {
      return std::unexpected(zip_error(zip_get_error(archive.get()), given));
    }
    zip_stat_t st;
    if (zip_stat_index(archive.get(), i, 0, &st) != 0) {
      return std::unexpected(zip_error(zip_get_error(archive.get()), given));
    }
    if (is_link_entry(archive.get(), i)) {
      writer.skip(name, safe::kLink);
      continue;
    }
    const std::string_view stored = raw;
    // A trailing slash of either kind marks a folder. The test for an empty name comes first
    // because back() on an empty view is undefined.
    if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\')) {
      if (auto made = writer.dir(name); !made) return made;
      continue;
    }
    EntryStream data(entry.get(), {stream, (*layout)[i], st.size, password});
    auto wrote = writer.file(name, st.size, data);
    if (!wrote) {
      // An AES entry opened past its two-byte password check: what fails after it is damage.
      // The one check byte of the older encryption lets a wrong password through often.
      if (wrote.error().is<Error::Damaged>() && st.encryption_method != ZIP_EM_NONE &&
          !aes(st.encryption_method)) {
        return std::unexpected(Error::WrongPassword{});
      }
      return wrote;
    }
  }
  return {};
}

}  // namespace

Result<void> extract(const std::filesystem::path& archive, safe::Writer& writer,
                     const std::optional<std::string>& password) {
  // Only a numbered volume name, such as set.zip.001, is joined with its fellows; other names are
  // read as one plain file.
  auto key = volumes::volume_key(archive.filename().native());
  if (key && key->naming == volumes::Naming::Numbered) {
    auto joined = volumes::MultiFile::open(archive);
    if (!joined) return std::unexpected(volume_open_error(joined.error()));
    JoinedVolumes stream(std::move(*joined));
    return run(stream, writer, password);
  }
  auto file = PlainFile::open(archive);
  if (!file) return io_failure(std::move(file.error()));
  return run(*file, writer, password);
}

}  // namespace jvr_extract::zip_fmt
