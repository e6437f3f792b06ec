/*
 * Turns a Refusal into its wording: text() visits the stored variant, and the RefusalText overload
 * for the alternative it holds builds the sentence.
 */
#include "jvr_engine/failure/refusal.hpp"

namespace jvr_engine::failure {

namespace {

struct RefusalText {
  std::string operator()(const Refusal::Drive& r) const {
    return "Google Drive won't give this file now: " + r.message;
  }
  std::string operator()(const Refusal::SignIn&) const {
    return "this Google Drive file needs you to sign in: sign in to Google in your browser, then "
           "download it from there";
  }
  std::string operator()(const Refusal::NoAccess&) const {
    return "your Google account has no access to this file, or its owner turned off downloading";
  }
  std::string operator()(const Refusal::Folder&) const {
    return "this is a Google Drive folder, not a file";
  }
  std::string operator()(const Refusal::NeedsBrowser& r) const {
    return "this " + r.site +
           " link is a web page, not the file: open it in your browser and download from there";
  }
  std::string operator()(const Refusal::Service& r) const {
    return r.service + ": " + r.fault.text();
  }
};

}  // namespace

std::string Refusal::text() const {
  // The visit is resolved at compile time, so a new alternative in value_ needs an overload in
  // RefusalText that accepts it, or the build stops here.
  return std::visit(RefusalText{}, value_);
}

}  // namespace jvr_engine::failure
