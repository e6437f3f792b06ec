/*
 * Makes a v1 torrent of a file or folder: the path is made absolute, its files are listed and
 * hashed, and the result is bencoded and read back for its hash. Each failure, thrown or returned,
 * becomes an error naming the path as given.
 */
#include "jvr_torrent/create.hpp"

#include <exception>
#include <iterator>

#include <libtorrent/bencode.hpp>
#include <libtorrent/create_torrent.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/file_storage.hpp>

#include "jvr_torrent/metainfo.hpp"

namespace jvr_torrent {

// The `try` spans the whole body; its handler can still use `path`, but none of the locals.
std::expected<Created, TorrentError> create_torrent(const std::filesystem::path& path) try {
  std::error_code io;
  // "share/" and "share/." name the folder "share" as well.
  std::filesystem::path whole = std::filesystem::absolute(path, io).lexically_normal();
  if (io) return std::unexpected(engine(path.string() + ": " + io.message()));
  // Without this, the parent of "/data/share/" would be "/data/share" itself, and the hashing
  // below would look for the files one folder too deep.
  if (!whole.has_filename()) whole = whole.parent_path();
  const auto status = std::filesystem::status(whole, io);
  if (io) return std::unexpected(engine(path.string() + ": " + io.message()));
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status)) {
    return std::unexpected(engine(path.string() + ": not a file or folder"));
  }

  lt::file_storage files;
  lt::add_files(files, whole.string());
  // An empty folder passes the check above and ends here.
  if (files.num_files() == 0) return std::unexpected(engine(path.string() + ": no files to share"));
  // libtorrent 2.0 picks a piece size of its own unless it is given one.
  lt::create_torrent made(files, static_cast<int>(kCreatedPieceLength),
                          lt::create_torrent::v1_only);
  lt::error_code error;
  // The listed paths begin with the shared name, as in "share/a.bin", so they are looked up from
  // the folder that holds it.
  lt::set_piece_hashes(made, whole.parent_path().string(), error);
  if (error) return std::unexpected(engine(path.string() + ": " + error.message()));

  Created created;
  lt::bencode(std::back_inserter(created.bytes), made.generate());
  const auto hash = hash_of(created.bytes);
  if (!hash)
    return std::unexpected(engine("the torrent made of " + path.string() + " does not read"));
  created.hash = *hash;
  return created;
} catch (const std::exception& e) {
  // libtorrent throws what it cannot read or hash.
  return std::unexpected(engine(path.string() + ": " + e.what()));
}

}  // namespace jvr_torrent
