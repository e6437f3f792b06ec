/*
 * Each struct pairs its fields with a static read that maps JSON keys to members, must for a key
 * that is required and may for one that can be absent. The wrappers nest: reading Magnets reads a
 * OneOrMany, Files reads FilesOf entries and PmFolder reads PmItem entries. A reader only checks
 * the shape, so an empty list is a valid answer and the calls that use it decide what that means.
 */
#pragma once
// The services' answers about cloud torrents that only their calls read: an added torrent's id,
// AllDebrid's magnets and their files, Premiumize's transfers and folders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/torrent_answers.hpp"

namespace jvr_debrid::torrents::replies {

struct Added {
  std::string id;
  static answer::Read<Added> read(const answer::Value& v) {
    return answer::record<Added>(v, answer::must("id", &Added::id));
  }
};

// Both fields are optional because an entry can carry its own error inside an answer that is
// otherwise a success.
struct One {
  std::optional<std::int64_t> id;
  std::optional<alldebrid::ErrorBody> error;
  static answer::Read<One> read(const answer::Value& v) {
    return answer::record<One>(v, answer::may("id", &One::id), answer::may("error", &One::error));
  }
};

struct Uploaded {
  std::vector<One> magnets;
  static answer::Read<Uploaded> read(const answer::Value& v) {
    return answer::record<Uploaded>(v, answer::may("magnets", &Uploaded::magnets));
  }
};

struct Created {
  // Kept as a raw value, so this reader doesn't fix the JSON type of the id.
  answer::Value id;
  static answer::Read<Created> read(const answer::Value& v) {
    return answer::record<Created>(v, answer::must("id", &Created::id));
  }
};

// One magnet object, or an array of them.
struct OneOrMany {
  std::vector<torrents::AdMagnet> magnets;
  static answer::Read<OneOrMany> read(const answer::Value& v) {
    // An array is taken as it is, even when empty, and a single object becomes a list of one.
    // Callers thus handle one form only, and have to check for empty before taking the front.
    if (v.is_array()) {
      auto many = answer::read_value<std::vector<torrents::AdMagnet>>(v);
      if (!many) return std::unexpected(std::move(many.error()));
      return OneOrMany{std::move(*many)};
    }
    // Null, text and numbers stop here with a message about the shape, before AdMagnet::read sees
    // them.
    if (!v.is_object())
      return std::unexpected(std::string("invalid type: expected struct Magnets"));
    auto one = torrents::AdMagnet::read(v);
    if (!one) return std::unexpected(std::move(one.error()));
    return OneOrMany{{std::move(*one)}};
  }
};

struct Magnets {
  OneOrMany magnets;
  static answer::Read<Magnets> read(const answer::Value& v) {
    return answer::record<Magnets>(v, answer::must("magnets", &Magnets::magnets));
  }
};

struct FilesOf {
  std::vector<torrents::AdNode> files;
  // An error for this one magnet, to be checked before files is used, since an absent files key
  // looks the same as a magnet without files.
  std::optional<alldebrid::ErrorBody> error;
  static answer::Read<FilesOf> read(const answer::Value& v) {
    return answer::record<FilesOf>(v, answer::may("files", &FilesOf::files),
                                   answer::may("error", &FilesOf::error));
  }
};

struct Files {
  std::vector<FilesOf> magnets;
  static answer::Read<Files> read(const answer::Value& v) {
    return answer::record<Files>(v, answer::may("magnets", &Files::magnets));
  }
};

struct PmList {
  std::vector<torrents::PmTransfer> transfers;
  static answer::Read<PmList> read(const answer::Value& v) {
    return answer::record<PmList>(v, answer::may("transfers", &PmList::transfers));
  }
};

// Serves both as the answer to item/details and as one entry of a folder listing. In a listing,
// type "folder" marks an entry to walk into, and any other entry counts as a file only if it has a
// link.
struct PmItem {
  std::string name;
  std::uint64_t size = 0;
  std::string link;
  std::string id;
  std::string type;
  static answer::Read<PmItem> read(const answer::Value& v) {
    return answer::record<PmItem>(
        v, answer::may("name", &PmItem::name), answer::may("size", &PmItem::size),
        answer::may("link", &PmItem::link), answer::may("id", &PmItem::id),
        answer::may("type", &PmItem::type));
  }
};

struct PmFolder {
  std::vector<PmItem> content;
  static answer::Read<PmFolder> read(const answer::Value& v) {
    return answer::record<PmFolder>(v, answer::may("content", &PmFolder::content));
  }
};

}  // namespace jvr_debrid::torrents::replies
