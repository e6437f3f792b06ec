/*
 * Turns system errors from a save into messages that name the path and the likely cause. Both
 * functions build a head from the caller's path, pick a cause by error code, and end with the
 * suffix for an existing target. The original code is kept, so callers can still test it.
 */
#include "save_error.hpp"

#include <cerrno>
#include <string>

namespace kiln_atomic::detail {

namespace {

using kiln_os::IoError;

// Every failure happens before the target is touched; saying so spares the user a worried look
// at a file that had content worth keeping.
std::string suffix(const SaveContext& context) {
  return context.target_existed ? "; the original file was not changed" : "";
}

bool is_permission(const IoError& error) {
  return error.is(std::errc::permission_denied) || error.is(std::errc::operation_not_permitted);
}

}  // namespace

IoError write_error(const IoError& error, const SaveContext& context) {
  const std::string head = "cannot save " + context.path.string() + ": ";
  const std::string& text = error.message;
  std::string message;
  // The branches are tried in order, and an error that matches none keeps just the system's text.
  if (error.is(std::errc::no_such_file_or_directory)) {
    message = head + "the folder " + context.folder.string() + " does not exist (" + text + ")";
  } else if (is_permission(error) || error.is(std::errc::read_only_file_system)) {
    message = head + "the folder " + context.folder.string() + " is not writable (" + text + ")";
  } else if (error.is(std::errc::file_exists)) {
    message = head + "the file already exists";
  } else if (error.is(std::errc::no_space_on_device) || error.os_code() == EDQUOT) {
    // std::errc has no value for an exceeded quota, so the raw EDQUOT is compared.
    message = head + "the disk is full (" + text + ")";
  } else {
    message = head + text;
  }
  return IoError::with(error.code, message + suffix(context));
}

IoError rename_error(const IoError& error, const SaveContext& context) {
  const std::string head = "cannot save " + context.path.string() + ": ";
  const std::string& text = error.message;
  std::string message;
  if (error.is(std::errc::cross_device_link)) {
    message =
        head + "the temporary file is on a different volume than the destination (" + text + ")";
  } else if (is_permission(error)) {
    // The folder has already accepted the temporary file by now, so a refusal is put down to the
    // target.
    message = head + "the file is locked or read-only (" + text + ")";
  } else {
    message = head + text;
  }
  return IoError::with(error.code, message + suffix(context));
}

}  // namespace kiln_atomic::detail
