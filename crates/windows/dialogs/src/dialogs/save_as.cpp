/*
 * Finds a free file name and keeps the Save As text in step with it. name_in returns a first text
 * at once and has look() asked for a free name; follow(), called each frame, swaps the answer in.
 * The question is tied to its text, so that an edited text is left alone.
 */
#include "skerrydownloadmanager/dialogs/save_as.hpp"

#include <system_error>

#include "jvr_engine/naming/destination.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"

namespace skerrydownloadmanager::dialogs {
namespace fs = std::filesystem;

Found look(const PlaceAsk& ask) {
  std::error_code ec;
  Found found{ask.folder / ask.name, fs::is_directory(ask.folder, ec)};
  if (ask.fresh) {
    if (auto free = jvr_engine::naming::destination(ask.folder, ask.name)) found.path = *free;
  }
  return found;
}

std::string SaveAsPlace::name_in(const fs::path& folder, std::string_view name) {
  std::string text = display_path(folder / std::string(name));
  ask(PlaceAsk{folder, std::string(name), true}, text);
  return text;
}

void SaveAsPlace::ask(const PlaceAsk& question, std::string_view text) {
  if (asked_ && asked_->question == question && asked_->text == text) return;
  launch::Asked<PlaceAsk, Found> answer;
  // The same question with another text keeps its earlier answer.
  if (asked_ && asked_->question == question) answer = asked_->answer;
  answer.get(question, std::nullopt, repaint_, look);
  asked_ = Asking{question, std::string(text), std::move(answer)};
}

// 2 means no answer for this text, 1 that the folder exists, 0 that it does not.
int SaveAsPlace::follow(std::string& text) {
  if (!asked_ || asked_->text != text) return 2;
  const auto found = asked_->answer.answer(asked_->question);
  if (!found) return 2;
  if (asked_->question.fresh) {
    text = display_path(found->path);
    // Without this the next call would take the new text for an edit and return 2.
    asked_->text = text;
  }
  return found->folder_exists ? 1 : 0;
}

std::optional<std::string_view> SaveAsPlace::asked_text() const {
  if (!asked_) return std::nullopt;
  return asked_->text;
}

}  // namespace skerrydownloadmanager::dialogs
