#pragma once
// The "Verify checksum" window: the checksum a download's page gives, kept as the download's
// expected checksum, and for a complete file a check of the file on a thread of its own.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "jvr_engine/verify/hash.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::checksum {

// What one check of the file found: its digest bytes or the read error's text.
using Result = std::variant<std::vector<std::uint8_t>, std::string>;

struct Slot {
  std::mutex lock;
  std::optional<Result> result;
};

struct ChecksumDialog {
  std::string text;
  std::optional<std::filesystem::path> path;  // only while the download is complete
  std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);
  std::uint64_t id = 0;
  std::shared_ptr<Slot> verification;
  bool focus_sent = false;

  ChecksumDialog(std::uint64_t id, const std::optional<jvr_engine::verify::Hash>& expected,
                 std::optional<std::filesystem::path> path);

  dialogs::Outcome<jvr_engine::verify::Hash> show(tk::Ui& main);
  // The file's own checksum when the last check found one that differs from the text's.
  std::optional<jvr_engine::verify::Hash> mismatch() const;

 private:
  dialogs::Outcome<jvr_engine::verify::Hash> body(
      tk::Ui& ui, float width, tk::Pos2 corner, const std::optional<jvr_engine::verify::Hash>& own);
  void start_check(const jvr_engine::verify::Hash& expected, tk::RepaintHandle repaint);
};

std::string window_name(std::uint64_t id);

}  // namespace skerrydownloadmanager::checksum
